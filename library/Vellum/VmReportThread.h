#pragma once

#include <QPointer>
#include <QString>
#include <QThread>

class TCustomVellum;
class TVmPrinter;

// The worker of a threaded preview: runs one report into one device and ends. The report and
// the device belong to the worker while it runs; the worker frees nothing and touches no
// window: it ends by posting the run's end (with the error that stopped it, if any) to the
// report's thread, which then frees or keeps the device. The report starts it (after claiming
// itself for the run, so that a cancel made before the worker begins is kept) and waits for it
// when the report or the application goes first. The object frees itself once the run ended.
class TVmCreateReportThread : public QThread {
    Q_OBJECT

public:
    TVmCreateReportThread(TCustomVellum* report, TVmPrinter* device);
    ~TVmCreateReportThread() override;

    TCustomVellum* Report() const { return m_report; }
    // The device the run draws on; kept for callers that ask, not used otherwise.
    TVmPrinter* OutputDevice() const { return m_device; }

    // Cancels every worker in progress and waits for each; the application calls it before
    // it goes down, and it is safe to call at any time on the main thread.
    static void StopAll();

protected:
    void run() override;

private:
    TCustomVellum* m_report;
    TVmPrinter* m_device;
};
