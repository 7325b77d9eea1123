// The print dialog component on Qt's print dialog, with printers from a private spooler. The
// open dialog is answered from a timer that finds it as the application's modal window.

#include "library/VmPrnSu/VmPrnSu.h"

#include "platform/print/QtPrinter.h"
#include "tests/VmPrntr/CupsSandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace VmPrintFlags;

// Each row is checked twice, by the free function and by a component given the same properties, so
// both paths must produce the same flags.
TEST(PrintDialogFlags, FollowTheProperties)
{
    const quint32 hooks = EnablePrintHook | EnableSetupHook;
    const struct {
        const char* name;
        TPrintRange range;
        bool collate, toFile;
        TPrintDialogOptions options;
        quint32 flags;
    } cases[] = {
        {"no options", prAllPages, false, false, {}, 0x3000 + 1048576 + 8 + 4 + 0x80},
        {"print setup's options", prAllPages, false, false, poPageNums | poWarning,
         hooks | HidePrintToFile | NoSelection},
        {"everything offered and chosen", prPageNums, true, true,
         poPrintToFile | poPageNums | poSelection | poWarning | poHelp,
         hooks | PageNums | Collate | PrintToFile | ShowHelp},
        {"selection, print to file disabled", prSelection, false, false, poSelection | poDisablePrintToFile,
         hooks | Selection | HidePrintToFile | NoPageNums | DisablePrintToFile | NoWarning},
    };
    for (const auto& c : cases) {
        // Every row with options set includes both hook flags.
        EXPECT_EQ(VmPrintDialogFlags(c.range, c.collate, c.toFile, c.options), c.flags) << c.name;
        TVmPrintDialog dialog;
        dialog.SetPrintRange(c.range);
        dialog.SetCollate(c.collate);
        dialog.SetPrintToFile(c.toFile);
        dialog.SetOptions(c.options);
        EXPECT_EQ(dialog.Flags(), c.flags) << c.name;
    }
}

// Maps the flags to the options Qt's dialog offers. Collating copies and page size are offered in
// every row. poWarning adds nothing, and poDisablePrintToFile suppresses print-to-file even when
// poPrintToFile is set.
TEST(PrintDialogFlags, ChooseWhatQtsDialogOffers)
{
    using Qt = QAbstractPrintDialog;
    const Qt::PrintDialogOptions always = Qt::PrintCollateCopies | Qt::PrintShowPageSize;
    const struct {
        const char* name;
        TPrintDialogOptions options;
        Qt::PrintDialogOptions offered;
    } cases[] = {
        {"nothing", {}, always},
        {"page numbers", poPageNums | poWarning, always | Qt::PrintPageRange},
        {"all", poPrintToFile | poPageNums | poSelection, always | Qt::PrintToFile | Qt::PrintPageRange | Qt::PrintSelection},
        {"print to file disabled", poPrintToFile | poDisablePrintToFile, always},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VmQtPrintDialogOptions(VmPrintDialogFlags(prAllPages, false, false, c.options)), c.offered)
            << c.name;
}

// The properties a dialog answer may change.
struct Properties {
    bool collate, toFile;
    int copies, from, to;
    TPrintRange range;

    static Properties Of(const TVmPrintDialog& d)
    {
        return {d.Collate(), d.PrintToFile(), d.Copies(), d.FromPage(), d.ToPage(), d.PrintRange()};
    }
    bool operator==(const Properties&) const = default;
};

// googletest finds this overload by argument-dependent lookup and uses it to print Properties in
// failure messages.
void PrintTo(const Properties& p, std::ostream* os)
{
    *os << "collate " << p.collate << " file " << p.toFile << " copies " << p.copies << " range " << p.range
        << " " << p.from << ".." << p.to;
}

class PrintDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // When no spooler can run here, the reason is kept and every test skips in SetUp instead
        // of failing.
        s_missing = vmtest::CupsSandbox::Missing();
        if (!s_missing.isEmpty())
            return;
        s_cups = new vmtest::CupsSandbox;
        QString why;
        // The process id in the queue names keeps test processes that run at once from sharing
        // queues.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        s_first = QStringLiteral("VmDialogA") + suffix;
        s_second = QStringLiteral("VmDialogB") + suffix;
        // Stops at the first step that fails, and `why` holds its reason. SetUp then fails each
        // test with that reason.
        if (!s_cups->Start(&why) || !s_cups->AddQueue(s_first, false, &why) || !s_cups->AddQueue(s_second, false, &why))
            s_failure = why;
        static int argc = 1;
        static char name[] = "vmprnsu_dialog_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);  // lives until the process ends
    }
    static void TearDownTestSuite()
    {
        delete s_cups;
        s_cups = nullptr;
    }
    void SetUp() override
    {
        if (!s_missing.isEmpty())
            GTEST_SKIP() << "no print spooler here: " << s_missing.toStdString();
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        // Each test starts on the first sandbox queue.
        printer.SetPrinterIndex(int(printer.Printers().indexOf(s_first)));
        dialog.SetPrinter(&printer);
    }

    // Answers the next print dialog: `act` works its controls, then it is accepted or rejected.
    void Answer(bool accept, std::function<void(QPrintDialog&)> act = {})
    {
        // Execute blocks in the dialog's modal loop, so the answer comes from a timer firing
        // inside that loop. Parenting the timer to the component frees it with the fixture if it
        // never fires.
        auto* timer = new QTimer(&dialog);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, accept, act] {
            // Until the dialog is shown there is no modal widget, so the timer keeps polling every
            // 10 ms.
            auto* open = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!open)
                return;
            // Stopped before acting, so each dialog is answered once. deleteLater is used because
            // this runs inside the timer's own slot.
            timer->stop();
            timer->deleteLater();
            // The controls are changed before the dialog is closed, so an accept reads the changed
            // values.
            if (act)
                act(*open);
            if (accept)
                open->accept();
            else
                open->reject();
        });
        timer->start();
    }

    template <class W>
    static W* Control(QPrintDialog& open, const char* name)
    {
        // A missing control is reported as a test failure naming it.
        W* w = open.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    static inline vmtest::CupsSandbox* s_cups = nullptr;
    static inline QString s_missing, s_failure, s_first, s_second;
    vp::QtPrinterDevice printer;
    TVmPrintDialog dialog;
};

TEST_F(PrintDialogTest, CancelChangesNothing)
{
    dialog.SetOptions(poPageNums | poSelection | poPrintToFile);
    dialog.SetMinPage(1);
    dialog.SetMaxPage(20);
    dialog.SetPrintRange(prPageNums);
    dialog.SetFromPage(2);
    dialog.SetToPage(4);
    dialog.SetCopies(3);
    dialog.SetCollate(true);
    const Properties before = Properties::Of(dialog);
    int shown = 0, closed = 0;
    // Runs while the dialog window exists, so DialogWindow is set during the call.
    dialog.OnShow = [&](QObject* sender) {
        EXPECT_EQ(sender, &dialog);
        EXPECT_NE(dialog.DialogWindow(), nullptr);
        ++shown;
    };
    dialog.OnClose = [&](QObject*) { ++closed; };
    // Every control the user might touch is changed, then the dialog is rejected.
    Answer(false, [](QPrintDialog& open) {
        Control<QRadioButton>(open, "printSelection")->setChecked(true);
        Control<QSpinBox>(open, "copies")->setValue(7);
        Control<QCheckBox>(open, "collate")->setChecked(false);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(Properties::Of(dialog), before);
    // The component's copy count of 3 reached the printer before the dialog showed. The printer's
    // page range is left at 0, as it was.
    EXPECT_EQ(printer.QtPrinter()->copyCount(), 3);
    EXPECT_EQ(printer.QtPrinter()->fromPage(), 0) << "the printer is as it was before";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
    // The dialog window is gone once Execute returns.
    EXPECT_EQ(dialog.DialogWindow(), nullptr);
}

// Qt's dialog keeps the copy count in the printer object: a dialog confirmed with one copy
// leaves the component at the printer's count, whatever it was set to before.
TEST_F(PrintDialogTest, CopiesComeFromThePrinter)
{
    // Copies 0 keeps the printer's count: 4 comes back. Setting 3 overrides the printer's 1, and
    // choosing 1 in the dialog wins over the set 2.
    const struct {
        const char* name;
        int printerCopies, copies, chosen;  // chosen 0: left as shown
        int expected;
    } cases[] = {
        {"not set: the printer's own count", 4, 0, 0, 4},
        {"set", 1, 3, 0, 3},
        {"one copy chosen", 1, 2, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.QtPrinter()->setCopyCount(c.printerCopies);
        dialog.SetCopies(c.copies);
        // Copied into the lambda so the stored action carries no reference to the loop's case.
        const int chosen = c.chosen;
        Answer(true, [chosen](QPrintDialog& open) {
            if (chosen)
                Control<QSpinBox>(open, "copies")->setValue(chosen);
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.Copies(), c.expected);
        // After a confirmed dialog, the component and the printer agree on copies.
        EXPECT_EQ(dialog.Copies(), printer.QtPrinter()->copyCount());
    }
}

TEST_F(PrintDialogTest, ChoicesComeBackIntoTheProperties)
{
    // When the chosen range is not page numbers, from and to come back as 0. For example, "all
    // pages" starts at 2..5 and ends at 0..0.
    const struct {
        const char* name;
        TPrintRange before;
        const char* choice;  // the range button the user checks
        int from, to;        // typed in when the choice is the page range
        bool collate;
        Properties expected;
    } cases[] = {
        {"page range", prAllPages, "printRange", 3, 7, true, {true, false, 1, 3, 7, prPageNums}},
        {"all pages", prPageNums, "printAll", 0, 0, false, {false, false, 1, 0, 0, prAllPages}},
        {"selection", prAllPages, "printSelection", 0, 0, false, {false, false, 1, 0, 0, prSelection}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.SetOptions(poPageNums | poSelection);
        dialog.SetMinPage(1);
        dialog.SetMaxPage(20);
        dialog.SetPrintRange(c.before);
        // Only a page-number range starts with pages set, here 2 to 5.
        dialog.SetFromPage(c.before == prPageNums ? 2 : 0);
        dialog.SetToPage(c.before == prPageNums ? 5 : 0);
        dialog.SetCopies(1);
        Answer(true, [&c](QPrintDialog& open) {
            Control<QRadioButton>(open, c.choice)->setChecked(true);
            if (c.from) {
                Control<QSpinBox>(open, "from")->setValue(c.from);
                Control<QSpinBox>(open, "to")->setValue(c.to);
            }
            Control<QCheckBox>(open, "collate")->setChecked(c.collate);
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(Properties::Of(dialog), c.expected);
    }
}

TEST_F(PrintDialogTest, PrintSetupGetsTheChoices)
{
    // Installs the component as the print-setup factory that PrintSetupDialogClass returns.
    VmInstallPrintDialog();
    TVmPrintSetupRequest request;
    // The request starts on the second queue, and the dialog must show it.
    request.PrinterNumber = int(printer.Printers().indexOf(s_second));
    request.Copies = 2;
    request.Orientation = QPageLayout::Landscape;
    request.MinPage = 1;
    request.MaxPage = 9;
    request.FromPage = 1;
    request.ToPage = 9;

    // Cancelled: the request stays as it was.
    QString shownPrinter;
    // The dialog opens with the request's printer, orientation and copies. It offers a page range
    // but neither print-to-file nor selection.
    Answer(false, [&](QPrintDialog& open) {
        shownPrinter = open.printer()->printerName();
        EXPECT_EQ(open.printer()->pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(Control<QSpinBox>(open, "copies")->value(), 2);
        EXPECT_FALSE(open.testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_FALSE(open.testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_TRUE(open.testOption(QAbstractPrintDialog::PrintPageRange));
    });
    // Copied before the call, so the cancelled answer can be compared field by field.
    const TVmPrintSetupRequest unchanged = request;
    EXPECT_FALSE(PrintSetupDialogClass()(request));
    EXPECT_EQ(shownPrinter, s_second);
    EXPECT_EQ(request.Copies, unchanged.Copies);
    EXPECT_EQ(request.FromPage, unchanged.FromPage);
    EXPECT_EQ(request.Range, unchanged.Range);

    // Confirmed on the other printer with pages 2 to 4, three copies.
    const QString first = s_first;
    Answer(true, [first](QPrintDialog& open) {
        auto* printers = Control<QComboBox>(open, "printers");
        // Switches to the first queue by its name in the printer list.
        printers->setCurrentIndex(printers->findText(first));
        Control<QRadioButton>(open, "printRange")->setChecked(true);
        Control<QSpinBox>(open, "from")->setValue(2);
        Control<QSpinBox>(open, "to")->setValue(4);
        Control<QSpinBox>(open, "copies")->setValue(3);
    });
    ASSERT_TRUE(PrintSetupDialogClass()(request));
    // The chosen printer comes back as its index in the printer list, and the orientation stays as
    // requested.
    EXPECT_EQ(request.PrinterNumber, printer.Printers().indexOf(s_first));
    EXPECT_EQ(request.Copies, 3);
    EXPECT_EQ(request.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(request.Range, prPageNums);
    EXPECT_EQ(request.FromPage, 2);
    EXPECT_EQ(request.ToPage, 4);
    // Clears the factory so later tests do not inherit it.
    PrintSetupDialogClass() = nullptr;
}

}  // namespace
