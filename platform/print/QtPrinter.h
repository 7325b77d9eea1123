#pragma once

#include "platform/gui/Printer.h"

#include <memory>

class QPainter;
class QPdfWriter;
class QPrinter;
class QTemporaryFile;

namespace vp {

// The machine's printers through Qt's print support (CUPS on Linux). Paper numbers are the
// standard ones Qt knows its sizes by; bins map onto Qt's paper sources.
//
// A job is drawn into a private PDF file and handed to the spooler only when it ends, with the
// job's copies, sides, paper and orientation as job options: Qt cannot take back a job it has
// begun on a CUPS printer, and an aborted job must not print.
class QtPrinterDevice : public PrinterDevice {
public:
    QtPrinterDevice();
    ~QtPrinterDevice() override;

    QStringList Printers() const override { return m_names; }
    int PrinterIndex() const override { return m_index; }
    void SetPrinterIndex(int index) override;
    DeviceMode GetDeviceMode() const override;
    void SetDeviceMode(const DeviceMode& mode) override;
    PrinterMetrics Metrics() const override;
    std::vector<int> PaperCodes() const override;

    void SetTitle(const QString& title) override { m_title = title; }
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override;
    QPainter* Painter() override;

    // The Qt printer of the selected printer; none before one is selected.
    QPrinter* QtPrinter() const { return m_printer.get(); }

private:
    void RequirePrinter() const;

    QStringList m_names;
    int m_index = -1;
    QString m_title;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QTemporaryFile> m_jobFile;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
};

// Makes CreatePrinterDevice() hand out QtPrinterDevice objects. Programs that print call it
// once at start-up.
void InstallQtPrinters();

}  // namespace vp
