#pragma once

// Output: paper sizes and bins, printer settings, and the output device a report draws its
// pages on. The pages it records go to the page store (VmStore), which this header brings in.

#include "Component.h"
#include "Font.h"
#include "Metafile.h"
#include "Persistent.h"
#include "VmStore.h"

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
