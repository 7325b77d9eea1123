#pragma once

#include "platform/core/Errors.h"
#include "platform/gui/Printer.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vmtest {

// A printer driver in memory with one queue: it answers with the device mode, metrics and paper
// codes a test gives it, keeps the mode it is handed, and follows its jobs. Stands in for
// drivers with fields and codes no installed queue offers.
class FakePrinter : public vp::PrinterDevice {
public:
    QString name = QStringLiteral("Office");
    vp::DeviceMode mode;
    vp::DeviceMode applied;
    vp::PrinterMetrics metrics;
    std::vector<int> papers;
    // Whether a printer number other than the queue's raises, as a real queue list does;
    // otherwise any number selects the one queue.
    bool refusesOtherNumbers = false;
    int index = -1;
    bool printing = false;

    QStringList Printers() const override { return {name}; }
    int PrinterIndex() const override { return index; }
    void SetPrinterIndex(int i) override
    {
        if (refusesOtherNumbers && (i < -1 || i > 0))
            throw vp::EPrinterError(QStringLiteral("no such queue"));
        index = i < 0 ? 0 : i;
    }
    vp::DeviceMode GetDeviceMode() const override { return mode; }
    void SetDeviceMode(const vp::DeviceMode& m) override { applied = m; }
    vp::PrinterMetrics Metrics() const override { return metrics; }
    std::vector<int> PaperCodes() const override { return papers; }
    void SetTitle(const QString&) override {}
    void BeginDoc() override { printing = true; }
    void NewPage() override {}
    void EndDoc() override { printing = false; }
    void Abort() override { printing = false; }
    bool Printing() const override { return printing; }
    QPainter* Painter() override { return nullptr; }
};

}  // namespace vmtest
