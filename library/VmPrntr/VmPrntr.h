#pragma once

// Output and page store: paper sizes and bins, the page stream, the page coder, and the page
// list that a prepared-report file is made of.

#include "Component.h"
#include "Font.h"
#include "Metafile.h"
#include "Persistent.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vp {
class Canvas;
class MetafileCanvas;
class PrinterDevice;
}

class QFile;
class QIODevice;

// ---------------------------------------------------------------------------------------------
// Paper sizes and bins
// ---------------------------------------------------------------------------------------------

namespace VmPaper {
Q_NAMESPACE

// The order is the stored ordinal: never reorder.
enum class TVmPaperSize {
    Default,
    Letter,
    LetterSmall,
    Tabloid,
    Ledger,
    Legal,
    Statement,
    Executive,
    A3,
    A4,
    A4Small,
    A5,
    B4,
    B5,
    Folio,
    Quarto,
    vm10X14,
    vm11X17,
    Note,
    Env9,
    Env10,
    Env11,
    Env12,
    Env14,
    CSheet,
    DSheet,
    ESheet,
    Custom,
};
Q_ENUM_NS(TVmPaperSize)

// Paper sources, in stored order. Several share a device code; reading a code back gives the
// first of them.
enum class TVmBin {
    First,
    Upper,
    Lower,
    Middle,
    Manual,
    Envelope,
    EnvManual,
    Auto,
    Tractor,
    SmallFormat,
    LargeFormat,
    LargeCapacity,
    Cassette,
    Last,
};
Q_ENUM_NS(TVmBin)

}  // namespace VmPaper

using VmPaper::TVmBin;
using VmPaper::TVmPaperSize;

inline constexpr int VmPaperSizeCount = int(TVmPaperSize::Custom) + 1;
inline constexpr int VmBinCount = int(TVmBin::Last) + 1;

// Portrait width and length of a sheet in millimetres.
struct TVmPaperDimensions {
    long double Width;
    long double Length;
};

// Dimensions of `Letter` to `ESheet`; `Default` and `Custom` have none (the printer or the
// user gives them).
std::optional<TVmPaperDimensions> VmPaperDimensions(TVmPaperSize size);
// The platform's standard paper number (256 for a user-defined size).
int VmPaperCode(TVmPaperSize size);
// The first size in table order with that paper number.
std::optional<TVmPaperSize> VmPaperSizeFromCode(int code);
int VmBinCode(TVmBin bin);
// The first bin in table order with that code (1 reads as `First`, 14 as `Cassette`).
std::optional<TVmBin> VmBinFromCode(int code);
// The display name from the text table.
QString VmPaperDisplayName(TVmPaperSize size);

struct TVmDetectedPaper {
    TVmPaperSize PaperSize;
    QPageLayout::Orientation Orientation;
};

// The table size of a page measured in millimetres: a size matches within 1 mm, upright or
// turned, and of several matches the last in table order wins (a Letter page reads as `Note`,
// an A4 page as `A4Small`). None when no size matches.
std::optional<TVmDetectedPaper> VmDetectPaper(long double widthMM, long double lengthMM);

// ---------------------------------------------------------------------------------------------
// Printer settings
// ---------------------------------------------------------------------------------------------

// The settings of an output device's printer: read from the selected printer, changed within
// what the printer supports, and written back before a job. Without a printer every setter
// but PaperSize is ignored and PaperSize accepts only `Default`, so the values stay at their
// starting ones (A4).
class TPrinterSettings {
public:
    TPrinterSettings() = default;

    vp::PrinterDevice* Printer() const { return m_printer; }
    // Not owned. Reads the printer's settings when it lists at least one printer.
    void SetPrinter(vp::PrinterDevice* printer);

    void ReadFromPrinter();
    void ApplyToPrinter();
    // True when a printer is set and its driver supports every field in `flags`.
    bool FieldSupported(unsigned flags) const;
    bool PaperSupported(TVmPaperSize size) const;

    int Copies() const { return m_copies; }
    void SetCopies(int copies);
    bool Duplex() const { return m_duplex; }
    void SetDuplex(bool duplex) { m_duplex = duplex; }
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation orientation);
    TVmBin OutputBin() const { return m_outputBin; }
    void SetOutputBin(TVmBin bin);
    TVmPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TVmPaperSize size);
    // 0.1 mm: the table size for a standard paper, else the printer's sheet (Default) or the
    // size set (Custom).
    int SheetWidth() const;
    int SheetLength() const;
    void SetSheetWidth(int width);
    void SetSheetLength(int length);
    int DotsPerInchX() const { return m_dpiX; }
    int DotsPerInchY() const { return m_dpiY; }
    int UnprintableTop() const { return m_unprintableTop; }
    int UnprintableLeft() const { return m_unprintableLeft; }

private:
    vp::PrinterDevice* m_printer = nullptr;
    int m_copies = 0;
    bool m_duplex = false;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    TVmBin m_outputBin = TVmBin::First;
    TVmPaperSize m_paperSize = TVmPaperSize::A4;
    bool m_supported[VmPaperSizeCount] = {};
    int m_sheetWidth = 0;
    int m_sheetLength = 0;
    int m_dpiX = 0;
    int m_dpiY = 0;
    int m_unprintableTop = 0;
    int m_unprintableLeft = 0;
};

// The printer and paper choices a report carries and copies into its output device for a run.
class TVmPrinterSettings : public vp::Persistent {
    Q_OBJECT

public:
    explicit TVmPrinterSettings(QObject* parent = nullptr) : vp::Persistent(parent) {}
    void Assign(const vp::Persistent& source) override;

    int Copies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = copies; }
    bool Duplex() const { return m_duplex; }
    void SetDuplex(bool duplex) { m_duplex = duplex; }
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    TVmBin OutputBin() const { return m_outputBin; }
    void SetOutputBin(TVmBin bin) { m_outputBin = bin; }
    TVmPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TVmPaperSize size) { m_paperSize = size; }
    // -1: the platform's default printer.
    int PrinterNumber() const { return m_printerNumber; }
    void SetPrinterNumber(int number) { m_printerNumber = number; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    // 0: no bound.
    int FirstPage() const { return m_firstPage; }
    void SetFirstPage(int page) { m_firstPage = page; }
    int LastPage() const { return m_lastPage; }
    void SetLastPage(int page) { m_lastPage = page; }

private:
    int m_copies = 1;
    bool m_duplex = false;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    TVmBin m_outputBin = TVmBin::Auto;
    TVmPaperSize m_paperSize = TVmPaperSize::Letter;
    int m_printerNumber = -1;
    QString m_title;
    int m_firstPage = 0;
    int m_lastPage = 0;
};

// The printer settings a report carries and stores with its design. Paper size and
// orientation are left out: a report takes them from its page.
class TVellumPrinterSettings : public TVmPrinterSettings {
    Q_OBJECT
    Q_PROPERTY(int Copies READ Copies WRITE SetCopies)
    Q_PROPERTY(bool Duplex READ Duplex WRITE SetDuplex)
    Q_PROPERTY(int FirstPage READ FirstPage WRITE SetFirstPage)
    Q_PROPERTY(int LastPage READ LastPage WRITE SetLastPage)
    Q_PROPERTY(VmPaper::TVmBin OutputBin READ OutputBin WRITE SetOutputBin)
    VM_DEFAULT(Copies, "1")
    VM_DEFAULT(Duplex, "false")
    VM_DEFAULT(FirstPage, "0")
    VM_DEFAULT(LastPage, "0")
    VM_DEFAULT(OutputBin, "Auto")

public:
    explicit TVellumPrinterSettings(QObject* parent = nullptr) : TVmPrinterSettings(parent) {}
};

// ---------------------------------------------------------------------------------------------
// Page stream
// ---------------------------------------------------------------------------------------------

enum class TVmSeekOrigin { Beginning, Current, End };

// The byte stream pages are written to. It starts in memory and moves, once, to a private
// temporary file without a name when it grows past its threshold; the file goes with the
// stream, or with the process if that ends first. A stream
// opened on a saved file reads that file and never deletes it. Every operation holds the
// stream's re-entrant lock, so a reader on another thread never sees a half-moved stream.
// File failures raise vp::EFileError.
class TVmStream {
public:
    explicit TVmStream(qint64 spillThreshold);
    ~TVmStream();
    TVmStream(const TVmStream&) = delete;
    TVmStream& operator=(const TVmStream&) = delete;

    // Opens a saved file for reading; other readers and writers may keep it open too.
    static std::unique_ptr<TVmStream> OpenStored(const QString& fileName);

    // Returns the bytes read, fewer at the end of the stream.
    qint64 Read(char* data, qint64 count);
    // Writes all `count` bytes at the position or raises; a position past the end is filled
    // with zeros first. A failed write may leave some of the bytes written.
    void Write(const char* data, qint64 count);
    // Cuts the stream back to `size` bytes (nothing happens when it is not longer); the
    // position stays, or moves to the new end when it lay beyond it in memory.
    void Truncate(qint64 size);
    // Returns the new position; a position before the start raises.
    qint64 Seek(qint64 offset, TVmSeekOrigin origin = TVmSeekOrigin::Beginning);
    qint64 Position() const;
    qint64 Size() const;

    // Copies the whole content, from offset 0, in blocks of 10240 bytes; raises when the
    // destination takes fewer bytes than it was given. Leaves the position at the end.
    void CopyAllTo(QIODevice& destination);

    bool InMemory() const;
    qint64 SpillThreshold() const { return m_spillThreshold; }

    std::recursive_mutex& Lock() const { return m_lock; }

private:
    TVmStream() = default;
    void Spill();
    void WriteToFile(const char* data, qint64 count);

    mutable std::recursive_mutex m_lock;
    QByteArray m_memory;
    qint64 m_memoryPos = 0;
    // The content once out of memory, unbuffered: the page list reads a few bytes at scattered
    // offsets, and a buffered device would refill a whole buffer after every seek.
    std::unique_ptr<QFile> m_file;
    // Where the nameless spill file lives, for messages.
    QString m_spillFolder;
    bool m_stored = false;
    bool m_inMemory = true;
    qint64 m_spillThreshold = 0;
};

// ---------------------------------------------------------------------------------------------
// Page coder
// ---------------------------------------------------------------------------------------------

// Adaptive prefix code for single bytes over a semi-splaying tree: a byte that comes often moves
// towards the root and gets a shorter code. Bits go least significant first; the last, partial
// byte is written by Finish (or the destructor). Every page is coded with a fresh tree.
class TVmCompress {
public:
    // Fills `buffer` with up to `max` further code bytes; returns how many, 0 at the end.
    using Source = std::function<qint64(char* buffer, qint64 max)>;

    // Encoder appending to `output`.
    explicit TVmCompress(QByteArray* output);
    // Decoder pulling code bytes from `source`.
    explicit TVmCompress(Source source);
    ~TVmCompress();
    TVmCompress(const TVmCompress&) = delete;
    TVmCompress& operator=(const TVmCompress&) = delete;

    void EncodeByte(uint8_t value);
    // Raises vp::EFileError when the code runs out before a whole byte is decoded.
    uint8_t DecodeByte();
    // Encoder: writes the partial last byte, if any. Called by the destructor too.
    void Finish();
    // Decoder: code bytes used so far (a partly used byte counts).
    qint64 BytesConsumed() const { return m_consumed; }

    static QByteArray Encode(const QByteArray& plain);
    // Raises vp::EFileError when `coded` holds fewer than `count` bytes' worth of code.
    static QByteArray Decode(const QByteArray& coded, qint64 count);

private:
    void ResetTree();
    void SplayLeaf(int value);
    void EmitBits(uint64_t bits, int count);
    void FlushOutput();

    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    // Children of the internal nodes 0..255 (left, right); a 1 bit goes right.
    uint16_t m_child[256][2];
    // Parent of every node but the root; internal nodes are 0..255, so a byte holds it.
    uint8_t m_parent[513];
    bool m_encode = true;

    // Encoder: bits not yet written (lowest first) and their count, below 8 between calls.
    uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    QByteArray* m_output = nullptr;
    char m_pending[4096];
    int m_pendingSize = 0;

    // Decoder: the current code byte and the position 0..7 of the bit read last.
    uint8_t m_inputByte = 0;
    int m_bitIndex = 7;
    Source m_source;
    char m_input[4096];
    qint64 m_inputSize = 0;
    qint64 m_inputAt = 0;
    qint64 m_consumed = 0;
};

// ---------------------------------------------------------------------------------------------
// Page list
// ---------------------------------------------------------------------------------------------

// What an EMF page image says about itself in its header record.
struct TVmEmfHeader {
    quint32 Bytes = 0;       // length of the whole image
    quint32 Records = 0;
    qint32 BoundsLeft = 0, BoundsTop = 0, BoundsRight = 0, BoundsBottom = 0;  // device pixels
    qint32 FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;      // 0.01 mm
    qint32 DeviceWidth = 0, DeviceHeight = 0;                                 // pixels
    qint32 DeviceWidthMM = 0, DeviceHeightMM = 0;
};

// The fixed part of an EMR_HEADER record.
inline constexpr int VmEmfHeaderMinimum = 88;

// Reads the header record of an EMF image; none when the bytes are not one (no header record,
// no signature, or a length smaller than the header).
std::optional<TVmEmfHeader> VmReadEmfHeader(const char* data, qint64 size);

// Pages are recorded at 96 pixels per inch whatever the screen, so files are portable.
inline constexpr int VmPagePixelsPerInch = 96;

// Width and height of a page image in pixels at 96 per inch, from its frame (0.01 mm).
QSize VmEmfPagePixels(const TVmEmfHeader& header);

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
    int StoredCount() const { return m_storedCount.load(); }
    // Forgets the pages; the stream is left alone.
    void Reset();

    // Appends one page (an EMF image); the first page also writes the header.
    void AddPage(const QByteArray& emf);
    // A copy of page n (1-based); none when n is outside 1..StoredCount.
    std::optional<QByteArray> FetchPage(int n);
    // Rewrites the header with the final page count.
    void CompleteList();

    // Opens a saved file as the stream and reads its header, after checking that the chain
    // holds the pages the header counts and ends where the file ends.
    void OpenFile(const QString& fileName);
    // Writes the stream to `fileName` through a temporary file that replaces it at the end, so
    // saving over the file being read loses nothing.
    void CopyToFile(const QString& fileName);

    // The header as read from an opened file or as last written.
    TVmPageListHeader Header() const { return m_header; }
    // The header size the probe sees: 124 for the older layout in front of a plain page, else
    // 128. Opening a file also recognises the older layout in front of compressed pages; the
    // size in use is Header().HeaderSize.
    int DetectHeaderSize();

private:
    void WriteHeader();
    void ReadHeader(int headerSize);
    void CheckChain();
    qint32 ReadInt32();
    void WriteInt32(qint32 value);
    [[noreturn]] void Damaged(const QString& what) const;

    mutable std::recursive_mutex m_lock;
    std::unique_ptr<TVmStream> m_stream;
    std::atomic<int> m_storedCount{0};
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

// ---------------------------------------------------------------------------------------------
// Output device
// ---------------------------------------------------------------------------------------------

class TVmPrinter;
class TVmExportFilter;

enum TVmOutputTarget { votPageStore = 0, votPrinter = 1 };
enum TVmPrinterState { vpsIdle = 0, vpsPreparing = 1, vpsComplete = 2 };

// The preview factory: shows a device's pages in a window. The standard one comes with the
// preview window module, which sets PreviewInterfaceClass() when it starts.
class TVmPreviewInterface {
public:
    virtual ~TVmPreviewInterface() = default;
    // Modeless; returns the window.
    virtual QObject* Show(TVmPrinter* device) = 0;
    virtual void ShowModal(TVmPrinter* device) = 0;
};
using TVmPreviewInterfaceClass = std::unique_ptr<TVmPreviewInterface> (*)();
// The factory ShowPreview and ShowPreviewModal create; none until a preview module sets it.
TVmPreviewInterfaceClass& PreviewInterfaceClass();

// The one object a report run draws its pages on. Pages go either to the page store (recorded
// as EMF pages at 96 pixels per inch, whatever the screen, so files are portable) or straight
// to a printer. The paper a report asks for is what its pages are recorded at; what the printer
// supports limits only what is sent to the printer.
//
// OpenDocument, NewPage, CloseDocument, AbandonDocument and the canvas belong to the thread
// that prepares the report; PageAt and the state may be read from any thread.
class TVmPrinter : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 SpillThreshold = 100000;

    explicit TVmPrinter(QObject* parent = nullptr);
    ~TVmPrinter() override;

    // Run preparation.
    TVmOutputTarget OutputTarget() const { return m_outputTarget; }
    void SetOutputTarget(TVmOutputTarget target) { m_outputTarget = target; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    int FirstPage() const { return m_firstPage; }
    void SetFirstPage(int page) { m_firstPage = page; }
    int LastPage() const { return m_lastPage; }
    void SetLastPage(int page) { m_lastPage = page; }
    TVmPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TVmPaperSize size);
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation orientation);
    // 0.1 mm; the size used for `Custom` (and for `Default` without a printer sheet).
    int SheetWidth() const;
    int SheetLength() const;
    void SetSheetWidth(int width);
    void SetSheetLength(int length);
    void SetCopies(int copies);
    void SetOutputBin(TVmBin bin);
    void SetDuplex(bool duplex);
    // Selects printer `number` (-1: the default printer) when there are printers. A number
    // the machine does not have leaves the selection alone, so previews and exports still run;
    // printing then raises vp::EPrinterError naming it.
    void SetPrinterNumber(int number);
    void SetCompression(bool compression) { m_pages.SetCompression(compression); }

    // The document.
    void OpenDocument();
    void NewPage();
    void CloseDocument();
    void AbandonDocument();
    void DiscardPages();
    // The surface of the page being drawn; none between pages.
    vp::Canvas* Canvas() const { return m_canvas; }

    // Page position (0.1 mm from the paper's top-left corner) and lengths to device pixels,
    // rounded half to even.
    int ToDeviceX(long double x) const;
    int ToDeviceY(long double y) const;
    int ToDeviceWidth(long double w) const;
    int ToDeviceHeight(long double h) const;
    long double ScaleX() const { return m_scaleX; }
    long double ScaleY() const { return m_scaleY; }
    // Paper size after orientation, 0.1 mm.
    int OrientedPaperWidth() const;
    int OrientedPaperLength() const;
    int DeviceOffsetLeft() const { return m_deviceOffsetLeft; }
    int DeviceOffsetTop() const { return m_deviceOffsetTop; }

    // State, readable from any thread.
    TVmPrinterState State() const { return m_state; }
    int PageTotal() const { return m_pageTotal; }
    int PageNumber() const { return m_pageNumber; }
    int CompletedPages() const { return m_completedPages; }
    void SetCompletedPages(int pages);
    int Progress() const { return m_progress; }
    void SetProgress(int percent);
    bool Cancelled() const { return m_cancelled; }
    void RequestCancel()
    {
        m_cancelled = true;
        ++m_cancelRequests;
    }
    bool PrinterAvailable() const { return m_printerAvailable; }
    bool LoadedFromFile() const { return m_loadedFromFile; }

    // Stored page n (1-based) as a new metafile; none outside 1..PageTotal, before a document,
    // or for the page still being drawn.
    std::optional<vp::Metafile> PageAt(int n);

    // Windows told about progress (1024) and finished pages (1025), and the report's window
    // (print requests 1026, preview closed 1028).
    QObject* ProgressClient() const { return m_progressClient; }
    void SetProgressClient(QObject* client) { m_progressClient = client; }
    QObject* OwnerControl() const { return m_ownerControl; }
    void SetOwnerControl(QObject* owner) { m_ownerControl = owner; }
    bool PreviewOpen() const { return m_previewOpen; }
    void SetPreviewOpen(bool open);
    // Tells the owner, and waits until it has handled it, that the preview closes.
    void RequestPreviewClose(QObject* window);
    QObject* PreviewWindow() const { return m_previewWindow; }

    void PrintStoredPages();
    void ShowPrintSetup(QObject* sender);
    void SavePreparedReport(const QString& fileName);
    void LoadPreparedReport(const QString& fileName);
    void RunExport(TVmExportFilter* filter);
    void ShowPreview();
    void ShowPreviewModal();

    TPrinterSettings& Settings() { return m_settings; }
    TVmPageList& Pages() { return m_pages; }
    vp::PrinterDevice* Device() const { return m_device.get(); }

    std::function<void(TVmPrinter*)> OnPrintComplete;
    std::function<void(TVmPrinter*)> OnPreviewClosed;
    std::function<void(TVmExportFilter*)> OnExportRequest;
    std::function<void(TVmPrinter*)> PreviewHandler;
    std::function<void(QObject*)> OnPrintSetup;

private:
    bool PageInRange() const;
    void EndPage();
    void BeginMetafilePage();
    void BeginPrinterPage();
    void FinishRecording(bool store);
    void DropPrinterCanvas();
    void AbortPrinterJob();
    void PushPaperToSettings();
    void CheckPrinterNumber() const;
    int PaperWidth() const;
    int PaperLength() const;

    std::unique_ptr<vp::PrinterDevice> m_device;
    TPrinterSettings m_settings;
    TVmPageList m_pages;
    bool m_printerAvailable = false;

    TVmOutputTarget m_outputTarget = votPageStore;
    QString m_title;
    int m_firstPage = 0;
    int m_lastPage = 0;
    TVmPaperSize m_paperSize = TVmPaperSize::A4;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    int m_sheetWidth = 2100;
    int m_sheetLength = 2970;
    bool m_paperChosen = false;
    // A printer number asked for that the machine does not have; raised when printing.
    std::optional<int> m_missingPrinter;

    std::atomic<TVmPrinterState> m_state{vpsIdle};
    std::atomic<int> m_pageTotal{0};
    std::atomic<int> m_pageNumber{0};
    std::atomic<int> m_completedPages{0};
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_cancelled{false};
    // Counts every RequestCancel: a print of stored pages stops only for a request made while
    // it runs, not for the one that ended the preparation before it.
    std::atomic<unsigned> m_cancelRequests{0};
    std::atomic<bool> m_previewOpen{false};
    bool m_loadedFromFile = false;
    int m_deviceOffsetLeft = 0;
    int m_deviceOffsetTop = 0;
    long double m_scaleX = 1.0L;
    long double m_scaleY = 1.0L;

    // The page being recorded (page store, or a printer page outside the range).
    std::unique_ptr<vp::Metafile> m_recording;
    std::unique_ptr<vp::MetafileCanvas> m_recordingCanvas;
    std::unique_ptr<vp::Canvas> m_printerCanvas;
    vp::Canvas* m_canvas = nullptr;

    QPointer<QObject> m_progressClient;
    QPointer<QObject> m_ownerControl;
    QPointer<QObject> m_previewWindow;
};
