// A composite report: several reports run one after the other into one document.
#include "tests/Vellum/CompositeFixture.h"

#include "platform/core/Messages.h"

#include <QCoreApplication>

namespace {

using CompositeTest = CompositeFixture;

TEST_F(CompositeTest, MembersContinueOneDocument)
{
    std::vector<std::string> starts;
    std::vector<int> tags;
    for (TVellum* member : members)
        member->BeforePrint = [&](TCustomVellum* sender, bool&) {
            starts.push_back(std::to_string(sender->PageCounter()) + "@" +
                             std::to_string(sender->CursorY()));
            tags.push_back(sender->Tag());
        };
    composite->GenerateComposite();

    // The first report starts before any page, as it would alone; the next ones go on below
    // the band the one before ended with, and the page counter runs on.
    EXPECT_EQ(starts, (std::vector<std::string>{"0@-1", "1@600", "2@900"}));
    // Entries read "page.column Name@y". A starts at the top margin of 100. Its 5 details end at
    // 600, where B starts.
    EXPECT_EQ(First("A"), "1.1 A@100");
    EXPECT_EQ(First("B"), "1.1 B@600");
    // B's 30 details put 22 on page 1, from 600 to 2800. The other 8 go on page 2, from 100 to
    // 900, where C starts.
    EXPECT_EQ(First("C"), "2.1 C@900");
    // 2770 is the bottom margin at 2870 minus the footer's 100.
    EXPECT_EQ(log.entries.back(), "2.1 F@2770") << "the last report ends the last page";
    // Only the third member sees Tag 999 when it starts. The first two see 0.
    EXPECT_EQ(tags, (std::vector<int>{0, 0, 999}));
    EXPECT_EQ(Finished(), (std::vector<std::string>{"Report1", "Report2", "Report3", "Composite1"}));

    TVmPrinter* device = composite->OutputDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->State(), vpsComplete);
    EXPECT_EQ(device->PageTotal(), 2);
    EXPECT_TRUE(device->PageAt(2).has_value());
    // Once the run is over, the composite is not running and names no member as running.
    EXPECT_FALSE(composite->CompositeRunning());
    EXPECT_EQ(composite->ReportBeingRun(), nullptr);
}

// How the second report's part ends.
enum class SecondEnds { Completes, Raises, CancelsItself, PreviewCloses };

TEST_F(CompositeTest, MembersComeBackAsTheyWentHoweverTheRunEnds)
{
    struct Case {
        const char* name;
        SecondEnds how;
        std::vector<std::string> finished;
        bool documentKept;
    };
    // If the second member raises, only Report1 reports finished and the document is kept. If it
    // cancels or its preview closes, the composite still finishes but loses its document.
    const Case cases[] = {
        {"completes", SecondEnds::Completes, {"Report1", "Report2", "Report3", "Composite1"}, true},
        {"raises", SecondEnds::Raises, {"Report1"}, true},
        {"cancels itself", SecondEnds::CancelsItself, {"Report1", "Composite1"}, false},
        {"its preview closes", SecondEnds::PreviewCloses, {"Report1", "Composite1"}, false},
    };
    // The composite's document is landscape Letter; the members are portrait A4.
    composite->PrinterSettings()->SetPaperSize(TVmPaperSize::Letter);
    // 2794 is landscape Letter's width in tenths of a millimetre, so it shows the member runs on
    // the composite's paper.
    composite->PrinterSettings()->SetOrientation(QPageLayout::Landscape);
    std::vector<TVmPrinter*> devices;
    for (int i = 0; i < 3; ++i) {
        // Tags 7, 8 and 9 and each member's device are noted, so the checks below can see that
        // every member gets them back.
        members[i]->SetTag(7 + i);
        devices.push_back(members[i]->OutputDevice());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        log.entries.clear();
        std::vector<int> paperSeen;
        // This fires for every detail of the second member. paperSeen therefore has entries only
        // if that member actually ran.
        details[1]->BeforePrint = [&](TVmCustomBand*, bool&) {
            paperSeen.push_back(members[1]->RunDevice()->OrientedPaperWidth());
            if (c.how == SecondEnds::Raises)
                throw EVmError(QStringLiteral("the second report fails"));
            if (c.how == SecondEnds::CancelsItself)
                members[1]->CancelRun();
            if (c.how == SecondEnds::PreviewCloses)
                vp::SendMessage(composite->MessageWindow(), vp::VM_PREVIEW_CLOSED, 0,
                                qintptr(composite->OutputDevice()));
        };
        QString error;
        try {
            // Only the Raises case lets an exception out of GenerateComposite.
            composite->GenerateComposite();
        } catch (const EVmError& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error, c.how == SecondEnds::Raises ? QStringLiteral("the second report fails")
                                                      : QString());

        EXPECT_EQ(Finished(), c.finished);
        EXPECT_FALSE(composite->CompositeRunning());
        ASSERT_FALSE(paperSeen.empty());
        EXPECT_EQ(paperSeen.front(), 2794) << "the member runs on the composite's paper";
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(members[i]->OutputDevice(), devices[size_t(i)]) << i;
            EXPECT_EQ(members[i]->Tag(), 7 + i) << i;
            EXPECT_EQ(members[i]->Page()->PaperSize(), TVmPaperSize::A4) << i;
            EXPECT_EQ(members[i]->Page()->Orientation(), poPortrait) << i;
            EXPECT_FALSE(members[i]->Busy()) << i;
        }
        TVmPrinter* device = composite->OutputDevice();
        // The document survives only when the run completes or raises.
        EXPECT_EQ(device != nullptr, c.documentKept);
        if (device) {
            EXPECT_NE(device->State(), vpsPreparing) << "the document is closed or abandoned";
        }
        if (c.how != SecondEnds::Completes) {
            EXPECT_EQ(First("C"), "") << "nothing runs after the second report";
        }

        // Each member still runs alone, on its own device.
        details[1]->BeforePrint = nullptr;
        // Run alone, the second member's 30 details take 2 pages on its own device.
        secondDevice->DiscardPages();
        members[1]->GeneratePages(false);
        EXPECT_EQ(secondDevice->State(), vpsComplete);
        EXPECT_EQ(secondDevice->PageTotal(), 2);
    }
}

TEST_F(CompositeTest, DoesNothingWhileAMemberIsBusy)
{
    int added = 0;
    // This counts the calls to OnAddReports. The list is still filled once even though no member
    // runs.
    composite->OnAddReports = [&](QObject*) {
        ++added;
        for (TVellum* member : members)
            composite->ReportList().push_back(member);
    };
    bool asked = false;
    details[1]->BeforePrint = [&](TVmCustomBand*, bool&) {
        // std::exchange makes only the first detail's event start the composite, from inside the
        // second member's own run.
        if (!std::exchange(asked, true))
            composite->GenerateComposite();
    };
    members[1]->GeneratePages(false);

    EXPECT_EQ(added, 1);
    EXPECT_TRUE(Finished().empty());
    EXPECT_EQ(First("A"), "") << "no member ran";
    EXPECT_FALSE(composite->CompositeRunning());
    TVmPrinter* device = composite->OutputDevice();
    EXPECT_TRUE(!device || device->State() == vpsIdle) << "no document was opened";
    // The composite leaves the busy member's run alone, and it finishes with its 2 pages.
    EXPECT_EQ(secondDevice->PageTotal(), 2) << "the report's own run went on";
}

TEST_F(CompositeTest, PrintSetupAnswersThroughTheDialog)
{
    struct Case {
        const char* name;
        bool confirm;
        TPrintRange range;
        int tag, firstPage, lastPage, copies;
    };
    // A cancelled dialog keeps Copies, PrinterNumber, Orientation and the 4 to 5 range, and sets
    // Tag to 1. A confirmed one sets Tag to 0. Only prPageNums takes the dialog's 2 to 2 range;
    // the other ranges give 0 and 0.
    const Case cases[] = {
        {"cancelled", false, prPageNums, 1, 4, 5, 2},
        {"all pages", true, prAllPages, 0, 0, 0, 3},
        {"selection", true, prSelection, 0, 0, 0, 3},
        {"page numbers", true, prPageNums, 0, 2, 2, 3},
    };
    // The global dialog hook is saved and restored at the end, so other tests keep theirs.
    TVmPrintSetupDialog saved = PrintSetupDialogClass();
    // Before any run the dialog is offered pages 0 to 9999 with ToPage 0. After a 2-page run it is
    // offered pages 1 to 2 with ToPage 2, even though LastPage is 5.
    for (bool afterRun : {false, true}) {
        if (afterRun)
            composite->GenerateComposite();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (afterRun ? " after a run" : " before a run"));
            TVmCompositePrinterSettings* s = composite->PrinterSettings();
            // Settings are reset before each case, since a confirmed case changes them.
            s->SetCopies(2);
            s->SetPrinterNumber(-1);
            s->SetOrientation(QPageLayout::Landscape);
            s->SetFirstPage(4);
            s->SetLastPage(5);
            composite->SetTag(42);
            TVmPrintSetupRequest shown;
            // The fake dialog records the request as shown, then answers with its own values and
            // c.confirm.
            PrintSetupDialogClass() = [&](TVmPrintSetupRequest& r) {
                shown = r;
                r.Copies = 3;
                r.PrinterNumber = 1;
                r.Orientation = QPageLayout::Portrait;
                r.Range = c.range;
                r.FromPage = 2;
                r.ToPage = 2;
                return c.confirm;
            };
            composite->CompositePrintSetup(nullptr);

            EXPECT_EQ(shown.Copies, 2);
            EXPECT_EQ(shown.PrinterNumber, -1);
            EXPECT_EQ(shown.Orientation, QPageLayout::Landscape);
            EXPECT_EQ(shown.MinPage, afterRun ? 1 : 0);
            EXPECT_EQ(shown.MaxPage, afterRun ? 2 : 9999);
            EXPECT_EQ(shown.ToPage, afterRun ? 2 : 0);
            EXPECT_EQ(composite->Tag(), c.tag);
            EXPECT_EQ(s->Copies(), c.copies);
            EXPECT_EQ(s->PrinterNumber(), c.confirm ? 1 : -1);
            EXPECT_EQ(s->Orientation(), c.confirm ? QPageLayout::Portrait : QPageLayout::Landscape);
            EXPECT_EQ(s->FirstPage(), c.firstPage);
            EXPECT_EQ(s->LastPage(), c.lastPage);
        }
    }
    // Without a dialog installed print setup answers as cancelled.
    PrintSetupDialogClass() = nullptr;
    composite->SetTag(0);
    composite->CompositePrintSetup(nullptr);
    // With no dialog installed, Tag becomes 1, the same as a cancel.
    EXPECT_EQ(composite->Tag(), 1);
    PrintSetupDialogClass() = saved;
}

TEST_F(CompositeTest, PreviewClosedFreesOnlyTheDeviceItNames)
{
    composite->GenerateComposite();
    QPointer<TVmPrinter> device = composite->OutputDevice();
    ASSERT_TRUE(device);
    TVmPrinter other;
    // A notice naming another device, or none at all, does not free the composite's device. The
    // QPointer would become null if it did.
    vp::SendMessage(composite->MessageWindow(), vp::VM_PREVIEW_CLOSED, 0, qintptr(&other));
    vp::SendMessage(composite->MessageWindow(), vp::VM_PREVIEW_CLOSED, 0, 0);
    EXPECT_TRUE(device) << "a notice about another device leaves the composite's alone";
    EXPECT_EQ(composite->OutputDevice(), device.data());

    // A notice naming this device deletes it and clears the composite's pointer.
    vp::SendMessage(composite->MessageWindow(), vp::VM_PREVIEW_CLOSED, 0, qintptr(device.data()));
    EXPECT_FALSE(device);
    EXPECT_EQ(composite->OutputDevice(), nullptr);
}

// A preview window that shows its device until the test closes it.
struct FakePreview {
    // These static fields let the test see what the preview interface did.
    static inline QPointer<TVmPrinter> shown;
    static inline int opened = 0;
    static inline bool closed = false;

    struct Interface : TVmPreviewInterface {
        QObject* OpenPreview(TVmPrinter* device) override
        {
            ++opened;
            shown = device;
            // The device is marked as shown in a preview. The returned window is null.
            device->SetPreviewOpen(true);
            return nullptr;
        }
    };
    static std::unique_ptr<TVmPreviewInterface> Make() { return std::make_unique<Interface>(); }

    // Closes the window as a user would, once the events queued before have run.
    static void CloseLater()
    {
        // The queued call runs only when the event loop processes it. closed therefore turns true
        // only if PreviewComposite keeps handling events while it waits.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                // Nothing is closed if the device has already been freed.
                if (TVmPrinter* device = shown) {
                    closed = true;
                    device->SetPreviewOpen(false);
                    device->RequestPreviewClose(nullptr);
                }
            },
            Qt::QueuedConnection);
    }
};

TEST_F(CompositeTest, PreviewWaitsUntilItsWindowClosesAndLeavesMembersWhole)
{
    const TVmPreviewInterfaceClass saved = PreviewInterfaceClass();
    PreviewInterfaceClass() = &FakePreview::Make;
    FakePreview::opened = 0;
    FakePreview::closed = false;
    int pagesShown = 0;
    // When the composite finishes, this records the page total, sends a print request from the
    // shown device, and queues the window's close.
    composite->OnFinished = [&](QObject* sender) {
        finished.push_back(sender);
        if (sender == composite) {
            pagesShown = FakePreview::shown ? FakePreview::shown->PageTotal() : -1;
            // A print request from the window, with no printer here, prints nothing.
            FakePreview::shown->PrintStoredPages();
            FakePreview::CloseLater();
        }
    };
    composite->PreviewComposite();

    EXPECT_EQ(FakePreview::opened, 1);
    // PreviewComposite returned only after the queued close had run.
    EXPECT_TRUE(FakePreview::closed) << "the wait lasted until the window closed";
    EXPECT_EQ(pagesShown, 2);
    EXPECT_FALSE(FakePreview::shown) << "closing the window freed its device";
    EXPECT_EQ(composite->OutputDevice(), nullptr);
    EXPECT_EQ(Finished(), (std::vector<std::string>{"Report1", "Report2", "Report3", "Composite1"}));
    // Afterwards the first member has the fixture's device again, and the third has none.
    EXPECT_EQ(members[0]->OutputDevice(), device.get());
    EXPECT_EQ(members[2]->OutputDevice(), nullptr);

    // A member previews alone afterwards on a device of its own.
    ASSERT_TRUE(members[2]->NewOutputDevice());
    members[2]->GeneratePages(false);
    // The third member's 3 details fit on 1 page.
    EXPECT_EQ(members[2]->OutputDevice()->PageTotal(), 1);

    // Without a preview window the wait ends with the run.
    PreviewInterfaceClass() = nullptr;
    composite->OnFinished = [&](QObject* sender) { finished.push_back(sender); };
    finished.clear();
    // With no preview interface, PreviewComposite still frees its device once the run ends.
    composite->PreviewComposite();
    EXPECT_EQ(Finished().size(), 4u);
    EXPECT_EQ(composite->OutputDevice(), nullptr);
    PreviewInterfaceClass() = saved;
}

TEST_F(CompositeTest, PrintsNothingWithoutAPrinter)
{
    // With no printer set up, no member runs and OnFinished never fires.
    composite->PrintComposite();
    EXPECT_TRUE(Finished().empty());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(composite->OutputDevice(), nullptr);
}

TEST_F(CompositeTest, OutlivesItsMessageWindow)
{
    // Deleting the message window leaves MessageWindow null, and runs still complete with 2 pages.
    delete composite->MessageWindow();
    EXPECT_EQ(composite->MessageWindow(), nullptr);
    composite->GenerateComposite();
    EXPECT_EQ(Finished().size(), 4u);
    EXPECT_EQ(composite->OutputDevice()->PageTotal(), 2);
}

}  // namespace
