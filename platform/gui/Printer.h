#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace vp {

// Fields of a printer's device settings. In a DeviceMode read from a printer, the flags say
// which fields the driver supports; in one handed back, which fields to apply.
enum DeviceModeField : unsigned {
    DM_ORIENTATION = 0x1,
    DM_PAPERSIZE = 0x2,
    DM_PAPERLENGTH = 0x4,
    DM_PAPERWIDTH = 0x8,
    DM_COPIES = 0x100,
    DM_DEFAULTSOURCE = 0x200,
    DM_DUPLEX = 0x1000,
};

enum DeviceModeValue : int {
    DMORIENT_PORTRAIT = 1,
    DMORIENT_LANDSCAPE = 2,
    DMDUP_SIMPLEX = 1,
    DMDUP_VERTICAL = 2,    // two-sided, long-edge binding
    DMDUP_HORIZONTAL = 3,  // two-sided, short-edge binding
    DMPAPER_USER = 256,
    DMBIN_USER = 256,      // the bit that marks a driver-specific bin
};

// A printer's device settings, with the platform's standard numbers.
struct DeviceMode {
    unsigned Fields = 0;
    int Orientation = DMORIENT_PORTRAIT;
    int PaperSize = 0;     // standard paper number, DMPAPER_USER for a custom size
    int PaperLength = 0;   // 0.1 mm
    int PaperWidth = 0;    // 0.1 mm
    int Copies = 1;
    int DefaultSource = 0; // bin number
    int Duplex = DMDUP_SIMPLEX;
};

// What a printer's page offers, in device pixels of the selected printer.
struct PrinterMetrics {
    int DpiX = 0, DpiY = 0;
    int PhysicalWidth = 0, PhysicalHeight = 0;    // the whole sheet
    int PhysicalOffsetX = 0, PhysicalOffsetY = 0; // unprintable margin, left and top
    int PageWidth = 0, PageHeight = 0;            // the printable area
};

// Access to the machine's printers: the printer list, the selected printer's settings and
// capabilities, and print jobs on it. Failures raise vp::EPrinterError.
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;

    virtual QStringList Printers() const = 0;
    // -1 when no printer is selected.
    virtual int PrinterIndex() const = 0;
    // Selects printer `index` of Printers(); -1 selects the default printer. The settings
    // start from the driver's defaults.
    virtual void SetPrinterIndex(int index) = 0;
    QString PrinterName() const;

    virtual DeviceMode GetDeviceMode() const = 0;
    // Applies the fields flagged in `mode` to the jobs that follow.
    virtual void SetDeviceMode(const DeviceMode& mode) = 0;
    virtual PrinterMetrics Metrics() const = 0;
    // Standard paper numbers of the sizes the printer offers.
    virtual std::vector<int> PaperCodes() const = 0;

    virtual void SetTitle(const QString& title) = 0;
    virtual void BeginDoc() = 0;
    // Ends the current sheet and starts the next one.
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    // Drops the job: nothing of it is printed.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;
    // The job's painter while printing, origin at the top-left of the printable area, in
    // device pixels.
    virtual QPainter* Painter() = 0;
};

using PrinterDeviceFactory = std::function<std::unique_ptr<PrinterDevice>()>;

// A new printer object on the machine's printers, or none when no printer layer is installed
// (the library then behaves as on a machine without printers).
std::unique_ptr<PrinterDevice> CreatePrinterDevice();
void SetPrinterDeviceFactory(PrinterDeviceFactory factory);

}  // namespace vp
