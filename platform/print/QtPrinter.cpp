/*
 * Implements PrinterDevice on Qt's print support. SetPrinterIndex makes a QPrinter with the
 * driver's defaults, and GetDeviceMode and SetDeviceMode translate between DeviceMode numbers and
 * that QPrinter's settings. Metrics derives pixel geometry from its page layout. A job goes
 * BeginDoc, any NewPage calls, then EndDoc or Abort: BeginDoc opens a temporary PDF with a writer
 * and painter, and EndDoc closes them and passes the file to `lp` with the printer's settings.
 * Printing() is true exactly while the job's painter is active, and InstallQtPrinters registers
 * this class as the factory.
 */
#include "platform/print/QtPrinter.h"

#include "platform/core/Errors.h"
#include "platform/core/LengthUnits.h"

#include <QDir>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace vp {

namespace {

// Bin numbers and Qt's paper sources.
struct SourceRow {
    int bin;
    QPrinter::PaperSource source;
};
// Bins 12 and 13 have no row, so BinOf reports 0 for sources not listed here, and SetDeviceMode
// leaves the source unchanged for bins without a row.
const SourceRow kSources[] = {
    {1, QPrinter::OnlyOne},       {2, QPrinter::Lower},        {3, QPrinter::Middle},
    {4, QPrinter::Manual},        {5, QPrinter::Envelope},     {6, QPrinter::EnvelopeManual},
    {7, QPrinter::Auto},          {8, QPrinter::Tractor},      {9, QPrinter::SmallFormat},
    {10, QPrinter::LargeFormat},  {11, QPrinter::LargeCapacity}, {14, QPrinter::Cassette},
    {15, QPrinter::FormSource},
};

// Linear search over kSources; returns 0 when the source has no row.
int BinOf(QPrinter::PaperSource source)
{
    for (const SourceRow& row : kSources)
        if (row.source == source)
            return row.bin;
    return 0;
}

// Custom sizes are reported as DMPAPER_USER; every other size uses the standard number Qt keeps
// for it.
int PaperCodeOf(const QPageSize& size)
{
    if (size.id() == QPageSize::Custom)
        return DMPAPER_USER;
    return size.windowsId();
}

// Millimetres to tenths, rounded to the nearest: 210.0 gives 2100, and 297.04 gives 2970.
int Tenths(qreal mm)
{
    return int(std::lround(mm * 10));
}

}  // namespace

// The list is taken at construction; no printer is selected until SetPrinterIndex, so m_index
// stays -1.
QtPrinterDevice::QtPrinterDevice() : m_names(QPrinterInfo::availablePrinterNames()) {}

// Dropping an open job here means a destroyed device never spools a half-drawn document, and its
// temporary file goes with it.
QtPrinterDevice::~QtPrinterDevice()
{
    if (Printing())
        Abort();
}

void QtPrinterDevice::RequirePrinter() const
{
    if (!m_printer)
        throw EPrinterError(QStringLiteral("No printer is selected"));
}

void QtPrinterDevice::SetPrinterIndex(int index)
{
    // EndDoc reads the printer name and job options from m_printer, so replacing it mid-job would
    // send the job elsewhere.
    if (Printing())
        throw EPrinterError(QStringLiteral("A printer cannot be changed while it prints"));
    // Refreshed so that the index refers to the list Printers() returns from now on.
    m_names = QPrinterInfo::availablePrinterNames();
    if (index < 0) {
        // When the default printer is not in the list, the first printer is taken; with no
        // printers the index stays negative and the check below throws.
        index = m_names.indexOf(QPrinterInfo::defaultPrinterName());
        if (index < 0 && !m_names.isEmpty())
            index = 0;
    }
    if (index < 0 || index >= m_names.size())
        throw EPrinterError(QStringLiteral("There is no printer number %1").arg(index));
    // A fresh QPrinter starts from the driver's defaults.
    m_printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(m_names[index]), QPrinter::HighResolution);
    // Full-page mode puts the origin at the sheet's corner; Metrics and BeginDoc account for the
    // unprintable margin themselves.
    m_printer->setFullPage(true);
    // Set last, so a throw above leaves the previous printer selected.
    m_index = index;
}

// Without a printer this returns a mode with no fields flagged instead of throwing, unlike
// SetDeviceMode.
DeviceMode QtPrinterDevice::GetDeviceMode() const
{
    DeviceMode mode;
    if (!m_printer)
        return mode;
    const QPrinterInfo info = QPrinterInfo::printerInfo(m_printer->printerName());
    // Qt takes a paper source for every printer and hands it on when the driver has one.
    mode.Fields = DM_ORIENTATION | DM_DEFAULTSOURCE;
    if (!info.supportedPageSizes().isEmpty())
        mode.Fields |= DM_PAPERSIZE;
    if (info.supportsCustomPageSizes())
        mode.Fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (m_printer->supportsMultipleCopies())
        mode.Fields |= DM_COPIES;
    const auto duplexModes = info.supportedDuplexModes();
    if (duplexModes.contains(QPrinter::DuplexLongSide) || duplexModes.contains(QPrinter::DuplexShortSide))
        mode.Fields |= DM_DUPLEX;

    const QPageLayout layout = m_printer->pageLayout();
    mode.Orientation = layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode.PaperSize = PaperCodeOf(layout.pageSize());
    // A QPageSize does not depend on orientation, so width and length are those of the upright
    // sheet even in landscape.
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    mode.PaperWidth = Tenths(mm.width());
    mode.PaperLength = Tenths(mm.height());
    mode.Copies = m_printer->copyCount();
    mode.DefaultSource = BinOf(m_printer->paperSource());
    switch (m_printer->duplex()) {
    case QPrinter::DuplexLongSide:
    // Qt's automatic duplex is reported as long-edge binding.
    case QPrinter::DuplexAuto: mode.Duplex = DMDUP_VERTICAL; break;
    case QPrinter::DuplexShortSide: mode.Duplex = DMDUP_HORIZONTAL; break;
    default: mode.Duplex = DMDUP_SIMPLEX; break;
    }
    return mode;
}

void QtPrinterDevice::SetDeviceMode(const DeviceMode& mode)
{
    RequirePrinter();
    if (mode.Fields & DM_PAPERSIZE) {
        QPageSize size;
        // A custom size takes whichever of width and length are not flagged from the current
        // settings. For example, Fields with paper size and width, and PaperWidth 1000 on a
        // 2970-long sheet, gives an exact 100 x 297 mm page.
        if (mode.PaperSize == DMPAPER_USER) {
            const DeviceMode current = GetDeviceMode();
            int width = (mode.Fields & DM_PAPERWIDTH) ? mode.PaperWidth : current.PaperWidth;
            int length = (mode.Fields & DM_PAPERLENGTH) ? mode.PaperLength : current.PaperLength;
            // A zero or negative dimension leaves the size invalid, so the paper stays unchanged.
            if (width > 0 && length > 0)
                size = QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(),
                                 QPageSize::ExactMatch);
        } else {
            // A number Qt does not know maps to QPageSize::Custom, which builds an invalid size
            // that the check below skips.
            size = QPageSize(QPageSize::id(mode.PaperSize));
        }
        if (size.isValid())
            m_printer->setPageSize(size);
    }
    if (mode.Fields & DM_ORIENTATION)
        m_printer->setPageOrientation(mode.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
    // Copy counts below 1 are applied as 1.
    if (mode.Fields & DM_COPIES)
        m_printer->setCopyCount(qMax(1, mode.Copies));
    if (mode.Fields & DM_DEFAULTSOURCE) {
        // The driver-specific bit is stripped first, so 256 + 2 selects bin 2, Qt's Lower source.
        int bin = mode.DefaultSource & ~DMBIN_USER;
        for (const SourceRow& row : kSources)
            if (row.bin == bin)
                m_printer->setPaperSource(row.source);
    }
    if (mode.Fields & DM_DUPLEX) {
        // Any value other than the two-sided ones turns duplex off.
        switch (mode.Duplex) {
        case DMDUP_VERTICAL: m_printer->setDuplex(QPrinter::DuplexLongSide); break;
        case DMDUP_HORIZONTAL: m_printer->setDuplex(QPrinter::DuplexShortSide); break;
        default: m_printer->setDuplex(QPrinter::DuplexNone); break;
        }
    }
}

// Without a printer every metric stays 0.
PrinterMetrics QtPrinterDevice::Metrics() const
{
    PrinterMetrics m;
    if (!m_printer)
        return m;
    const int dpi = m_printer->resolution();
    m.DpiX = m.DpiY = dpi;
    QPageLayout layout = m_printer->pageLayout();
    // In points so that the margins can be converted with the printer's resolution below.
    layout.setUnits(QPageLayout::Point);
    const QRect paper = layout.fullRectPixels(dpi);
    const QMarginsF margins = layout.minimumMargins();
    auto px = [dpi](qreal points) { return int(std::lround(vp::units::PointsToPixels<qreal>(points, dpi))); };
    m.PhysicalWidth = paper.width();
    m.PhysicalHeight = paper.height();
    // Minimum margins are given for the upright page; turned, left becomes top.
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    const qreal left = landscape ? margins.top() : margins.left();
    const qreal top = landscape ? margins.right() : margins.top();
    const qreal right = landscape ? margins.bottom() : margins.right();
    const qreal bottom = landscape ? margins.left() : margins.bottom();
    m.PhysicalOffsetX = px(left);
    m.PhysicalOffsetY = px(top);
    // Each margin is rounded to pixels separately, and the printable size is the sheet minus both
    // margins on that axis.
    m.PageWidth = paper.width() - px(left) - px(right);
    m.PageHeight = paper.height() - px(top) - px(bottom);
    return m;
}

std::vector<int> QtPrinterDevice::PaperCodes() const
{
    std::vector<int> codes;
    if (!m_printer)
        return codes;
    // Capabilities are looked up by printer name on every call, as in GetDeviceMode.
    for (const QPageSize& size : QPrinterInfo::printerInfo(m_printer->printerName()).supportedPageSizes()) {
        int code = size.windowsId();
        // Sizes without a standard number (0) and the custom code are left out.
        if (code > 0 && code != DMPAPER_USER)
            codes.push_back(code);
    }
    return codes;
}

void QtPrinterDevice::BeginDoc()
{
    RequirePrinter();
    if (Printing())
        throw EPrinterError(QStringLiteral("A print job is already open"));
    // QTemporaryFile replaces the X's with a unique name and, by default, removes the file when
    // the object is destroyed.
    auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("vmjobXXXXXX.pdf")));
    if (!file->open())
        throw EPrinterError(QStringLiteral("Cannot create a print job file: %1").arg(file->errorString()));
    auto writer = std::make_unique<QPdfWriter>(file.get());
    writer->setTitle(m_title);
    writer->setCreator(QStringLiteral("Vellum"));
    // The PDF uses the printer's resolution, so painter coordinates are the same device pixels
    // Metrics reports.
    writer->setResolution(m_printer->resolution());
    QPageLayout layout = m_printer->pageLayout();
    // Zero margins in full-page mode make the PDF page the whole sheet, matching the QPrinter's
    // full-page setting.
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    writer->setPageLayout(layout);
    auto painter = std::make_unique<QPainter>();
    // On a throw here the local owners free the writer and the file, and the temporary file is
    // removed.
    if (!painter->begin(writer.get()))
        throw EPrinterError(QStringLiteral("Cannot start a print job on %1").arg(m_printer->printerName()));
    // Drawing is placed from the printable area's corner, as on the platform's printer.
    const PrinterMetrics m = Metrics();
    // Shifts the origin to the printable area's corner, as Painter() promises.
    painter->translate(m.PhysicalOffsetX, m.PhysicalOffsetY);
    // Members are filled only after every step has succeeded, so Printing() stays false after any
    // failure above.
    m_jobFile = std::move(file);
    m_writer = std::move(writer);
    m_painter = std::move(painter);
}

void QtPrinterDevice::NewPage()
{
    if (!Printing())
        throw EPrinterError(QStringLiteral("No print job is open"));
    // The job stays open when a new page cannot be started.
    if (!m_writer->newPage())
        throw EPrinterError(QStringLiteral("Cannot start a new sheet on %1").arg(m_printer->printerName()));
}

void QtPrinterDevice::EndDoc()
{
    if (!Printing())
        throw EPrinterError(QStringLiteral("No print job is open"));
    // Moved into locals first, so Printing() is false after EndDoc even when it throws, and the
    // job file is removed when the function returns.
    std::unique_ptr<QPainter> painter = std::move(m_painter);
    std::unique_ptr<QPdfWriter> writer = std::move(m_writer);
    std::unique_ptr<QTemporaryFile> file = std::move(m_jobFile);
    // The painter is ended and the writer released before the file is flushed, so the PDF's output
    // is complete in the file.
    const bool drawn = painter->end();
    writer.reset();
    if (!drawn || !file->flush())
        throw EPrinterError(QStringLiteral("Cannot write the print job for %1").arg(m_printer->printerName()));

    // Arguments, never a shell line: names and titles pass through untouched.
    QStringList args = {QStringLiteral("-d"), m_printer->printerName(), QStringLiteral("-t"),
                        m_title.isEmpty() ? QStringLiteral("Vellum") : m_title};
    // With one copy no copy options are passed; with more, the copies are collated.
    const int copies = qMax(1, m_printer->copyCount());
    if (copies > 1)
        args << QStringLiteral("-n") << QString::number(copies) << QStringLiteral("-o") << QStringLiteral("Collate=True");
    const QPageLayout layout = m_printer->pageLayout();
    const QPageSize size = layout.pageSize();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // A custom 100 x 297 mm sheet gives "media=Custom.100x297mm", and standard sizes use Qt's key,
    // such as "A4".
    args << QStringLiteral("-o")
         << QStringLiteral("media=%1").arg(size.id() == QPageSize::Custom
                                                ? QStringLiteral("Custom.%1x%2mm").arg(mm.width()).arg(mm.height())
                                                : size.key());
    if (layout.orientation() == QPageLayout::Landscape)
        args << QStringLiteral("-o") << QStringLiteral("landscape");
    switch (m_printer->duplex()) {
    case QPrinter::DuplexLongSide:
    // Automatic duplex becomes long-edge binding, as in GetDeviceMode.
    case QPrinter::DuplexAuto: args << QStringLiteral("-o") << QStringLiteral("sides=two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: args << QStringLiteral("-o") << QStringLiteral("sides=two-sided-short-edge"); break;
    default: break;
    }
    // "--" ends the options, so a file name starting with '-' cannot be read as one.
    args << QStringLiteral("--") << file->fileName();
    QProcess lp;
    // Merged channels let readAll below return both the standard and the error output for the
    // message.
    lp.setProcessChannelMode(QProcess::MergedChannels);
    lp.start(QStringLiteral("lp"), args);
    // Waits up to 60 seconds; a timeout, a crash or a non-zero exit raises an error carrying lp's
    // output.
    if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        throw EPrinterError(QStringLiteral("The spooler refused the job for %1: %2")
                                .arg(m_printer->printerName(), QString::fromLocal8Bit(lp.readAll()).trimmed()));
}

void QtPrinterDevice::Abort()
{
    // Without a job this does nothing, so the destructor and repeated calls are harmless.
    if (!Printing())
        return;
    // Nothing has reached the spooler yet: dropping the file drops the job.
    m_painter->end();
    m_painter.reset();
    m_writer.reset();
    m_jobFile.reset();
}

bool QtPrinterDevice::Printing() const
{
    // After EndDoc or Abort m_painter is null, so this is false between jobs.
    return m_painter && m_painter->isActive();
}

QPainter* QtPrinterDevice::Painter()
{
    return Printing() ? m_painter.get() : nullptr;
}

void InstallQtPrinters()
{
    // Each CreatePrinterDevice call then builds a new device with no printer selected.
    SetPrinterDeviceFactory([] { return std::make_unique<QtPrinterDevice>(); });
}

}  // namespace vp
