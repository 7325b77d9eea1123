#pragma once

// Several reports run one after the other into one document: each continues on the page where
// the one before it ended, and the page numbers run on.

#include "library/Vellum/CustomVellum.h"
#include "library/Vellum/VmReportTypes.h"
#include "library/VmPrntr/VmPrinterSettings.h"
#include "platform/core/Component.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class TVmPrinter;
class TVmCompositeReport;

// The printer settings of a composite's document. A composite has no page of its own, so the
// paper size and orientation of the document are stored here.
class TVmCompositePrinterSettings : public TVmPrinterSettings {
    Q_OBJECT
    Q_PROPERTY(int Copies READ Copies WRITE SetCopies)
    Q_PROPERTY(bool Duplex READ Duplex WRITE SetDuplex)
    Q_PROPERTY(int FirstPage READ FirstPage WRITE SetFirstPage)
    Q_PROPERTY(int LastPage READ LastPage WRITE SetLastPage)
    Q_PROPERTY(VmPaper::TVmBin OutputBin READ OutputBin WRITE SetOutputBin)
    // Stored with the page's orientation names: the layout's own enumeration has none.
    Q_PROPERTY(VmEngine::TPrinterOrientation Orientation READ PaperOrientation WRITE
                   SetPaperOrientation)
    Q_PROPERTY(VmPaper::TVmPaperSize PaperSize READ PaperSize WRITE SetPaperSize)
    VM_DEFAULT(Copies, "1")
    VM_DEFAULT(Duplex, "false")
    VM_DEFAULT(FirstPage, "0")
    VM_DEFAULT(LastPage, "0")
    VM_DEFAULT(OutputBin, "Auto")
    VM_DEFAULT(Orientation, "poPortrait")
    VM_DEFAULT(PaperSize, "Letter")

public:
    explicit TVmCompositePrinterSettings(QObject* parent = nullptr)
        : TVmPrinterSettings(parent) {}

    TPrinterOrientation PaperOrientation() const;
    void SetPaperOrientation(TPrinterOrientation orientation);
};

// The composite's receiver of the notices its preview windows send: a print request runs the
// composite to the printer, a closed preview cancels the report being run or frees the device
// it showed. Made with the composite and on its thread; when destroyed first, the composite
// forgets it.
class TVmCompositeWinControl : public QObject {
    Q_OBJECT

public:
    explicit TVmCompositeWinControl(TVmCompositeReport* composite);
    ~TVmCompositeWinControl() override;

    TVmCompositeReport* Composite() const { return m_composite; }

protected:
    bool event(QEvent* event) override;

private:
    friend class TVmCompositeReport;
    TVmCompositeReport* m_composite;
};

// Runs the reports OnAddReports lists into one document, in list order. Each member runs on
// the composite's device as it would alone, continuing from where the one before it ended;
// the last one ends the document's last page. Members get back their device, page and tag
// after their part, however it ended.
class TVmCompositeReport : public vp::Component {
    Q_OBJECT
    Q_PROPERTY(VmEngine::TVellumOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TVmCompositePrinterSettings* PrinterSettings READ PrinterSettings)
    Q_PROPERTY(QString ReportTitle READ ReportTitle WRITE SetReportTitle)
    VM_DEFAULT(Options, "")
    VM_DEFAULT(ReportTitle, "")

public:
    explicit TVmCompositeReport(vp::Component* owner = nullptr);
    ~TVmCompositeReport() override;

    // Stored for the program; the composite run does not use them.
    TVellumOptions Options() const { return m_options; }
    void SetOptions(TVellumOptions options) { m_options = options; }
    QString ReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const QString& title) { m_reportTitle = title; }

    TVmCompositePrinterSettings* PrinterSettings() const { return m_printerSettings; }

    // The reports of the run in progress, in run order; OnAddReports fills it, each run
    // starts with it empty. A report destroyed while listed is skipped.
    std::vector<QPointer<TCustomVellum>>& ReportList() { return m_reportList; }
    // The device the composite runs into; none until a run needs one. Owned by the composite:
    // a preview or print replaces it for its duration and frees its own device after.
    TVmPrinter* OutputDevice() const { return m_device.get(); }
    bool CompositeRunning() const { return m_compositeRunning; }
    // The member whose part is running; none outside a run.
    TCustomVellum* ReportBeingRun() const { return m_reportBeingRun; }
    // None once it has been destroyed.
    TVmCompositeWinControl* MessageWindow() const { return m_messageWindow; }

    // Runs the listed reports into OutputDevice, making a page-store device when there is
    // none. Does nothing while it runs already or while any listed report is busy. A cancelled
    // member drops the document and frees the device; an error abandons it and reaches the
    // caller.
    void GenerateComposite();
    // Shows the preview of a fresh device, runs into it and waits, handling events, until the
    // preview closes. Without a preview window it returns once the run has ended.
    void PreviewComposite();
    // Runs into a fresh printer device; nothing when there is no printer.
    void PrintComposite();
    // The print dialog for the composite's settings; Tag answers 1 when cancelled, 0 when
    // confirmed.
    void CompositePrintSetup(QObject* sender);
    // Copies PrinterSettings into OutputDevice.
    void ApplyCompositePrinterSettings();

    // Called at the start of every run, with the composite as Sender, to fill ReportList.
    TNotifyEvent OnAddReports;
    // Called after each member's part with the member as Sender, then once with the
    // composite.
    TNotifyEvent OnFinished;

private:
    friend class TVmCompositeWinControl;
    void PreviewClosed(TVmPrinter* device);
    void RunMembers(const std::vector<QPointer<TCustomVellum>>& reports);
    // The document's pages, counted by a run of the members that draws nothing, when one of
    // them shows the total (0 when none does); none when the count was cancelled.
    std::optional<int> CountMemberPages(const std::vector<QPointer<TCustomVellum>>& reports);
    void ApplyCompositePrinterSettings(TVmPrinter* device) const;
    std::unique_ptr<TVmPrinter> MakeDevice();

    TVellumOptions m_options;
    QString m_reportTitle;
    TVmCompositePrinterSettings* m_printerSettings;
    std::vector<QPointer<TCustomVellum>> m_reportList;
    std::unique_ptr<TVmPrinter> m_device;
    bool m_compositeRunning = false;
    // The composite's preview closed while it ran: no further member starts.
    bool m_cancelPending = false;
    QPointer<TCustomVellum> m_reportBeingRun;
    TVmCompositeWinControl* m_messageWindow = nullptr;
};
