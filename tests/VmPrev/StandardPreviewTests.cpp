/*
 * Tests TVmStandardPreview, the window that shows a device's pages. It covers the toolbar, paging
 * and zoom by buttons, keys and wheel, the progress, page and run panels, and saving, exporting
 * and loading. It also covers the close notice sent to the report's owner and the window outliving
 * its device. DialogScript swaps in all four dialog hooks for its lifetime, so no real dialog
 * blocks a test. Deliver is called after device changes so that queued notices reach the window
 * before its state is checked. SaveTest rebuilds the export filter library for each test and
 * records every export request the device receives.
 */
#include "library/VmPrev/VmPrev.h"

#include "tests/VmPreview/WidgetFixture.h"
#include "platform/core/Errors.h"
#include "platform/core/Messages.h"
#include "platform/widgets/Dialogs.h"
#include "library/Vm3Const/Vm3Const.h"
#include "library/VmExport/VmExport.h"
#include "library/VmPreview/VmPreview.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {

using vmtest::Deliver;
using vmtest::DeviceWithPages;

// Answers the window's dialogs: file names from a queue, every message and question recorded.
struct DialogScript {
    // Answers queued by Answer, taken front first; once it is empty, a default-constructed answer
    // is returned.
    std::vector<vp::FileDialogAnswer> files;
    // Every file dialog request, save or open, is recorded in order so tests can check titles and
    // filters.
    std::vector<vp::FileDialogRequest> fileRequests;
    std::vector<QString> messages;
    std::vector<QString> questions;
    // The answer given to every replace question; tests set it to false to decline overwriting.
    bool replace = true;

    DialogScript()
    {
        // The same lambda serves the save and the open dialog, so answers are consumed in call
        // order across both.
        const auto answerFile = [this](const vp::FileDialogRequest& request) {
            fileRequests.push_back(request);
            if (files.empty())
                return vp::FileDialogAnswer{};
            vp::FileDialogAnswer answer = files.front();
            files.erase(files.begin());
            return answer;
        };
        vp::SaveFileDialogHook() = answerFile;
        vp::OpenFileDialogHook() = answerFile;
        vp::MessageBoxHook() = [this](vp::MessageKind, const QString&, const QString& text) { messages.push_back(text); };
        vp::QuestionBoxHook() = [this](const QString&, const QString& text) {
            questions.push_back(text);
            return replace;
        };
    }
    // Clears every hook so later tests, or a following DialogScript, start with real dialogs.
    ~DialogScript()
    {
        vp::SaveFileDialogHook() = nullptr;
        vp::OpenFileDialogHook() = nullptr;
        vp::MessageBoxHook() = nullptr;
        vp::QuestionBoxHook() = nullptr;
    }
    // Queues an accepted answer; filter index 1 is the first entry of whatever filter string the
    // window offers.
    void Answer(const QString& fileName, int filterIndex = 1) { files.push_back({true, fileName, filterIndex}); }
};

// The report's side of closing: records the notice the window sends when it closes.
class Owner : public QObject {
public:
    // Counts close notices; it must reach exactly one per window closed.
    int closed = 0;
    // Frees the device on the notice, as a report does with the device of its preview.
    std::unique_ptr<TVmPrinter> device;

protected:
    // Freeing the device inside the notice checks that the window copes with its device vanishing
    // while it is closing. The event is accepted so it goes no further.
    bool event(QEvent* e) override
    {
        if (int(e->type()) == vp::VM_PREVIEW_CLOSED) {
            ++closed;
            device.reset();
            return true;
        }
        return QObject::event(e);
    }
};

// A filter class the tests register: counts the instances alive.
int g_liveProbes = 0;
// Registered only in FailedExportIsShownAndItsFilterFreed. The counter returning to 0 after each
// export shows that the window destroys the filter it made, whether the export succeeded or threw.
class ProbeFilter : public TVmExportFilter {
public:
    explicit ProbeFilter(const QString& fileName) : TVmExportFilter(fileName) { ++g_liveProbes; }
    ~ProbeFilter() override { --g_liveProbes; }
    QString FilterName() const override { return QStringLiteral("Probe"); }
    QString FilterExtension() const override { return QStringLiteral("PRB"); }
};

// The windows are created without a parent and shown at once, as a user would see them.
class StandardPreviewTest : public vmtest::WidgetTest {
protected:
    // Windows free themselves when closed; the tests own the ones they do not close.
    static TVmStandardPreview* Open(TVmPrinter* device)
    {
        auto* window = new TVmStandardPreview(nullptr, device);
        window->show();
        return window;
    }
    static QAction* Action(TVmStandardPreview* w, const char* name)
    {
        return w->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Runs pending deleteLater calls, so a window that frees itself on close is gone before the
    // test checks its QPointer.
    static void DeleteLater()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The Part's controls, in order, with their hints; the window's own ones sit among them.
TEST_F(StandardPreviewTest, ToolBarHoldsTheButtonsInOrderWithTheirHints)
{
    auto device = DeviceWithPages(2);
    std::unique_ptr<TVmStandardPreview> window(Open(device.get()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Print Preview"));
    // "ToolButton2" is the next-page button; each name must be both an action and a tool button of
    // that name.
    const std::pair<const char*, const char*> buttons[] = {
        {"ZoomFit", "Zoom to fit"},       {"Zoom100", "100%"},          {"ZoomToWidth", "Zoom to width"},
        {"FirstPage", "First page"},      {"PreviousPage", "Previous page"}, {"ToolButton2", "Next page"},
        {"LastPage", "Last page"},        {"PrintSetup", "Printer setup"},   {"Print", "Print"},
        {"SaveReport", "Save Report"},    {"LoadReport", "Load Report"},
    };
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> actions = bar->actions();
    qsizetype last = -1;
    for (const auto& [name, hint] : buttons) {
        QAction* action = Action(window.get(), name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->toolTip(), QString::fromLatin1(hint)) << name;
        EXPECT_NE(window->findChild<QToolButton*>(QString::fromLatin1(name)), nullptr) << name;
        // An action must sit after the previous one in the bar; a missing one gives -1 and fails
        // the check.
        const qsizetype at = actions.indexOf(action);
        EXPECT_GT(at, last) << name;
        last = at;
    }
    auto* exit = window->findChild<QPushButton*>(QStringLiteral("ExitButton"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("&Close"));
    EXPECT_NE(window->findChild<TVmPreview*>(QStringLiteral("VmPreview")), nullptr);
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("StatusBar")), nullptr);
    // A fresh window starts maximized and zoomed to the page width.
    EXPECT_TRUE(Action(window.get(), "ZoomToWidth")->isChecked());
    EXPECT_EQ(window->Preview()->ZoomMode(), zmFitWidth);
    EXPECT_TRUE(window->isMaximized());

    // Pressing one zoom button releases the others.
    Action(window.get(), "ZoomFit")->trigger();
    EXPECT_TRUE(Action(window.get(), "ZoomFit")->isChecked());
    EXPECT_FALSE(Action(window.get(), "ZoomToWidth")->isChecked());
    EXPECT_EQ(window->Preview()->ZoomMode(), zmFitPage);
    Action(window.get(), "Zoom100")->trigger();
    EXPECT_EQ(window->Preview()->Zoom(), 100);
    EXPECT_FALSE(Action(window.get(), "ZoomFit")->isChecked());
}

TEST_F(StandardPreviewTest, TitleOfTheDeviceBecomesTheCaption)
{
    auto device = DeviceWithPages(1);
    device->SetTitle(QStringLiteral("Customers"));
    std::unique_ptr<TVmStandardPreview> window(Open(device.get()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Customers"));
}

// The panel changes only at values at least 5 above the last one shown; 0 and 100 clear it,
// and a run that starts again counts from nothing.
TEST_F(StandardPreviewTest, ProgressPanelFollowsInStepsOfFive)
{
    TVmPrinter device;
    device.OpenDocument();
    device.NewPage();
    std::unique_ptr<TVmStandardPreview> window(Open(&device));
    // Before any progress, the panel shows "0%".
    EXPECT_EQ(window->PanelText(TVmStandardPreview::ProgressPanel), QStringLiteral("0%"));
    // Tracing the steps: 3 stays "0%" because it is less than 5 above 0; 5 shows; 9 stays "5%"; 10
    // and 15 show; 100 clears the panel. Then 0 clears it and starts a new run, 4 stays empty, and
    // 5 shows again because the count restarted.
    const std::pair<int, const char*> steps[] = {
        {3, "0%"}, {5, "5%"}, {9, "5%"}, {10, "10%"}, {15, "15%"}, {100, ""},
        // A new run: its 5 shows although 100 was the last value.
        {0, ""}, {4, ""}, {5, "5%"},
    };
    for (const auto& [progress, text] : steps) {
        device.SetProgress(progress);
        Deliver();
        EXPECT_EQ(window->PanelText(TVmStandardPreview::ProgressPanel), QString::fromLatin1(text)) << progress;
    }
    device.CloseDocument();
}

TEST_F(StandardPreviewTest, KeysPageAsTheButtonsDo)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    // Each case starts from page 2 of 7, so "next" is 3 and "previous" is 1. Shift with Ctrl acts
    // as a plain PgDn, while the keypad modifier does not stop Ctrl+PgDn from going to the last
    // page.
    const Case cases[] = {
        {"Ctrl+PgDn: last", Qt::Key_PageDown, Qt::ControlModifier, 7},
        {"Shift+Ctrl+PgDn is no Ctrl: next", Qt::Key_PageDown, Qt::ShiftModifier | Qt::ControlModifier, 3},
        {"PgDn: next", Qt::Key_PageDown, Qt::NoModifier, 3},
        {"PgUp: previous", Qt::Key_PageUp, Qt::NoModifier, 1},
        {"Ctrl+PgUp: first", Qt::Key_PageUp, Qt::ControlModifier, 1},
        {"End: last", Qt::Key_End, Qt::NoModifier, 7},
        {"Ctrl+End: last", Qt::Key_End, Qt::ControlModifier, 7},
        {"Home: first", Qt::Key_Home, Qt::NoModifier, 1},
        {"Keypad PgDn with Ctrl: last", Qt::Key_PageDown, Qt::ControlModifier | Qt::KeypadModifier, 7},
    };
    auto device = DeviceWithPages(7);
    std::unique_ptr<TVmStandardPreview> window(Open(device.get()));
    for (const Case& c : cases) {
        window->Preview()->SetPageNumber(2);
        // The key goes to the focused control; the window sees it first.
        QTest::keyClick(window->Preview()->viewport(), c.key, c.modifiers);
        EXPECT_EQ(window->Preview()->PageNumber(), c.page) << c.name;
        EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page %1 of 7").arg(c.page))
            << c.name;
    }
}

TEST_F(StandardPreviewTest, PageButtonsAndPageBoxMoveAndUpdateTheIndicator)
{
    auto device = DeviceWithPages(12);
    std::unique_ptr<TVmStandardPreview> window(Open(device.get()));
    EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page 1 of 12"));
    // Next page on page 12 and previous page on page 1 leave the page unchanged.
    const std::pair<const char*, int> clicks[] = {{"ToolButton2", 2}, {"ToolButton2", 3}, {"LastPage", 12},
                                                  {"ToolButton2", 12}, {"PreviousPage", 11}, {"FirstPage", 1},
                                                  {"PreviousPage", 1}};
    for (const auto& [name, page] : clicks) {
        Action(window.get(), name)->trigger();
        EXPECT_EQ(window->Preview()->PageNumber(), page) << name;
        EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page %1 of 12").arg(page));
    }
    auto* box = window->findChild<QSpinBox*>(QStringLiteral("PageBox"));
    ASSERT_NE(box, nullptr);
    // The page box's maximum follows the device's page total, and setting its value moves the
    // preview.
    EXPECT_EQ(box->maximum(), 12);
    box->setValue(9);
    EXPECT_EQ(window->Preview()->PageNumber(), 9);
    EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page 9 of 12"));
}

TEST_F(StandardPreviewTest, ZoomKeysAndWheelStayWithinTwoToTwoThousand)
{
    auto device = DeviceWithPages(3);
    std::unique_ptr<TVmStandardPreview> window(Open(device.get()));
    TVmPreview* preview = window->Preview();
    preview->SetZoom(100);
    // One Ctrl+Plus takes 100 to 125, and Ctrl+Minus takes it back to 100.
    QTest::keyClick(preview->viewport(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(preview->Zoom(), 125);
    QTest::keyClick(preview->viewport(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(preview->Zoom(), 100);
    // Builds a vertical wheel event at a point inside the viewport; 120 is one notch up, -120 one
    // notch down.
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(50, 50), preview->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(preview->viewport(), &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(preview->Zoom(), 125);
    // One notch up from 1900 stops at the 2000 ceiling, and a further notch stays there. Three
    // notches down from 3 stop at the floor of 2.
    preview->SetZoom(1900);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(preview->Zoom(), 2000);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(preview->Zoom(), 2000);
    preview->SetZoom(3);
    for (int i = 0; i < 3; ++i)
        wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(preview->Zoom(), 2);

    // Without Ctrl the wheel scrolls, and at the page's end goes on to the next page.
    preview->SetZoom(100);
    QScrollBar* bar = preview->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(preview->PageNumber(), 1);
    EXPECT_GT(bar->value(), 0);
    // At the bottom of page 1, a notch down moves to the top of page 2. A notch up at the top
    // moves back to the bottom of page 1.
    bar->setValue(bar->maximum());
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(preview->PageNumber(), 2);
    EXPECT_EQ(bar->value(), 0);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(preview->PageNumber(), 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page 1 of 3"));
}

// Saving, exporting and loading wait for complete pages; the stop button shows while the
// report runs.
TEST_F(StandardPreviewTest, FilesWaitUntilThePagesAreComplete)
{
    TVmPrinter device;
    device.OpenDocument();
    device.NewPage();
    vmtest::DrawMarkedPage(device, 1);
    std::unique_ptr<TVmStandardPreview> window(Open(&device));
    // While the document is still open, the file and print actions and the export button stay
    // disabled, and the stop button shows.
    const char* waiting[] = {"SaveReport", "LoadReport", "PrintSetup", "Print"};
    for (const char* name : waiting)
        EXPECT_FALSE(Action(window.get(), name)->isEnabled()) << name;
    EXPECT_FALSE(window->findChild<QToolButton*>(QStringLiteral("ExportReport"))->isEnabled());
    EXPECT_TRUE(Action(window.get(), "StopButton")->isVisible());
    EXPECT_EQ(window->PanelText(TVmStandardPreview::RunPanel), QStringLiteral("Preparing"));

    // Clicking the disabled buttons' handlers does nothing either.
    DialogScript dialogs;
    // The handlers are called directly, bypassing the disabled actions, and still open no dialog.
    window->SaveClick();
    window->LoadClick();
    EXPECT_TRUE(dialogs.fileRequests.empty());

    // A new page updates the page panel at once, but saving waits until the document closes.
    device.NewPage();
    Deliver();
    EXPECT_FALSE(Action(window.get(), "SaveReport")->isEnabled());
    EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page 1 of 2"));
    device.CloseDocument();
    Deliver();
    for (const char* name : waiting)
        EXPECT_TRUE(Action(window.get(), name)->isEnabled()) << name;
    EXPECT_FALSE(Action(window.get(), "StopButton")->isVisible());

    // The device prepares again: back to waiting.
    device.DiscardPages();
    device.OpenDocument();
    device.NewPage();
    device.SetProgress(1);
    Deliver();
    EXPECT_FALSE(Action(window.get(), "SaveReport")->isEnabled());
    EXPECT_TRUE(Action(window.get(), "StopButton")->isVisible());
    // Stop only asks the device to cancel. The buttons come back once the run's end, here
    // Cancelled, has been delivered.
    Action(window.get(), "StopButton")->trigger();
    EXPECT_TRUE(device.Cancelled());
    device.AbandonDocument();
    device.SetRunEnded(TVmRunOutcome::Cancelled);
    Deliver();
    EXPECT_TRUE(Action(window.get(), "SaveReport")->isEnabled());
}

TEST_F(StandardPreviewTest, RunEndShowsInTheStatusBar)
{
    struct Case {
        TVmRunOutcome outcome;
        const char* text;
        bool message;
    };
    // Only a failed run shows a message box, and it carries the run's error text.
    const Case cases[] = {{TVmRunOutcome::Completed, "Complete", false},
                          {TVmRunOutcome::Cancelled, "Cancelled", false},
                          {TVmRunOutcome::Failed, "Failed", true}};
    for (const Case& c : cases) {
        DialogScript dialogs;
        TVmPrinter device;
        device.OpenDocument();
        device.NewPage();
        device.NewPage();
        std::unique_ptr<TVmStandardPreview> window(Open(&device));
        // The run ends without CloseDocument, yet the two pages already made must stay viewable.
        device.AbandonDocument();
        device.SetRunEnded(c.outcome, QStringLiteral("Table CUSTOMER is missing"));
        Deliver();
        EXPECT_EQ(window->PanelText(TVmStandardPreview::RunPanel), QString::fromLatin1(c.text));
        // The pages made so far stay on show.
        EXPECT_TRUE(window->Preview()->Image()->HasPage()) << c.text;
        EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page 1 of 2")) << c.text;
        ASSERT_EQ(dialogs.messages.size(), c.message ? 1u : 0u) << c.text;
        if (c.message) {
            EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("Table CUSTOMER is missing")));
        }
    }
}

class SaveTest : public StandardPreviewTest {
protected:
    // The library is reset and refilled with three filters, so the save dialog offers the report
    // file plus three exports: 1 report, 2 text, 3 CSV, 4 HTML.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ExportFilterLibrary() = TVmExportFilterLibrary();
        ExportFilterLibrary().AddFilter(VmExportFilterClass<TVmAsciiExportFilter>);
        ExportFilterLibrary().AddFilter(VmExportFilterClass<TVmCommaSeparatedFilter>);
        ExportFilterLibrary().AddFilter(VmExportFilterClass<TVmHTMLDocumentFilter>);
        device = DeviceWithPages(3);
        // Records each export's filter type and target file instead of writing it. It throws
        // EFileError when failExport is set, so failure handling can be tested.
        device->OnExportRequest = [this](TVmExportFilter* filter) {
            exported.push_back({typeid(*filter).name(), filter->TargetFile()});
            if (failExport)
                throw vp::EFileError(QStringLiteral("disk full"));
        };
        window.reset(Open(device.get()));
    }
    void TearDown() override
    {
        // The window goes before the library is reset, so it is destroyed while the filters it was
        // built with still exist.
        window.reset();
        ExportFilterLibrary() = TVmExportFilterLibrary();
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    std::unique_ptr<TVmPrinter> device;
    std::unique_ptr<TVmStandardPreview> window;
    std::vector<std::pair<std::string, QString>> exported;
    bool failExport = false;
};

TEST_F(SaveTest, DialogOffersTheReportFileAndEveryFilter)
{
    DialogScript dialogs;
    dialogs.Answer(Path("out"), 3);
    Action(window.get(), "SaveReport")->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const vp::FileDialogRequest& request = dialogs.fileRequests[0];
    EXPECT_EQ(request.Title, QStringLiteral("Save report"));
    EXPECT_EQ(request.DefaultSuffix, QStringLiteral("VMP"));
    EXPECT_EQ(request.Filter, ExportFilterLibrary().DialogFilterText());
    EXPECT_EQ(vp::ToNameFilters(request.Filter).size(), 4);
    // Entry 3 is the CSV filter; a name without an extension takes the chosen format's.
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].first, typeid(TVmCommaSeparatedFilter).name());
    EXPECT_EQ(exported[0].second, Path("out.csv"));
}

TEST_F(SaveTest, IndexChoosesBetweenReportFileAndExport)
{
    struct Case {
        const char* name;
        int index;
        const char* file;
        const char* written;
        const char* filter;  // none: the prepared report was saved
    };
    // Index 1 saves the prepared report, adding ".vmp" to a bare name. Indexes 2 and 4 export
    // through the text and HTML filters, and a name that already has an extension keeps it. Index
    // 9, beyond the four entries, and index 0 both fall back to saving the report file.
    const Case cases[] = {
        {"report file", 1, "a", "a.vmp", nullptr},
        {"text", 2, "b", "b.txt", typeid(TVmAsciiExportFilter).name()},
        {"html, own extension kept", 4, "c.html", "c.html", typeid(TVmHTMLDocumentFilter).name()},
        {"index beyond the entries", 9, "d", "d.vmp", nullptr},
        {"index 0", 0, "e.VMP", "e.VMP", nullptr},
    };
    for (const Case& c : cases) {
        DialogScript dialogs;
        exported.clear();
        dialogs.Answer(Path(c.file), c.index);
        window->SaveClick();
        if (c.filter) {
            ASSERT_EQ(exported.size(), 1u) << c.name;
            EXPECT_EQ(exported[0].first, c.filter) << c.name;
            EXPECT_EQ(exported[0].second, Path(c.written)) << c.name;
        } else {
            EXPECT_TRUE(exported.empty()) << c.name;
            EXPECT_TRUE(QFile::exists(Path(c.written))) << c.name;
        }
        EXPECT_TRUE(dialogs.messages.empty()) << c.name;
    }
    // A saved report loads back with its pages.
    TVmPrinter loaded;
    // The first case wrote a.vmp, and it reads back with all 3 pages.
    loaded.LoadPreparedReport(Path("a.vmp"));
    EXPECT_EQ(loaded.PageTotal(), 3);
}

TEST_F(SaveTest, ReplacingAFileAsksFirst)
{
    // Both files exist, so saving as "old" with index 1 (report) or index 3 (CSV) triggers the
    // replace question.
    for (const char* name : {"old.vmp", "old.csv"}) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    {
        DialogScript dialogs;
        // Declining both questions means neither the save nor the export happens, and old.vmp
        // keeps its contents.
        dialogs.replace = false;
        dialogs.Answer(Path("old"), 1);
        dialogs.Answer(Path("old"), 3);
        window->SaveClick();
        window->SaveClick();
        EXPECT_EQ(dialogs.questions.size(), 2u);
        EXPECT_TRUE(exported.empty());
        QFile file(Path("old.vmp"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("keep me"));
    }
    {
        DialogScript dialogs;
        dialogs.Answer(Path("old"), 1);
        dialogs.Answer(Path("old"), 3);
        // Agreeing replaces old.vmp with a real report and exports old.csv. "new.csv" does not
        // exist, so only two questions are asked for three saves.
        dialogs.Answer(Path("new"), 3);
        window->SaveClick();
        window->SaveClick();
        window->SaveClick();
        EXPECT_EQ(dialogs.questions.size(), 2u);
        EXPECT_EQ(exported.size(), 2u);
        EXPECT_GT(QFile(Path("old.vmp")).size(), 100);
    }
}

// The filter made for an export goes however the export ends, and a failure is shown.
TEST_F(SaveTest, FailedExportIsShownAndItsFilterFreed)
{
    // The probe is the fifth entry after the report file and the three library filters.
    ExportFilterLibrary().AddFilter(VmExportFilterClass<ProbeFilter>);
    DialogScript dialogs;
    for (bool fail : {false, true}) {
        failExport = fail;
        dialogs.Answer(Path(fail ? "bad" : "good"), 5);
        window->SaveClick();
        EXPECT_EQ(g_liveProbes, 0) << fail;
    }
    EXPECT_EQ(exported.size(), 2u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("disk full")));
    // The message carries both the error text and the target file, named with the probe's
    // lowercase extension.
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("bad.prb")));
}

TEST_F(SaveTest, SaveFailureIsShown)
{
    DialogScript dialogs;
    // The folder does not exist, so writing fails, and the message names the file.
    dialogs.Answer(Path("no-such-folder/out.vmp"), 1);
    window->SaveClick();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("out.vmp")));
}

TEST_F(SaveTest, ExportMenuListsEveryFilter)
{
    auto* button = window->findChild<QToolButton*>(QStringLiteral("ExportReport"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QMenu* menu = button->menu();
    // The menu is filled only when it is about to show, with one entry per library filter; entry 1
    // is CSV.
    Q_EMIT menu->aboutToShow();  // the menu fills itself as it opens
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Comma Separated (*.CSV)"));
    DialogScript dialogs;
    dialogs.Answer(Path("table"));
    menu->actions()[1]->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    // An export from the menu offers just its own filter, so the default index 1 picks it.
    EXPECT_EQ(dialogs.fileRequests[0].Filter, QStringLiteral("Comma Separated (*.CSV)|*.CSV"));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].second, Path("table.csv"));
}

TEST_F(SaveTest, LoadShowsTheFileOrKeepsThePagesOnFailure)
{
    // A file of five pages made elsewhere.
    {
        auto other = DeviceWithPages(5);
        other->SavePreparedReport(Path("five.vmp"));
    }
    {
        QFile damaged(Path("damaged.vmp"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(300, 'x'));
    }
    window->Preview()->SetPageNumber(2);
    struct Case {
        const char* name;
        const char* file;
        const char* message;
    };
    // A missing file and a file of junk bytes each show one message. They leave the device's 3
    // pages, the current page 2 and the shown image untouched.
    const Case failures[] = {{"missing", "none.vmp", "File does not exist"},
                             {"damaged", "damaged.vmp", "damaged.vmp could not be loaded"}};
    for (const Case& c : failures) {
        DialogScript dialogs;
        dialogs.Answer(Path(c.file));
        Action(window.get(), "LoadReport")->trigger();
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
        EXPECT_TRUE(dialogs.messages[0].contains(QString::fromLatin1(c.message))) << dialogs.messages[0].toStdString();
        EXPECT_EQ(device->PageTotal(), 3) << c.name;
        EXPECT_EQ(window->Preview()->PageNumber(), 2) << c.name;
        EXPECT_TRUE(window->Preview()->Image()->HasPage()) << c.name;
        EXPECT_FALSE(device->LoadedFromFile()) << c.name;
    }
    DialogScript dialogs;
    dialogs.Answer(Path("five.vmp"));
    Action(window.get(), "LoadReport")->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].Title, QStringLiteral("Load report"));
    EXPECT_EQ(dialogs.fileRequests[0].Filter, QStringLiteral("Vellum file (*.VMP)|*.VMP"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(device->LoadedFromFile());
    EXPECT_EQ(window->Preview()->PageNumber(), 1);
    EXPECT_TRUE(window->Preview()->Image()->HasPage());
    EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page 1 of 5"));
    // For a report loaded from a file, Print is enabled but printer setup stays disabled, even
    // after pending notices are delivered.
    EXPECT_FALSE(Action(window.get(), "PrintSetup")->isEnabled());
    EXPECT_TRUE(Action(window.get(), "Print")->isEnabled());
    Deliver();
    EXPECT_FALSE(Action(window.get(), "PrintSetup")->isEnabled());
    // A loaded report cannot run again through an export filter; saving it still works.
    EXPECT_FALSE(window->findChild<QToolButton*>(QStringLiteral("ExportReport"))->isEnabled());
    // The save answered with index 3 makes no export and leaves one message; the one with index 1
    // writes copy.vmp.
    dialogs.Answer(Path("copy"), 3);
    dialogs.Answer(Path("copy"), 1);
    window->SaveClick();
    window->SaveClick();
    EXPECT_TRUE(exported.empty());
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(QFile::exists(Path("copy.vmp")));
}

TEST_F(StandardPreviewTest, ClosingTellsTheReportAndFreesTheWindow)
{
    auto device = DeviceWithPages(2);
    Owner owner;
    device->SetOwnerControl(&owner);
    int closed = 0;
    device->OnPreviewClosed = [&](TVmPrinter*) { ++closed; };
    // Each way of closing must send exactly one notice to the owner and call OnPreviewClosed once.
    // It must also free the window and detach it from the device.
    const std::pair<const char*, std::function<void(TVmStandardPreview*)>> ways[] = {
        {"Close button", [](TVmStandardPreview* w) { w->findChild<QPushButton*>(QStringLiteral("ExitButton"))->click(); }},
        {"Escape", [](TVmStandardPreview* w) { QTest::keyClick(w->Preview()->viewport(), Qt::Key_Escape); }},
        {"window closed", [](TVmStandardPreview* w) { w->close(); }},
    };
    int expected = 0;
    for (const auto& [name, close] : ways) {
        QPointer<TVmStandardPreview> window = Open(device.get());
        // While open, the window's preview widget is the device's progress client; after closing,
        // that link is cleared.
        EXPECT_EQ(device->ProgressClient(), window->Preview()) << name;
        close(window);
        DeleteLater();
        ++expected;
        EXPECT_EQ(owner.closed, expected) << name;
        EXPECT_TRUE(window.isNull()) << name;
        EXPECT_EQ(device->ProgressClient(), nullptr) << name;
        EXPECT_FALSE(device->PreviewOpen()) << name;
        EXPECT_EQ(closed, expected) << name;
    }
}

TEST_F(StandardPreviewTest, ReportMayFreeTheDeviceWhenTheWindowCloses)
{
    Owner owner;
    owner.device = DeviceWithPages(2);
    owner.device->SetOwnerControl(&owner);
    QPointer<TVmPrinter> device = owner.device.get();
    // The owner frees the device while handling the close notice, and the window must still finish
    // closing and free itself.
    QPointer<TVmStandardPreview> window = Open(device);
    QTest::keyClick(window->Preview()->viewport(), Qt::Key_Escape);
    DeleteLater();
    EXPECT_EQ(owner.closed, 1);
    EXPECT_TRUE(device.isNull());
    EXPECT_TRUE(window.isNull());
}

TEST_F(StandardPreviewTest, WindowOutlivesItsDevice)
{
    DialogScript dialogs;
    auto device = DeviceWithPages(3);
    QPointer<TVmStandardPreview> window = Open(device.get());
    // The device is freed while the window stays open; painting, keys, every action and each
    // handler must then run without opening any dialog.
    device.reset();
    window->grab();
    QTest::keyClick(window->Preview()->viewport(), Qt::Key_PageDown);
    QTest::keyClick(window->Preview()->viewport(), Qt::Key_End, Qt::ControlModifier);
    for (const char* name : {"ZoomFit", "ToolButton2", "LastPage", "Print", "PrintSetup", "SaveReport", "LoadReport"})
        Action(window, name)->trigger();
    window->SaveClick();
    window->LoadClick();
    window->ExportClick(0);
    window->PrintClick();
    window->resize(500, 400);
    window->grab();
    EXPECT_TRUE(dialogs.fileRequests.empty());
    window->close();
    DeleteLater();
    EXPECT_TRUE(window.isNull());
}

TEST_F(StandardPreviewTest, FactoryShowsAndAnnouncesEveryWindow)
{
    // After installation, ShowPreview builds a TVmStandardPreview, and the PreviewWindowCreated
    // hook sees each window before it is shown.
    VmInstallStandardPreview();
    std::vector<TVmStandardPreview*> announced;
    PreviewWindowCreated() = [&](TVmStandardPreview* w) {
        EXPECT_FALSE(w->isVisible());
        announced.push_back(w);
    };
    auto device = DeviceWithPages(3);
    device->ShowPreview();
    QPointer<TVmStandardPreview> window = qobject_cast<TVmStandardPreview*>(device->PreviewWindow());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->OutputDevice(), device.get());
    EXPECT_EQ(window->PanelText(TVmStandardPreview::PagePanel), QStringLiteral("Page 1 of 3"));
    EXPECT_TRUE(Action(window, "Print")->isEnabled());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], window.data());
    window->close();
    DeleteLater();

    // Modal: the call returns once the window has closed (here, as soon as it shows).
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(announced.size(), 2u);
        EXPECT_TRUE(announced[1]->isModal());
        announced[1]->close();
    });
    device->ShowPreviewModal();
    EXPECT_EQ(announced.size(), 2u);
    EXPECT_EQ(device->ProgressClient(), nullptr);
    // Both hooks are cleared so later tests do not create or announce windows this way.
    PreviewWindowCreated() = nullptr;
    PreviewInterfaceClass() = nullptr;
}

// A picture of the window with a page, to look at: build/preview-window.png.
TEST_F(StandardPreviewTest, WindowShowsThePage)
{
    auto device = DeviceWithPages(4);
    std::unique_ptr<TVmStandardPreview> window(Open(device.get()));
    // Leaving the maximized state and setting a fixed size makes the saved picture and the sampled
    // points repeatable.
    window->setWindowState(Qt::WindowNoState);
    window->resize(652, 579);
    window->Preview()->SetPageNumber(3);
    window->UpdatePageIndicator();
    Action(window.get(), "ZoomFit")->trigger();
    Deliver();  // the scroll bars follow the new layout
    QImage shot = window->grab().toImage();
    shot.save(QStringLiteral(VELLUM_TEST_BINARY_DIR "/preview-window.png"));
    // The page sits in the middle, white, with page 3's mark in its third column.
    TVmPreviewImage* image = window->Preview()->Image();
    const QPoint origin = image->mapTo(window.get(), QPoint(0, 0));
    const QSize size = image->size();
    // Reads the gray level at a point given as fractions of the page image widget's width and
    // height.
    const auto at = [&](double fx, double fy) {
        return qGray(shot.pixel(origin.x() + int(fx * size.width()), origin.y() + int(fy * size.height())));
    };
    EXPECT_GT(at(0.5, 0.1), 240);
    // Expects a dark pixel where page 3's mark lies and a white pixel at the same height in the
    // first column.
    EXPECT_LT(at(2 / 8.0 + 1 / 32.0, 3 / 8.0), 64);
    EXPECT_GT(at(1 / 32.0, 3 / 8.0), 240);
}

}  // namespace
