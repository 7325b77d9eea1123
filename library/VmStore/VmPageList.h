#pragma once

#include "library/VmStore/VmStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TVmOrderedCoder;

// Header of a prepared-report file, as read.
struct TVmPageListHeader {
    qint16 FormatVersion = 3;
    qint16 LibraryVersion = 309;
    qint32 PageCount = 0;
    double Created = 0;  // days since 30 December 1899, local time
    bool Compressed = false;
    int HeaderSize = 128;  // 124 for the older layout
};

// The pages of a report: a header and a chain of page records in one TVmStream, each page an
// EMF image, plain or coded. Pages can be fetched, in any order, from another thread while
// later pages are still being added. A prepared-report file is a copy of the stream.
//
// Damaged streams raise vp::EFileError with the text's DamagedFile message; nothing read from a
// file is trusted before it has been checked against the stream.
class TVmPageList {
public:
    static constexpr int HeaderSize = 128;
    static constexpr int OldHeaderSize = 124;
    static constexpr int ProbeOffset = 173;

    TVmPageList();
    ~TVmPageList();
    TVmPageList(const TVmPageList&) = delete;
    TVmPageList& operator=(const TVmPageList&) = delete;

    // Takes the stream pages are written to (the device does this before the first page).
    void SetStream(std::unique_ptr<TVmStream> stream);
    // Drops the stream and its pages.
    void ReleaseStream();
    TVmStream* Stream() const { return m_stream.get(); }

    bool Compression() const { return m_compression; }
    void SetCompression(bool compression) { m_compression = compression; }
    // Pages added. A compressed page is coded on a worker thread after AddPage returns;
    // fetching it waits until it is written.
    int StoredCount() const { return m_storedCount.load(); }
    // Forgets the pages; the stream is left alone.
    void Reset();

    // Appends one page (an EMF image); the first page also writes the header. With compression
    // the page is coded and written on a worker thread while the caller goes on; a failure to
    // write it is raised by a later AddPage or by CompleteList, and the pages after it are
    // dropped.
    void AddPage(const QByteArray& emf);
    // A copy of page n (1-based); none when n is outside 1..StoredCount.
    std::optional<QByteArray> FetchPage(int n);
    // Waits for pages still being coded; raises the failure to write one, if any.
    void Flush();
    // Waits for pages still being coded, then rewrites the header with the final page count.
    void CompleteList();

    // Opens a saved file as the stream and reads its header, after checking that the chain
    // holds the pages the header counts and ends where the file ends.
    void OpenFile(const QString& fileName);
    // Writes the stream to `fileName` through a temporary file that replaces it at the end, so
    // saving over the file being read loses nothing. Returns false when `progress` stopped the
    // save: then nothing is written and a file already there keeps its contents.
    bool CopyToFile(const QString& fileName, const TVmCopyProgress& progress = {});

    // The header as read from an opened file or as last written.
    TVmPageListHeader Header() const { return m_header; }
    // The header size the probe sees: 124 for the older layout in front of a plain page, else
    // 128. Opening a file also recognises the older layout in front of compressed pages; the
    // size in use is Header().HeaderSize.
    int DetectHeaderSize();

private:
    void WriteHeader(int pageCount);
    // Appends a record holding `body` as the next page, or leaves the stream as it was.
    void WriteRecord(const QByteArray& body);
    // Stops coding: what was not written yet is dropped.
    void DiscardCoding();
    void ReadHeader(int headerSize);
    void CheckChain();
    qint32 ReadInt32();
    void WriteInt32(qint32 value);
    [[noreturn]] void Damaged(const QString& what) const;

    mutable std::recursive_mutex m_lock;
    std::unique_ptr<TVmStream> m_stream;
    std::atomic<int> m_storedCount{0};
    // Records in the stream; behind m_storedCount while compressed pages are being coded.
    int m_written = 0;
    std::condition_variable_any m_pageWritten;
    std::unique_ptr<TVmOrderedCoder> m_coder;
    std::atomic<bool> m_compression{false};
    int m_headerSize = HeaderSize;
    // Where each record of the chain starts (page n at [n - 1]): every page appended or found
    // by the check of an opened file, so that any page is one seek away. Offsets fit 32 bits
    // since the store ends at 2 GB. Holds more than StoredCount when an opened file's header
    // counts fewer pages than its chain.
    std::vector<quint32> m_offsets;
    TVmPageListHeader m_header;
};

// Days since 30 December 1899 with the fraction of the day, as the file header stores times.
double VmToFileDate(const QDateTime& local);
QDateTime VmFromFileDate(double days);
