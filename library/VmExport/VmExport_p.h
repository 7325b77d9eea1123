#pragma once

// Internals shared by the export filters: file handling (every failure raises vp::EFileError
// naming the file and the system's reason), the texts of a page and the numbering of their
// positions.

#include "platform/core/Alignment.h"
#include "platform/gui/Font.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

class QFile;
class QSaveFile;
class QIODevice;
class TVmStream;

// An export's output file. The target is replaced only by Commit; until then an existing file
// keeps its contents, and an export file dropped uncommitted leaves nothing behind. A target
// that is a device or a pipe is written directly.
class TVmExportFile {
public:
    // Opens the file for writing; raises vp::EFileError when it cannot.
    explicit TVmExportFile(const QString& fileName);
    ~TVmExportFile();
    TVmExportFile(const TVmExportFile&) = delete;
    TVmExportFile& operator=(const TVmExportFile&) = delete;

    QIODevice* Device() const;
    // Puts what was written in the target's place.
    void Commit();
    // Drops what was written.
    void Discard();

private:
    QString m_fileName;
    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<QFile> m_direct;
};

std::unique_ptr<TVmExportFile> VmCreateExportFile(const QString& fileName);
// Writes all of `bytes`; `fileName` names the target in the error.
void VmWriteExport(QIODevice& output, const QByteArray& bytes, const QString& fileName);

// Checks a workbook assembled by the XLSX writer before it goes to its target: the writer does
// not notice when its work files cannot grow (a full disk) and zips what they hold, cut short.
// Every XML file in it must inflate whole to its recorded size and checksum and end with the
// closing tag of its root element. Returns what is wrong, or an empty text when it is whole.
QString VmWorkbookFault(const QString& path);

// One placed text of the current page.
struct TTextEntry {
    QString Text;
    long double X = 0;  // 0.1 mm, as received
    long double Y = 0;
    TAlignment Alignment = taLeftJustify;
    vp::FontSpec Font;
    // The number (double) or date (QDate, QTime, QDateTime) behind the text; null for a text.
    QVariant Value;
};

struct TVmPositionEntry {
    long double ExactValue = 0;  // the first position seen (0.1 mm)
    int Number = 0;              // rank among the positions, 1-based; 0 while unnumbered
    int Clients = 1;             // texts sharing the position
    bool Numbered = false;
};

// Turns the distinct positions of a page into ranks: positions that round to the same whole
// 0.1 mm are one position, numbered in ascending order from 1. Positions of 0 or less get no
// number; there is no upper bound, as a continuous page has no bottom.
class TVmPositions {
public:
    // Accepts positions until NumberPositions.
    void AddPosition(long double value);
    void NumberPositions();
    // The number of the position `value` rounds to; 0 when it has none.
    int FindNumber(long double value) const;

    bool Updating() const { return m_updating; }
    const std::vector<TVmPositionEntry>& Entries() const { return m_entries; }

private:
    std::vector<TVmPositionEntry> m_entries;
    // Rounded position to its entry: lookups never walk the list.
    std::unordered_map<long double, int> m_index;
    bool m_updating = true;
};

// The texts of one page, handed out line by line in the order of their lines (ascending
// position rounded to whole 0.1 mm) and, within a line, in arrival order. A page may be as long
// as a report (the continuous page of the HTML export), so the collection keeps at most about
// `memoryBudget` bytes of texts in memory: beyond that, sorted runs of texts go to a private
// temporary file and are merged when the page is finished. Lines that no position numbering
// gives a number (positions of 0 or less) are left out.
class VmPageTexts {
public:
    static constexpr qint64 DefaultMemoryBudget = 4 * 1024 * 1024;

    explicit VmPageTexts(qint64 memoryBudget = DefaultMemoryBudget);
    ~VmPageTexts();
    VmPageTexts(const VmPageTexts&) = delete;
    VmPageTexts& operator=(const VmPageTexts&) = delete;

    void SetMemoryBudget(qint64 bytes) { m_budget = bytes; }
    // Forgets every text, and the temporary file.
    void Clear();
    void Add(const TTextEntry& entry);
    // Ends the page: orders what was added by lines and returns the number of lines.
    int Finish();
    // The texts of numbered line `line` (1..Finish()'s result) in arrival order; empty for any
    // other number. Ascending lines read on; asking for an earlier line reads from the start
    // again. The reference holds until the next call.
    const std::vector<TTextEntry>& Line(int line);
    // Some texts went to the temporary file.
    bool Spilled() const { return !m_runs.empty(); }

    // One text with where it goes in the order; public for the readers in the source file.
    struct Held {
        long double Key;  // the position rounded to whole 0.1 mm
        quint64 Order;    // arrival
        TTextEntry Entry;
    };
    class Reader;

private:
    struct Run {
        qint64 Offset;
        qint64 Bytes;
    };
    class HeldReader;
    class RunReader;
    class MergeReader;

    void SpillHeld(bool all);
    void AppendRecord(QByteArray& out, const Held& held);
    int FontIndex(const vp::FontSpec& font);
    void MergeRuns(size_t first, size_t count);
    std::unique_ptr<Reader> OpenReader();
    bool NextLine();

    qint64 m_budget;
    std::vector<Held> m_held;
    qint64 m_heldBytes = 0;
    quint64 m_arrivals = 0;
    // Sorted runs in the temporary file; only the last one still grows.
    std::unique_ptr<TVmStream> m_spill;
    std::vector<Run> m_runs;
    bool m_lastRunOpen = false;
    long double m_lastRunKey = 0;
    // Fonts are few however long the page is: records carry an index into this table.
    std::vector<vp::FontSpec> m_fonts;
    std::unordered_map<QString, std::vector<int>> m_fontsByName;

    // Reading the finished page.
    std::unique_ptr<Reader> m_reader;
    bool m_finished = false;
    int m_lineTotal = 0;
    int m_currentLine = 0;
    Held m_next{};
    bool m_hasNext = false;
    std::vector<TTextEntry> m_line;
    std::vector<TTextEntry> m_none;
};
