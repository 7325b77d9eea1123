// The demo's main window: its start state, the catalogue, the preview types, the composite, the
// filters message and the CSV export of the form letter.
#include "tests/demo/DemoFixture.h"

#include "library/Vellum/VmCompositeReport.h"
#include "library/VmDesignView/VmDesignViewWindow.h"
#include "library/VmPrntr/VmExportFilterLibrary.h"
#include "platform/data/Query.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace demotest;
using vmtest::SpinUntil;

// The fixture already shows the main window with scripted dialogs, and closes each preview once
// its run has ended, recording what it showed.
class DemoWindow : public DemoFixture {};

TEST_F(DemoWindow, StartsWithTheListExampleSelected)
{
    // The list example is built in code, so while it is selected the current report is the
    // window's placeholder rather than a loaded form.
    EXPECT_EQ(window->CurrentReport(), window->ListPlaceholder());
    EXPECT_TRUE(Child<QRadioButton>("rbCreateList")->isChecked());
    EXPECT_EQ(Child<QPlainTextEdit>("Description")->toPlainText(),
              QStringLiteral("Example of how to call the VmCreateList function"));
    auto* previewType = Child<QComboBox>("cbPreview");
    EXPECT_EQ(previewType->currentIndex(), 0);
    ASSERT_EQ(previewType->count(), 3);
    EXPECT_EQ(previewType->itemText(0), QStringLiteral("Standard modeless preview (non-threaded)"));
    EXPECT_EQ(previewType->itemText(1), QStringLiteral("Modal (runs in a thread)"));
    EXPECT_EQ(previewType->itemText(2), QStringLiteral("Modeless  (runs in a thread)"));
    EXPECT_EQ(Child<QLabel>("VersionLbl")->text(), QStringLiteral("Version 3.0.9"));
    EXPECT_EQ(Child<QLabel>("Label5")->text(), QStringLiteral("Demo version 3.1.0 July 13, 1999"));
    // Only the start of the title is fixed here.
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Vellum 3 Standard Demo for Qt ")));
    // Every caption shows whole, inside the window and clear of its neighbours.
    for (const char* name : {"Label1", "VersionLbl", "Label4", "Label5"}) {
        auto* label = Child<QLabel>(name);
        // A label at least as wide as its size hint shows its text without clipping.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
        EXPECT_TRUE(window->rect().contains(label->geometry())) << name;
    }
    // Each label must end no further right than where the control beside it begins.
    EXPECT_LE(Child<QLabel>("Label4")->geometry().right(), Child<QComboBox>("cbPreview")->geometry().left());
    EXPECT_LE(Child<QLabel>("VersionLbl")->geometry().right(), Child<QPushButton>("btnFilters")->geometry().left());
    // With the demo database in place every form loads, so there are no load errors and no error
    // dialog.
    EXPECT_TRUE(window->Forms().LoadErrors().isEmpty()) << window->Forms().LoadErrors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(DemoWindow, ControlsSitWhereTheWindowWasDrawnInTabOrder)
{
    struct Case {
        const char* name;
        QRect bounds;
        const char* caption;
    };
    // Bounds are x, y, width and height in the window's coordinates. A null caption marks a
    // control whose text is not checked.
    const Case cases[] = {
        {"btnPreview", {360, 268, 59, 25}, "Preview"},
        {"btnPrint", {424, 268, 57, 25}, "Print"},
        {"btnExport", {488, 268, 75, 25}, "CSV Export"},
        {"btnFilters", {392, 5, 113, 25}, "About the filters.."},
        {"btnDesign", {510, 5, 55, 25}, "Design"},
        {"rbAbout", {4, 15, 179, 17}, "VM3DEMO History"},
        {"rbBasicMD", {4, 49, 197, 17}, "Basic Master/Detail example"},
        {"rbGrouping", {4, 169, 179, 17}, "Grouping and subtotaling"},
        {"GroupBox1", {7, 64, 538, 193}, nullptr},
        {"Description", {207, 16, 322, 153}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* widget = Child<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.bounds);
        if (c.caption) {
            // Only entries with a caption reach this cast, and all of them are buttons.
            EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->text(), QString::fromLatin1(c.caption));
        }
    }
    EXPECT_TRUE(Child<QPlainTextEdit>("Description")->isReadOnly());

    // The catalogue's tab order, then the controls below it.
    const char* const order[] = {"rbAbout",      "rbCreateList", "rbBasicMD",  "rbMasterDetail", "rbImage",
                                 "rbExprMemo",   "rbFormLetter", "rbComposite", "rbNeedData",    "rbGrouping",
                                 "Description",  "cbPreview",    "btnPreview", "btnPrint",       "btnExport",
                                 "btnFilters",   "btnDesign"};
    // Checks each adjacent pair, so the last name is only ever the expected successor.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* next = Child<QWidget>(order[i])->nextInFocusChain();
        // Widgets that cannot take focus still sit in the focus chain, so they are stepped over to
        // reach the next control a Tab would land on.
        while (next && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, Child<QWidget>(order[i + 1])) << order[i];
    }
}

TEST_F(DemoWindow, EachCatalogueEntrySelectsItsReportAndShowsItsDescription)
{
    struct Case {
        const char* button;
        const char* formClass;  // nullptr: the composite
        const char* firstWords;
    };
    // A null form class means the composite and an empty one means the list example. A null prefix
    // leaves that description unchecked. The list example comes last, proving that switching back
    // from another entry works.
    const Case cases[] = {
        {"rbAbout", "TfrmHistory", "A simple report to display the version history"},
        {"rbBasicMD", "TfrmBasicMD", nullptr},
        {"rbMasterDetail", "TfrmMasterDetail", "This is an example of a Master/Detail report"},
        {"rbImage", "TfrmImageRpt", "List report with images"},
        {"rbExprMemo", "TfrmExprmemo", "This report demonstrates how to use the TVmExprmemo control."},
        {"rbFormLetter", "TfrmFormLetter", nullptr},
        {"rbComposite", nullptr, "The composite control can be used to link several reports together"},
        {"rbNeedData", "TfrmNeedData", nullptr},
        {"rbGrouping", "TfrmGrouping", "This report uses  two queries"},
        {"rbCreateList", "", "Example of how to call the VmCreateList function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        const QString shown = Child<QPlainTextEdit>("Description")->toPlainText();
        if (!c.formClass) {
            EXPECT_EQ(window->CurrentReport(), window->CompositeReport());
            EXPECT_EQ(shown, TfrmVm3Demo::CompositeText());
        } else if (!*c.formClass) {
            EXPECT_EQ(window->CurrentReport(), window->ListPlaceholder());
        } else {
            // Loaded forms are looked up by class name. The shown description is the report's own
            // lines joined by newlines.
            TVellum* report = window->Forms().Report(QString::fromLatin1(c.formClass));
            ASSERT_NE(report, nullptr);
            EXPECT_EQ(window->CurrentReport(), report);
            EXPECT_FALSE(report->Description().isEmpty());
            EXPECT_EQ(shown, report->Description().join(QLatin1Char('\n')));
        }
        if (c.firstWords) {
            EXPECT_TRUE(shown.startsWith(QString::fromLatin1(c.firstWords))) << shown.toStdString();
        }
    }
}

// The window's three filter components offer text, CSV and HTML export in every preview while
// it exists, as its message says.
TEST_F(DemoWindow, FiltersButtonTellsAboutTheFiltersTheWindowOffers)
{
    Click("btnFilters");
    // The scripted dialogs record the message instead of showing it.
    ASSERT_EQ(script.information.size(), 1u);
    EXPECT_EQ(script.information[0],
              QStringLiteral("When an export filter control is dropped on a form, it's added to all of the previews"));
    // The window registers three filters for its lifetime. Destroying it removes all of them from
    // the library, taking the count from 3 to 0.
    EXPECT_EQ(ExportFilterLibrary().Count(), 3);
    EXPECT_EQ(VmCsvSeparator(), QLatin1Char(','));
    window.reset();
    EXPECT_EQ(ExportFilterLibrary().Count(), 0);
}

// Design opens a read-only view of the selected report's design; the list example (built in
// code) and the composite (three designs) have none to show.
TEST_F(DemoWindow, DesignShowsTheSelectedReportsDesign)
{
    auto* design = Child<QPushButton>("btnDesign");
    // Design starts disabled because the list example is selected at start.
    EXPECT_FALSE(design->isEnabled());
    Click("rbComposite");
    EXPECT_FALSE(design->isEnabled());
    Click("rbGrouping");
    ASSERT_TRUE(design->isEnabled());
    Click("btnDesign");
    TVmDesignViewWindow* view = nullptr;
    // The design view opens as a visible top-level window, so it is found by scanning those
    // windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<TVmDesignViewWindow*>(w); candidate && candidate->isVisible())
            view = candidate;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(script.errors.empty());
    // Closed here so that it does not outlive the test.
    view->close();
}

// Preview by the preview type, and Print: each preview covers the screen. The first two return
// only once their preview has closed; the modeless threaded one returns at once. Without a
// printer, Print does nothing.
TEST_F(DemoWindow, RunsTheSelectedReportByPreviewTypeAndButton)
{
    struct Case {
        const char* name;
        const char* button;
        int previewType;
        bool returnsAtOnce;
        size_t previews;
    };
    // The print case expects no preview at all, so its checks only confirm that nothing opened.
    const Case cases[] = {
        {"standard", "btnPreview", 0, false, 1},
        {"threaded-modal", "btnPreview", 1, false, 1},
        {"threaded-modeless", "btnPreview", 2, true, 1},
        {"print-without-printer", "btnPrint", 0, false, 0},
    };
    Click("rbAbout");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closer->shown.clear();
        Child<QComboBox>("cbPreview")->setCurrentIndex(c.previewType);
        Click(c.button);
        // For types that return only after their preview closes, the closer has already recorded
        // the preview by the time the click returns.
        if (!c.returnsAtOnce) {
            EXPECT_EQ(closer->shown.size(), c.previews);
        }
        // The threaded modeless preview is recorded later, from the event loop.
        ASSERT_TRUE(SpinUntil([&] { return closer->shown.size() == c.previews && PreviewCloser::OpenPreviews().empty(); }));
        for (const PreviewCloser::Shown& shown : closer->shown) {
            EXPECT_EQ(shown.outcome, TVmRunOutcome::Completed);
            EXPECT_EQ(shown.pages, 1);
            // The recorded geometry includes the window frame, so containing the screen's
            // available area means the preview covers the screen.
            EXPECT_TRUE(shown.geometry.contains(shown.screenArea));
        }
    }
    EXPECT_TRUE(script.errors.empty());
}

// Every entry of the catalogue previews completely, in one window covering the screen.
TEST_F(DemoWindow, EveryCatalogueEntryPreviews)
{
    for (const char* entry : {"rbAbout", "rbCreateList", "rbBasicMD", "rbMasterDetail", "rbImage", "rbExprMemo",
                              "rbFormLetter", "rbComposite", "rbNeedData", "rbGrouping"}) {
        SCOPED_TRACE(entry);
        closer->shown.clear();
        Click(entry);
        Click("btnPreview");
        // Checked at once because preview type 0 is still selected, and it returns only after its
        // preview has closed.
        ASSERT_EQ(closer->shown.size(), 1u);
        EXPECT_GE(closer->shown[0].pages, 1);
        // The outcome may be Completed, or None for the composite, whose device is not told how
        // its run ended.
        EXPECT_NE(closer->shown[0].outcome, TVmRunOutcome::Failed);
        EXPECT_NE(closer->shown[0].outcome, TVmRunOutcome::Cancelled);
        EXPECT_TRUE(closer->shown[0].geometry.contains(closer->shown[0].screenArea));
    }
    // Waits until none of the list example's runs is still pending.
    ASSERT_TRUE(SpinUntil([&] { return window->ListRuns().Pending() == 0; }));
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(DemoWindow, CompositePreviewsItsThreeReportsInOneWindow)
{
    Click("rbComposite");
    Click("btnPreview");
    ASSERT_EQ(closer->shown.size(), 1u);
    const int pages = closer->shown[0].pages;
    // The composite's preview is not told how its run ended: only a report's own run is.
    EXPECT_EQ(closer->shown[0].outcome, TVmRunOutcome::None);
    EXPECT_TRUE(closer->shown[0].geometry.contains(closer->shown[0].screenArea));

    // More pages than any of the three alone, at most as many as all three alone (each report
    // continues on the page where the one before it ended).
    int alone = 0, largest = 0;
    for (const char* formClass : {"TfrmMasterDetail", "TfrmBasicMD", "TfrmImageRpt"}) {
        closer->shown.clear();
        // Previews each report by itself. The closer records its page count just as it does for
        // the composite.
        window->Forms().Report(QString::fromLatin1(formClass))->PreviewReport();
        ASSERT_EQ(closer->shown.size(), 1u);
        alone += closer->shown[0].pages;
        largest = std::max(largest, closer->shown[0].pages);
    }
    // For example, single reports of 3, 2 and 4 pages bound the composite to between 5 and 9
    // pages.
    EXPECT_GT(pages, largest);
    EXPECT_LE(pages, alone);
    EXPECT_TRUE(script.errors.empty());
}

// The form letter exported: one "Attention:" line per employee hired before 1990.
TEST_F(DemoWindow, CsvExportWritesTheFormLetterOrNothingAndAlwaysReenables)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::optional<QString> answer;
        bool written;
        bool error;
    };
    // The written case comes last, so the folder is still empty when the first two cases check
    // that nothing was written.
    const Case cases[] = {
        {"cancelled", std::nullopt, false, false},
        {"unwritable", dir.filePath(QStringLiteral("no/such/folder/letters.csv")), false, true},
        {"written", dir.filePath(QStringLiteral("letters.csv")), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.errors.clear();
        // One answer per click. An empty answer acts as a cancelled save dialog, and the
        // unwritable path lies in folders that do not exist.
        script.saveAnswers = {c.answer};
        Click("btnExport");
        EXPECT_EQ(script.saveQuestions > 0, true);
        EXPECT_TRUE(Child<QPushButton>("btnExport")->isEnabled());
        // Only the unwritable path reports an error. Cancelling is silent.
        EXPECT_EQ(!script.errors.empty(), c.error);
        if (!c.written) {
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        }
    }
    QFile file(dir.filePath(QStringLiteral("letters.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());

    vp::Query employees;
    employees.SetDatabaseName(QStringLiteral("DBDEMOS"));
    // Reads the expected recipients straight from the demo database, independently of the report.
    employees.SetSQL(QStringLiteral("SELECT FirstName, LastName FROM Employee WHERE HireDate < '01/01/1990'"));
    employees.Open();
    int letters = 0;
    for (employees.First(); !employees.Eof(); employees.Next()) {
        ++letters;
        // Each hired employee appears as one quoted CSV field, "Attention: " followed by the first
        // and last name.
        const QString attention = QStringLiteral("\"Attention: %1 %2\"")
                                      .arg(employees.Fields(0)->AsString(), employees.Fields(1)->AsString());
        EXPECT_TRUE(csv.contains(attention)) << attention.toStdString();
    }
    EXPECT_EQ(letters, 16);
    // Both counts equal the number of employees, so every letter has exactly one attention line
    // and one title field.
    EXPECT_EQ(csv.count(QStringLiteral("\"Attention: ")), letters);
    EXPECT_EQ(csv.count(QStringLiteral("\"Form Letter example\"")), letters);
}

// Without its database the window still starts: one message names the forms that could not
// load, each of those entries shows why instead of a description and runs nothing, and the
// entries that need no data work.
TEST_F(DemoWindow, FormsThatCannotLoadAreToldAndTheRestWorks)
{
    // The first window is destroyed first, so the new one loads its forms under the broken alias.
    window.reset();
    // The database file lies in a folder that does not exist, so opening it fails.
    const QString missing = QStringLiteral("sqlite:") + QDir::temp().filePath(QStringLiteral("no-such-folder/none.sqlite"));
    vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), missing);
    window = std::make_unique<TfrmVm3Demo>(std::make_unique<ScriptedDialogs>(&script));
    // The alias is restored right after construction, so only this window's form loading sees the
    // missing database.
    vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), vp::DemoDatabasePath());
    closer->composite = window->CompositeReport();
    window->show();
    // The error arrives through the event loop after the window shows, so the test spins until it
    // comes.
    ASSERT_TRUE(SpinUntil([&] { return !script.errors.empty(); }));
    ASSERT_EQ(script.errors.size(), 1u);
    // The grouping form needs the database and fails to load. The history form loads without it.
    EXPECT_TRUE(script.errors[0].contains(QStringLiteral("TfrmGrouping")));
    EXPECT_FALSE(script.errors[0].contains(QStringLiteral("TfrmHistory")));

    Click("rbGrouping");
    // With its form not loaded, the entry selects no report, shows the load error as its
    // description, and Preview opens nothing.
    EXPECT_EQ(window->CurrentReport(), nullptr);
    EXPECT_EQ(Child<QPlainTextEdit>("Description")->toPlainText(), window->Forms().LoadError(QStringLiteral("TfrmGrouping")));
    Click("btnPreview");
    EXPECT_TRUE(closer->shown.empty());

    Click("rbAbout");
    Click("btnPreview");
    EXPECT_EQ(closer->shown.size(), 1u);
    // A working entry still previews, and no second error message is added.
    EXPECT_EQ(script.errors.size(), 1u);
}
