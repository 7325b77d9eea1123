/*
 * A main window that previews the pages of a report device, with a toolbar above, a TVmPreview in
 * the centre and a status bar of three panels below. The constructor routes the preview's
 * page-available, progress and run-ended callbacks to handlers. Those handlers keep the page
 * indicator, the status panels and the enabled buttons in step through the m_ready and m_preparing
 * flags, with SyncRunState applying them. An application-wide event filter turns keys and the
 * mouse wheel into calls to the same click handlers the buttons use. Saving, exporting and loading
 * go through file dialogs and device calls, and any failure is shown as a message built by
 * ErrorText.
 */
#include "library/VmPrev/VmStandardPreview.h"

#include "platform/core/Errors.h"
#include "platform/core/Messages.h"
#include "platform/widgets/Dialogs.h"
#include "library/Vm3Const/Vm3Const.h"
#include "library/Vm3Const/VmError.h"
#include "library/VmPrev/VmPrev_p.h"
#include "library/VmPreview/VmPreview.h"
#include "library/VmPrntr/VmExportFilterLibrary.h"
#include "library/VmStore/VmPageList.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The preview's captions, hints and messages.
const VmPreviewTexts& Texts()
{
    return Vm3Const().preview;
}

// One wheel notch.
constexpr int kWheelStep = 120;
// Each zoom step in or out changes the zoom by a quarter.
constexpr double kZoomStep = 1.25;

// Rethrows the error to pick its text by type: platform and report errors give their Message,
// standard exceptions their what() read as UTF-8, and anything else the unknown-error text.
QString ErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const vp::EPlatformError& e) {
        return e.Message();
    } catch (const EVmError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return Texts().UnknownError;
}

// A name typed without an extension takes the format's, in lower case as files are named here.
QString WithExtension(const QString& fileName, const QString& extension)
{
    // The name is returned unchanged when the format has no extension or the name already has a
    // suffix. For example, "report" with "PDF" gives "report.pdf", "report." also gives
    // "report.pdf", and "a.txt" stays as it is.
    if (extension.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    if (fileName.endsWith(QLatin1Char('.')))
        return fileName + extension.toLower();
    return fileName + QLatin1Char('.') + extension.toLower();
}

// Builds the dialog filter for prepared-report files in the form name (*.VMP)|*.VMP; the flag
// decides whether a blank separates the name from the pattern.
QString VmpFilter(bool blankBeforePattern)
{
    const QString vmp = QStringLiteral("VMP");
    return Vm3Const().export_.VellumFile + (blankBeforePattern ? QStringLiteral(" (*.") : QStringLiteral("(*.")) +
           vmp + QStringLiteral(")|*.") + vmp;
}

}  // namespace

TVmStandardPreview::TVmStandardPreview(QWidget* owner, TVmPrinter* device) : QMainWindow(owner)
{
    // The window frees itself once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Texts().Caption);
    resize(652, 579);
    BuildStatusBar();
    BuildToolBar();
    m_preview = new TVmPreview(this);
    m_preview->setObjectName(QStringLiteral("VmPreview"));
    m_preview->OnPageAvailable = [this](QObject* sender, int page) { VmPreviewPageAvailable(sender, page); };
    m_preview->OnProgressUpdate = [this](QObject* sender, int progress) { VmPreviewProgressUpdate(sender, progress); };
    m_preview->OnRunEnded = [this](QObject* sender, TVmRunOutcome outcome) { VmPreviewRunEnded(sender, outcome); };
    setCentralWidget(m_preview);
    // Filters events for the whole application, so keys and wheel turns reach HandleKey and
    // HandleWheel whichever child holds focus; the destructor removes the filter.
    qApp->installEventFilter(this);

    m_device = device;
    setWindowState(windowState() | Qt::WindowMaximized);
    m_preview->SetOutputDevice(device);
    if (device && !device->Title().isEmpty())
        setWindowTitle(device->Title());
    m_lastProgress = 0;
    // Checking the button does not trigger its handler, so the width is fitted by a direct call.
    m_zoomToWidth->setChecked(true);
    // The width is fitted now and again when the first page arrives.
    m_preview->FitWidth();
    // Pages are usable unless the device is still preparing; a null device leaves the window not
    // ready.
    m_ready = device && device->State() != vpsPreparing;
    // Printing is enabled only when the device has already completed; otherwise
    // VmPreviewPageAvailable or VmPreviewRunEnded enable it later.
    if (device && device->State() == vpsComplete)
        EnablePrinting();
    SyncRunState();
    UpdatePageIndicator();
    m_preview->setFocus();
}

TVmStandardPreview::~TVmStandardPreview()
{
    qApp->removeEventFilter(this);
}

// ----- building ------------------------------------------------------------------------------

QAction* TVmStandardPreview::AddButton(const QString& name, const QString& hint, int glyph,
                                       void (TVmStandardPreview::*handler)())
{
    // The handler is called through the member pointer. The toolbar's own button for the action
    // gets the same object name, so it can be found by name.
    auto* action = new QAction(VmPreviewGlyph(glyph), hint, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    m_toolBar->addAction(action);
    if (QWidget* button = m_toolBar->widgetForAction(action))
        button->setObjectName(name);
    return action;
}

void TVmStandardPreview::AddDivider(const QString& name)
{
    // The separator's action takes the given name.
    m_toolBar->addSeparator()->setObjectName(name);
}

void TVmStandardPreview::BuildToolBar()
{
    const VmPreviewTexts& t = Texts();
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    AddDivider(QStringLiteral("ToolButton1"));
    m_zoomFit = AddButton(QStringLiteral("ZoomFit"), t.ZoomFitHint, 0, &TVmStandardPreview::ZoomToFitClick);
    m_zoom100 = AddButton(QStringLiteral("Zoom100"), t.Zoom100Hint, 1, &TVmStandardPreview::ZoomTo100Click);
    m_zoomToWidth =
        AddButton(QStringLiteral("ZoomToWidth"), t.ZoomToWidthHint, 2, &TVmStandardPreview::ZoomToWidthClick);
    // Pressing one releases the others; zooming in or out releases them all.
    m_zoomGroup = new QActionGroup(this);
    // ExclusiveOptional allows at most one checked button but also none at all, which the zoom in
    // and zoom out handlers rely on when they uncheck the whole group.
    m_zoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* action : {m_zoomFit, m_zoom100, m_zoomToWidth}) {
        action->setCheckable(true);
        m_zoomGroup->addAction(action);
    }
    AddButton(QStringLiteral("ZoomOut"), t.ZoomOutHint, 13, &TVmStandardPreview::ZoomOutClick);
    AddButton(QStringLiteral("ZoomIn"), t.ZoomInHint, 12, &TVmStandardPreview::ZoomInClick);
    AddDivider(QStringLiteral("Separator1"));
    AddButton(QStringLiteral("FirstPage"), t.FirstPageHint, 3, &TVmStandardPreview::FirstPageClick);
    AddButton(QStringLiteral("PreviousPage"), t.PreviousPageHint, 4, &TVmStandardPreview::PrevPageClick);
    // The range stays 1 to 1 until UpdatePageIndicator learns the total. With keyboard tracking
    // off, valueChanged fires only when typing is finished rather than at each digit.
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("PageBox"));
    m_pageBox->setToolTip(t.GoToPageHint);
    m_pageBox->setRange(1, 1);
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageBox->setAlignment(Qt::AlignRight);
    m_pageBox->setMinimumWidth(56);
    // UpdatePageIndicator blocks this box's signals while it sets the value, so the update cannot
    // re-enter this handler.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        m_preview->SetPageNumber(page);
        UpdatePageIndicator();
    });
    m_toolBar->addWidget(m_pageBox);
    AddButton(QStringLiteral("ToolButton2"), t.NextPageHint, 5, &TVmStandardPreview::NextPageClick);
    AddButton(QStringLiteral("LastPage"), t.LastPageHint, 6, &TVmStandardPreview::LastPageClick);
    AddDivider(QStringLiteral("Separator2"));
    m_printSetup = AddButton(QStringLiteral("PrintSetup"), t.PrintSetupHint, 7, &TVmStandardPreview::PrintSetupClick);
    // Both printing buttons stay disabled until EnablePrinting enables them.
    m_printSetup->setEnabled(false);
    m_print = AddButton(QStringLiteral("Print"), t.PrintHint, 8, &TVmStandardPreview::PrintClick);
    m_print->setEnabled(false);
    AddDivider(QStringLiteral("Separator3"));
    m_save = AddButton(QStringLiteral("SaveReport"), t.SaveReportHint, 10, &TVmStandardPreview::SaveClick);

    // The menu is rebuilt each time it opens, so it lists the export library as it is at that
    // moment.
    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(QStringLiteral("ExportMenu"));
    connect(m_exportMenu, &QMenu::aboutToShow, this, &TVmStandardPreview::FillExportMenu);
    m_exportButton = new QToolButton(this);
    m_exportButton->setObjectName(QStringLiteral("ExportReport"));
    m_exportButton->setIcon(VmPreviewGlyph(11));
    m_exportButton->setToolTip(t.ExportHint);
    m_exportButton->setMenu(m_exportMenu);
    // With InstantPopup, a click opens the menu; the button has no action of its own.
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    m_exportButton->setAutoRaise(true);
    m_toolBar->addWidget(m_exportButton);

    m_load = AddButton(QStringLiteral("LoadReport"), t.LoadReportHint, 9, &TVmStandardPreview::LoadClick);
    AddDivider(QStringLiteral("Separator4"));
    m_stop = AddButton(QStringLiteral("StopButton"), t.StopHint, 14, &TVmStandardPreview::StopClick);
    // With the TabFocus policy, a mouse click does not take focus away from the preview.
    m_exitButton = new QPushButton(t.CloseCaption, this);
    m_exitButton->setObjectName(QStringLiteral("ExitButton"));
    m_exitButton->setFlat(true);
    m_exitButton->setMinimumSize(40, 22);
    m_exitButton->setFocusPolicy(Qt::TabFocus);
    connect(m_exitButton, &QPushButton::clicked, this, &TVmStandardPreview::ExitClick);
    m_toolBar->addWidget(m_exitButton);
}

void TVmStandardPreview::BuildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    setStatusBar(m_statusBar);
    // Each row becomes the label at m_panels[i] in table order; only the run panel stretches to
    // fill the remaining width.
    const struct {
        const char* name;
        QString text;
        int width;
        Qt::Alignment alignment;
        int stretch;
    } panels[] = {
        {"ProgressPanel", Texts().ProgressStart, 40, Qt::AlignRight | Qt::AlignVCenter, 0},
        {"PagePanel", Texts().Page, 50, Qt::AlignLeft | Qt::AlignVCenter, 0},
        {"RunPanel", QString(), 50, Qt::AlignLeft | Qt::AlignVCenter, 1},
    };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(panels[i].text, m_statusBar);
        label->setObjectName(QString::fromLatin1(panels[i].name));
        label->setAlignment(panels[i].alignment);
        label->setMinimumWidth(panels[i].width);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_statusBar->addWidget(label, panels[i].stretch);
        m_panels[i] = label;
    }
}

QString TVmStandardPreview::PanelText(Panel panel) const
{
    return m_panels[panel]->text();
}

// ----- state ---------------------------------------------------------------------------------

void TVmStandardPreview::UpdatePageIndicator()
{
    // Does nothing without a device. Otherwise it shows "Page n of total" and keeps the page box
    // in range; max(1, total) keeps the range valid while the total is still 0.
    if (!m_device)
        return;
    const int total = m_device->PageTotal();
    const int page = m_preview->PageNumber();
    m_panels[PagePanel]->setText(Texts().Page + QLatin1Char(' ') + QString::number(page) + QLatin1Char(' ') +
                                 Texts().Of + QLatin1Char(' ') + QString::number(total));
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setRange(1, std::max(1, total));
    m_pageBox->setValue(page);
}

void TVmStandardPreview::EnablePrinting()
{
    // A loaded file cannot be run again, so it has no print setup.
    m_printSetup->setEnabled(m_device && !m_device->LoadedFromFile());
    m_print->setEnabled(m_device != nullptr);
}

void TVmStandardPreview::SyncRunState()
{
    // A run's start is detected as a change from not preparing to preparing, and only that change
    // resets the progress and the ready flag.
    const bool preparing = m_device && m_device->State() == vpsPreparing;
    if (preparing && !m_preparing) {
        // A new run: its progress counts from the start, and its pages are not complete.
        m_lastProgress = 0;
        m_ready = false;
        m_panels[RunPanel]->setText(Texts().RunPreparing);
    }
    m_preparing = preparing;
    const bool usable = m_device && m_ready;
    m_save->setEnabled(usable);
    m_load->setEnabled(usable);
    // The device is dereferenced only when `usable` holds, which already requires a non-null
    // device; the same short-circuit guards the stop button's line.
    m_exportButton->setEnabled(usable && !m_device->LoadedFromFile());
    // The stop button is shown only during a run and is disabled once the device reports the run
    // as cancelled.
    m_stop->setVisible(preparing);
    m_stop->setEnabled(preparing && !m_device->Cancelled());
    // Without a device nothing can be printed, whatever EnablePrinting set earlier.
    if (!m_device) {
        m_printSetup->setEnabled(false);
        m_print->setEnabled(false);
    }
}

void TVmStandardPreview::VmPreviewPageAvailable(QObject*, int)
{
    UpdatePageIndicator();
    // A completed device makes printing available and the pages ready to save, load over or
    // export.
    if (m_device && m_device->State() == vpsComplete) {
        EnablePrinting();
        m_ready = true;
    }
    SyncRunState();
}

void TVmStandardPreview::VmPreviewProgressUpdate(QObject*, int progress)
{
    SyncRunState();
    // A drop in progress means a new run. Otherwise the panel changes only in steps of at least 5
    // points: after 10, a report of 13 is skipped and 15 is shown. At 0 and 100 the panel is
    // cleared.
    if (progress < m_lastProgress)
        m_lastProgress = 0;  // a new run has started
    if (progress >= m_lastProgress + 5) {
        m_panels[ProgressPanel]->setText(Texts().Percent.arg(progress));
        m_lastProgress = progress;
    }
    if (progress == 0 || progress == 100)
        m_panels[ProgressPanel]->clear();
}

void TVmStandardPreview::VmPreviewRunEnded(QObject*, TVmRunOutcome outcome)
{
    const VmPreviewTexts& t = Texts();
    switch (outcome) {
    case TVmRunOutcome::None:
        break;
    case TVmRunOutcome::Completed:
        m_panels[RunPanel]->setText(t.RunComplete);
        break;
    case TVmRunOutcome::Cancelled:
        m_panels[RunPanel]->setText(t.RunCancelled);
        break;
    case TVmRunOutcome::Failed:
        m_panels[RunPanel]->setText(t.RunFailed);
        break;
    }
    // Any real outcome ends the run: the pages become usable and the progress text goes. None
    // changes nothing except the refresh by SyncRunState.
    if (outcome != TVmRunOutcome::None) {
        m_ready = true;
        m_preparing = false;
        m_panels[ProgressPanel]->clear();
        UpdatePageIndicator();
        if (m_device && m_device->State() == vpsComplete)
            EnablePrinting();
    }
    SyncRunState();
    if (outcome == TVmRunOutcome::Failed) {
        // The device's own error text is preferred and the generic text is used only when it has
        // none.
        const QString reason = m_device && !m_device->RunError().isEmpty() ? m_device->RunError() : t.UnknownError;
        ShowError(t.RunFailedMessage.arg(reason));
    }
}

// ----- zoom and pages ------------------------------------------------------------------------

void TVmStandardPreview::ZoomToFitClick()
{
    // The pressed button paints before the page is laid out again.
    vp::ProcessPendingMessages();
    // Inside the exclusive group, checking this button unchecks the other two.
    m_zoomFit->setChecked(true);
    m_preview->FitPage();
}

void TVmStandardPreview::ZoomTo100Click()
{
    vp::ProcessPendingMessages();
    m_zoom100->setChecked(true);
    m_preview->SetZoom(100);
}

void TVmStandardPreview::ZoomToWidthClick()
{
    vp::ProcessPendingMessages();
    m_zoomToWidth->setChecked(true);
    m_preview->FitWidth();
}

void TVmStandardPreview::ZoomInClick()
{
    const int zoom = m_preview->Zoom();
    // The next zoom is a quarter larger, rounded, but always at least one more, and capped at
    // MaxZoom: 100 gives 125, while 3 gives max(4, lround(3.75)) = 4. At the cap nothing changes
    // and the pressed button stays pressed.
    const int next = std::min(TVmPreview::MaxZoom, std::max(zoom + 1, int(std::lround(zoom * kZoomStep))));
    if (next == zoom)
        return;
    m_preview->SetZoom(next);
    // A zoom set by hand matches none of the three fitted modes, so all three buttons are
    // released.
    for (QAction* action : m_zoomGroup->actions())
        action->setChecked(false);
}

void TVmStandardPreview::ZoomOutClick()
{
    const int zoom = m_preview->Zoom();
    // Mirrors ZoomInClick: 125 gives 100, 100 gives 80, and the result is always at least one less
    // and never below MinZoom.
    const int next = std::max(TVmPreview::MinZoom, std::min(zoom - 1, int(std::lround(zoom / kZoomStep))));
    if (next == zoom)
        return;
    m_preview->SetZoom(next);
    for (QAction* action : m_zoomGroup->actions())
        action->setChecked(false);
}

void TVmStandardPreview::FirstPageClick()
{
    // Page changes made here bypass the page box, so each navigation handler refreshes the
    // indicator itself.
    m_preview->SetPageNumber(1);
    UpdatePageIndicator();
}

void TVmStandardPreview::PrevPageClick()
{
    m_preview->SetPageNumber(m_preview->PageNumber() - 1);
    UpdatePageIndicator();
}

void TVmStandardPreview::NextPageClick()
{
    m_preview->SetPageNumber(m_preview->PageNumber() + 1);
    UpdatePageIndicator();
}

void TVmStandardPreview::LastPageClick()
{
    // Without a device only the indicator refresh runs, and that returns at once.
    if (m_device)
        m_preview->SetPageNumber(m_device->PageTotal());
    UpdatePageIndicator();
}

// ----- printing ------------------------------------------------------------------------------

void TVmStandardPreview::PrintSetupClick()
{
    if (!m_device)
        return;
    // Device errors are shown as a message rather than leaving the slot.
    try {
        m_device->ShowPrintSetup(m_toolBar->widgetForAction(m_printSetup));
    } catch (...) {
        ShowError(ErrorText(std::current_exception()));
    }
}

void TVmStandardPreview::PrintClick()
{
    if (!m_device)
        return;
    try {
        m_device->PrintStoredPages();
    } catch (...) {
        ShowError(ErrorText(std::current_exception()));
    }
}

void TVmStandardPreview::StopClick()
{
    // Cancellation is requested only during a run; SyncRunState then disables the stop button if
    // the device reports the run as cancelled.
    if (m_device && m_device->State() == vpsPreparing)
        m_device->RequestCancel();
    SyncRunState();
}

// ----- files ---------------------------------------------------------------------------------

void TVmStandardPreview::ShowError(const QString& text)
{
    vp::ShowMessage(this, vp::MessageKind::Error, windowTitle(), text);
}

bool TVmStandardPreview::ConfirmReplace(const QString& fileName)
{
    // A name that does not exist yet needs no question; otherwise the user must answer yes to
    // replace the file.
    if (!QFileInfo::exists(fileName))
        return true;
    return vp::AskYesNo(this, windowTitle(), Texts().ReplaceFile.arg(QDir::toNativeSeparators(fileName)));
}

void TVmStandardPreview::SaveClick()
{
    // The enabled check also covers a call from Ctrl+S.
    if (!m_device || !m_save->isEnabled())
        return;
    TVmExportFilterLibrary& library = ExportFilterLibrary();
    vp::FileDialogRequest request;
    request.Parent = this;
    request.Title = Texts().SaveTitle;
    request.Filter = library.DialogFilterText();
    request.DefaultSuffix = QStringLiteral("VMP");
    const vp::FileDialogAnswer answer = vp::GetSaveFileName(request);
    if (!answer.Accepted || answer.FileName.isEmpty() || !m_device)
        return;
    // Index 1 is the prepared-report file, k >= 2 registry entry k - 2; an index the dialog
    // should not have given saves the prepared report.
    const int index = answer.FilterIndex;
    // With one export entry, filter index 2 exports to entry 0, while index 1 or 3 saves the
    // prepared report.
    if (index >= 2 && index - 2 < library.Count())
        ExportTo(index - 2, answer.FileName);
    else
        SaveTo(answer.FileName);
}

void TVmStandardPreview::SaveTo(QString fileName)
{
    // The prepared report always carries the VMP extension, added in lower case when the name has
    // none.
    fileName = WithExtension(fileName, QStringLiteral("VMP"));
    if (!ConfirmReplace(fileName) || !m_device)
        return;
    try {
        m_device->SavePreparedReport(fileName);
    } catch (...) {
        // The message gives the path in native form together with the cause.
        ShowError(Texts().SaveFailed.arg(QDir::toNativeSeparators(fileName), ErrorText(std::current_exception())));
    }
}

void TVmStandardPreview::ExportTo(int entry, QString fileName)
{
    TVmExportFilterLibrary& library = ExportFilterLibrary();
    if (!m_device || entry < 0 || entry >= library.Count())
        return;
    // A loaded report cannot be run again through a filter, so the export is refused with a
    // notice.
    if (m_device->LoadedFromFile()) {
        vp::ShowMessage(this, vp::MessageKind::Information, windowTitle(), Texts().CannotExportLoaded);
        return;
    }
    fileName = WithExtension(fileName, library.Entry(entry).FilterExtension());
    if (!ConfirmReplace(fileName) || !m_device)
        return;
    try {
        // The report runs again through the filter, which is freed however the run ends.
        std::unique_ptr<TVmExportFilter> filter = library.Entry(entry).CreateFilter(fileName);
        m_device->RunExport(filter.get());
    } catch (...) {
        ShowError(Texts().ExportFailed.arg(QDir::toNativeSeparators(fileName), ErrorText(std::current_exception())));
    }
}

void TVmStandardPreview::FillExportMenu()
{
    m_exportMenu->clear();
    const TVmExportFilterLibrary& library = ExportFilterLibrary();
    if (library.Count() == 0) {
        // An empty library shows a single disabled item in the menu.
        m_exportMenu->addAction(Texts().NoExportFormats)->setEnabled(false);
        return;
    }
    for (int i = 0; i < library.Count(); ++i) {
        const TVmExportFilterLibraryEntry& entry = library.Entry(i);
        QAction* action = m_exportMenu->addAction(entry.FilterName() + QStringLiteral(" (*.") +
                                                  entry.FilterExtension() + QLatin1Char(')'));
        // Each item captures its entry index as it stood when the menu was built.
        connect(action, &QAction::triggered, this, [this, i] { ExportClick(i); });
    }
}

void TVmStandardPreview::ExportClick(int entry)
{
    const TVmExportFilterLibrary& library = ExportFilterLibrary();
    // The file dialog offers only the chosen format, and its extension is the default suffix.
    if (!m_device || !m_exportButton->isEnabled() || entry < 0 || entry >= library.Count())
        return;
    const TVmExportFilterLibraryEntry& chosen = library.Entry(entry);
    vp::FileDialogRequest request;
    request.Parent = this;
    request.Title = Texts().ExportTitle;
    request.Filter = chosen.FilterName() + QStringLiteral(" (*.") + chosen.FilterExtension() +
                     QStringLiteral(")|*.") + chosen.FilterExtension();
    request.DefaultSuffix = chosen.FilterExtension();
    const vp::FileDialogAnswer answer = vp::GetSaveFileName(request);
    if (answer.Accepted && !answer.FileName.isEmpty())
        ExportTo(entry, answer.FileName);
}

void TVmStandardPreview::LoadClick()
{
    if (!m_device || !m_load->isEnabled())
        return;
    vp::FileDialogRequest request;
    request.Parent = this;
    request.Title = Texts().LoadTitle;
    request.Filter = VmpFilter(true);
    const vp::FileDialogAnswer answer = vp::GetOpenFileName(request);
    if (!answer.Accepted || answer.FileName.isEmpty() || !m_device)
        return;
    const QString fileName = answer.FileName;
    if (!QFileInfo::exists(fileName)) {
        vp::ShowMessage(this, vp::MessageKind::Information, windowTitle(), Texts().FileDoesNotExist);
        return;
    }
    // Checked on a page list of its own first, so a file that cannot be read leaves the pages
    // on show as they were.
    try {
        TVmPageList probe;
        probe.OpenFile(fileName);
        // If a run has started by now, the load is abandoned without a message.
        if (m_device->State() == vpsPreparing)
            return;
        m_device->LoadPreparedReport(fileName);
    } catch (...) {
        ShowError(Texts().LoadFailed.arg(QDir::toNativeSeparators(fileName), ErrorText(std::current_exception())));
        return;
    }
    // Both the preview and its image return to page 1 of the loaded file.
    m_preview->SetPageNumber(1);
    m_preview->Image()->SetPageNumber(1);
    // The file's paper may differ from the report's.
    m_preview->RefitOnResize();
    UpdatePageIndicator();
    // A loaded file can be printed but has no print setup, as in EnablePrinting.
    m_printSetup->setEnabled(false);
    m_print->setEnabled(true);
    m_ready = true;
    SyncRunState();
}

// ----- window --------------------------------------------------------------------------------

void TVmStandardPreview::ExitClick()
{
    close();
}

void TVmStandardPreview::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        // The flag ensures the device is told only once, even when close is triggered again.
        m_closing = true;
        // The owning report handles this at once and may free the device.
        if (m_device)
            m_device->RequestPreviewClose(this);
    }
    QMainWindow::closeEvent(event);
}

void TVmStandardPreview::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The base class handles the resize first, then the page image is laid out for the new size.
    m_preview->LayOutImage();
}

bool TVmStandardPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses from any widget in this window are handled here, and a key HandleKey takes never
    // reaches the focused widget; wheel turns are handled only over the page viewport or image.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            return HandleKey(static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::Wheel) {
        if (watched == m_preview->viewport() || watched == m_preview->Image())
            return HandleWheel(static_cast<QWheelEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TVmStandardPreview::HandleKey(QKeyEvent* event)
{
    // The keypad flag is masked out, so number pad keys behave like the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl counts only alone: Shift+Ctrl+Page Down is a plain Page Down.
    const bool ctrl = modifiers == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_PageUp:
        ctrl ? FirstPageClick() : PrevPageClick();
        return true;
    case Qt::Key_PageDown:
        ctrl ? LastPageClick() : NextPageClick();
        return true;
    case Qt::Key_End:
        LastPageClick();
        return true;
    case Qt::Key_Home:
        FirstPageClick();
        return true;
    default:
        break;
    }
    // Plus is typed with Shift on many keyboards.
    const bool ctrlOrShiftCtrl = (modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier;
    if (!ctrlOrShiftCtrl)
        return false;
    switch (event->key()) {
    case Qt::Key_Plus:
    // The Equal key counts as plus as well, so zooming in also works without Shift.
    case Qt::Key_Equal:
        ZoomInClick();
        return true;
    case Qt::Key_Minus:
        ZoomOutClick();
        return true;
    case Qt::Key_P:
        // P and S act only with Ctrl alone; with Shift+Ctrl they return false and the key goes on
        // to its widget.
        if (ctrl && m_print->isEnabled())
            PrintClick();
        return ctrl;
    case Qt::Key_S:
        if (ctrl && m_save->isEnabled())
            SaveClick();
        return ctrl;
    default:
        return false;
    }
}

bool TVmStandardPreview::HandleWheel(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return false;
    // With Ctrl alone, small wheel steps add up until each full notch zooms once, and the
    // remainder is kept. Three touchpad steps of 40 give one zoom in.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        m_wheelRest += delta;
        for (; m_wheelRest >= kWheelStep; m_wheelRest -= kWheelStep)
            ZoomInClick();
        for (; m_wheelRest <= -kWheelStep; m_wheelRest += kWheelStep)
            ZoomOutClick();
        return true;
    }
    // At the end of a page the wheel goes on to the next one, at its start to the previous.
    QScrollBar* bar = m_preview->verticalScrollBar();
    const int page = m_preview->PageNumber();
    const bool down = delta < 0;
    const bool atEnd = down ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
    const bool another = m_device && (down ? page < m_device->PageTotal() : page > 1);
    // Away from the scroll bar's end, or with no page beyond, the count is reset and the wheel
    // scrolls the page normally.
    if (!atEnd || !another) {
        m_wheelRest = 0;
        return false;
    }
    m_wheelRest += delta;
    // Only a full notch at the end turns the page; smaller turns are held in the count and kept
    // from scrolling.
    if (std::abs(m_wheelRest) < kWheelStep)
        return true;
    m_wheelRest = 0;
    if (down) {
        NextPageClick();
    } else {
        PrevPageClick();
        // Going back opens the previous page at its bottom, so reading continues upward without a
        // jump.
        bar->setValue(bar->maximum());
    }
    return true;
}
