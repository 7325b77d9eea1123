/*
 * Keeps a printer's job settings in step with its driver device mode. ReadFromPrinter fills every
 * field from the driver's mode and metrics, the setters change a field only when the driver
 * reports support for it, and ApplyToPrinter writes the fields back. Paper sizes are held as
 * TVmPaperSize and translated to driver codes through the paper table. Sheet sizes and unprintable
 * margins are kept in tenths of a millimetre, converted from device pixels with the printer's
 * resolution. The supported-paper flags are filled only by ReadFromPrinter, so a printer must be
 * read before any paper size other than Default can be chosen.
 */
#include "library/VmPrntr/PrinterSettings.h"

#include "platform/core/Messages.h"
#include "platform/gui/Printer.h"
#include "platform/core/Rounding.h"
#include "library/VmPrntr/VmPrinterSettings.h"
#include "platform/core/LengthUnits.h"

namespace {

// Device pixels to 0.1 mm.
int ToTenthsMM(int pixels, int dpi)
{
    // Converts pixels to inches, scales to tenths and rounds half to even; a resolution of 0 or
    // less gives 0 instead of dividing by zero.
    return dpi > 0 ? int(vp::RoundHalfEven((long double)pixels / dpi * vp::units::TenthsMMPerInch))
                   : 0;
}

int TableTenths(TVmPaperSize size, bool width)
{
    // Called only for sizes that have table dimensions, since the optional is read without a
    // check. For example, Letter's 215.9 mm width gives 2159 and Env9's 98.43 mm gives 984.
    auto d = VmPaperDimensions(size);
    return int(vp::RoundHalfEven((width ? d->Width : d->Length) * 10));
}

}  // namespace

void TPrinterSettings::SetPrinter(vp::PrinterDevice* printer)
{
    // The pointer is kept even when the device lists no printers, and then the previous values
    // stay.
    m_printer = printer;
    if (m_printer && !m_printer->Printers().isEmpty())
        ReadFromPrinter();
}

bool TPrinterSettings::FieldSupported(unsigned flags) const
{
    // Needs a selected index of 0 or more and every bit of flags in the driver's Fields mask; a
    // partial match gives false.
    return m_printer && m_printer->PrinterIndex() >= 0 && (m_printer->GetDeviceMode().Fields & flags) == flags;
}

bool TPrinterSettings::PaperSupported(TVmPaperSize size) const
{
    int i = int(size);
    return i >= 0 && i < VmPaperSizeCount && m_supported[i];
}

void TPrinterSettings::SetCopies(int copies)
{
    if (FieldSupported(vp::DM_COPIES))
        m_copies = copies;
}

void TPrinterSettings::SetOrientation(QPageLayout::Orientation orientation)
{
    if (FieldSupported(vp::DM_ORIENTATION))
        m_orientation = orientation;
}

void TPrinterSettings::SetOutputBin(TVmBin bin)
{
    if (FieldSupported(vp::DM_DEFAULTSOURCE))
        m_outputBin = bin;
}

void TPrinterSettings::SetPaperSize(TVmPaperSize size)
{
    if (size == TVmPaperSize::Default || PaperSupported(size))
        m_paperSize = size;
}

int TPrinterSettings::SheetWidth() const
{
    // Standard sizes ignore both the stored sheet size and the orientation, so Letter always
    // reports 2159 wide.
    if (m_paperSize == TVmPaperSize::Default || m_paperSize == TVmPaperSize::Custom)
        return m_sheetWidth;
    return TableTenths(m_paperSize, true);
}

int TPrinterSettings::SheetLength() const
{
    if (m_paperSize == TVmPaperSize::Default || m_paperSize == TVmPaperSize::Custom)
        return m_sheetLength;
    return TableTenths(m_paperSize, false);
}

void TPrinterSettings::SetSheetWidth(int width)
{
    // Dimensions are taken only while Custom is selected, so SetPaperSize(Custom) must come first;
    // a later ReadFromPrinter overwrites them with the physical sheet.
    if (m_paperSize == TVmPaperSize::Custom)
        m_sheetWidth = width;
}

void TPrinterSettings::SetSheetLength(int length)
{
    if (m_paperSize == TVmPaperSize::Custom)
        m_sheetLength = length;
}

void TPrinterSettings::ReadFromPrinter()
{
    if (!m_printer)
        return;
    vp::ProcessPendingMessages();
    if (m_printer->PrinterIndex() < 0)
        m_printer->SetPrinterIndex(-1);
    const vp::DeviceMode mode = m_printer->GetDeviceMode();
    const vp::PrinterMetrics metrics = m_printer->Metrics();
    auto supported = [&](unsigned flag) { return (mode.Fields & flag) == flag; };

    m_dpiX = metrics.DpiX;
    m_dpiY = metrics.DpiY;
    // Each field the driver does not report falls back to one copy, the first bin or Default
    // paper, and a driver code missing from the tables falls back the same way.
    m_copies = supported(vp::DM_COPIES) ? mode.Copies : 1;
    m_outputBin = TVmBin::First;
    if (supported(vp::DM_DEFAULTSOURCE))
        m_outputBin = VmBinFromCode(mode.DefaultSource).value_or(TVmBin::First);
    // Any duplex mode other than simplex counts as on.
    m_duplex = supported(vp::DM_DUPLEX) && mode.Duplex != vp::DMDUP_SIMPLEX;
    m_unprintableLeft = ToTenthsMM(metrics.PhysicalOffsetX, m_dpiX);
    m_unprintableTop = ToTenthsMM(metrics.PhysicalOffsetY, m_dpiY);
    m_paperSize = TVmPaperSize::Default;
    if (supported(vp::DM_PAPERSIZE))
        m_paperSize = VmPaperSizeFromCode(mode.PaperSize).value_or(TVmPaperSize::Default);
    m_sheetWidth = ToTenthsMM(metrics.PhysicalWidth, m_dpiX);
    m_sheetLength = ToTenthsMM(metrics.PhysicalHeight, m_dpiY);
    std::fill(std::begin(m_supported), std::end(m_supported), false);
    // Each driver paper code marks the first size from Letter on that has that code. Codes with no
    // table row are ignored, Default is never marked, and Custom is marked below whether or not
    // the driver lists it.
    for (int code : m_printer->PaperCodes()) {
        for (int i = int(TVmPaperSize::Letter); i < VmPaperSizeCount; ++i) {
            if (VmPaperCode(TVmPaperSize(i)) == code) {
                m_supported[i] = true;
                break;
            }
        }
    }
    m_supported[int(TVmPaperSize::Custom)] = true;
}

void TPrinterSettings::ApplyToPrinter()
{
    if (!m_printer)
        return;
    vp::DeviceMode mode = m_printer->GetDeviceMode();
    const unsigned supported = mode.Fields;
    auto isSupported = [&](unsigned flag) { return (supported & flag) == flag; };
    unsigned apply = 0;
    // Custom dimensions are sent only for Custom paper, and only those the driver supports.
    if (m_paperSize == TVmPaperSize::Custom) {
        if (isSupported(vp::DM_PAPERLENGTH)) {
            apply |= vp::DM_PAPERLENGTH;
            mode.PaperLength = SheetLength();
        }
        if (isSupported(vp::DM_PAPERWIDTH)) {
            apply |= vp::DM_PAPERWIDTH;
            mode.PaperWidth = SheetWidth();
        }
    }
    // Asked for whether or not the driver says it can: short-edge binding.
    if (m_duplex) {
        apply |= vp::DM_DUPLEX;
        mode.Duplex = vp::DMDUP_HORIZONTAL;
    }
    // Default sends no paper size, leaving the driver's own choice in place.
    if (isSupported(vp::DM_PAPERSIZE) && m_paperSize != TVmPaperSize::Default) {
        apply |= vp::DM_PAPERSIZE;
        mode.PaperSize = VmPaperCode(m_paperSize);
    }
    // Copies, source and orientation are flagged without checking Fields; copies is narrowed to 16
    // bits.
    apply |= vp::DM_COPIES;
    mode.Copies = qint16(m_copies);
    apply |= vp::DM_DEFAULTSOURCE;
    // The DMBIN_USER bits already in the driver's source value are kept and ORed with the bin's
    // table code.
    mode.DefaultSource = VmBinCode(m_outputBin) | (mode.DefaultSource & vp::DMBIN_USER);
    apply |= vp::DM_ORIENTATION;
    mode.Orientation = m_orientation == QPageLayout::Landscape ? vp::DMORIENT_LANDSCAPE : vp::DMORIENT_PORTRAIT;
    // Fields is replaced rather than merged, so only the flags set above go with the mode.
    mode.Fields = apply;
    m_printer->SetDeviceMode(mode);
}

void TVmPrinterSettings::Assign(const vp::Persistent& source)
{
    // Fields are copied only from another TVmPrinterSettings. For any other source only the base
    // Assign runs, and it runs after the copy as well.
    if (auto* s = qobject_cast<const TVmPrinterSettings*>(&source)) {
        m_copies = s->m_copies;
        m_duplex = s->m_duplex;
        m_orientation = s->m_orientation;
        m_outputBin = s->m_outputBin;
        m_paperSize = s->m_paperSize;
        m_printerNumber = s->m_printerNumber;
        m_title = s->m_title;
        m_firstPage = s->m_firstPage;
        m_lastPage = s->m_lastPage;
    }
    vp::Persistent::Assign(source);
}
