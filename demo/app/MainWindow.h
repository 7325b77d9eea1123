#pragma once

// The demo's main window: the catalogue of example reports with a description of each, the
// preview type, and Preview, Print, CSV Export and the note about the export filters.

#include "demo/app/DemoDialogs.h"
#include "demo/app/DemoForms.h"
#include "demo/app/ListExample.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TCustomVellum;
class TVmCompositeReport;
class TVmStandardPreview;

namespace vp {
class Component;
}

class TfrmVm3Demo : public QWidget {
    Q_OBJECT

public:
    // Loads the report forms; `dialogs` answers every message and file question.
    explicit TfrmVm3Demo(std::unique_ptr<TDemoDialogs> dialogs = StandardDemoDialogs(),
                         QWidget* parent = nullptr);
    ~TfrmVm3Demo() override;

    // The caption's text, the version label's, the message of "About the filters..", and the
    // composite's description.
    static QString CaptionText();
    static QString VersionText();
    static QString FiltersText();
    static QString CompositeText();

    // What the catalogue selected last: a report, the composite, or the list placeholder;
    // none at start.
    QObject* CurrentReport() const { return m_current; }
    TCustomVellum* ListPlaceholder() const { return m_listPlaceholder; }
    TVmCompositeReport* CompositeReport() const { return m_composite; }
    const TDemoReportForms& Forms() const { return *m_forms; }
    TListExampleRuns& ListRuns() { return m_listRuns; }

    // Sizes a standard preview window to cover the screen the main window is on.
    void CoverScreen(TVmStandardPreview* window) const;

    // Handlers.
    void FormActivate();
    void btnPreviewClick(QAbstractButton* sender);
    void btnFiltersClick();
    void btnDesignClick();
    // Whether the entry's report comes from a design the design view can show.
    bool HasDesign(QObject* report) const;
    void btnExportClick();
    void CreateList(QAbstractButton* sender);
    void VmCompositeReport1AddReports(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void BuildControls();
    // Selects the report of a catalogue row (a radio button's click); none shows why the
    // form `formClass` did not load.
    void Select(QObject* report, const QString& formClass);
    // The report a catalogue row selects: a form's report, the list placeholder or the
    // composite; none when its form did not load.
    QObject* ReportOfEntry(const char* report) const;
    // Runs `action`; an error it raises is shown, not passed on.
    template <class Action>
    void Guarded(Action action);
    // Closes every preview window still open and lets the reports take the notices.
    void ClosePreviews();

    std::unique_ptr<TDemoDialogs> m_dialogs;
    // Owns the window's non-visual components: the export filters, the composite report and
    // the list placeholder.
    std::unique_ptr<vp::Component> m_components;
    std::unique_ptr<TDemoReportForms> m_forms;
    TListExampleRuns m_listRuns;
    TCustomVellum* m_listPlaceholder = nullptr;
    TVmCompositeReport* m_composite = nullptr;
    QPointer<QObject> m_current;
    bool m_loadErrorsShown = false;

    QLabel* m_versionLabel = nullptr;
    QGroupBox* m_groupBox = nullptr;
    std::vector<QRadioButton*> m_catalogue;
    QPlainTextEdit* m_description = nullptr;
    QComboBox* m_previewType = nullptr;
    QPushButton* m_btnPreview = nullptr;
    QPushButton* m_btnPrint = nullptr;
    QPushButton* m_btnExport = nullptr;
    QPushButton* m_btnFilters = nullptr;
    QPushButton* m_btnDesign = nullptr;
};
