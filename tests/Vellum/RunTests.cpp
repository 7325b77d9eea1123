/*
 * Checks whole report runs against the page store: each case builds bands, each of which gets a
 * logging Probe from the fixture's Band helper, feeds records from a memory dataset, OnNeedData or
 * a query, runs GeneratePages and compares the "page.column Name@y" log. The cases cover page and
 * column flow, forced breaks, linked, child and aligned bands, header and footer options, empty
 * data, sub-details, groups, stretching printables, cancellation, a dataset that throws, printer
 * settings, output devices, reports appended to one document and expression clients.
 */
#include "tests/Vellum/RunFixture.h"

#include <QTimer>

#include <chrono>
#include <stdexcept>
#include <thread>

// Page geometry of every case: A4 (2970 long), margins 100, so bands print between 100 and
// 2870, less the page footer.

using Names = std::vector<std::string>;

TEST_F(RunFixture, OnePageInTheWorkedOrder)
{
    Band("PH", rbPageHeader, 100);
    Band("Title", rbTitle, 200);
    Band("CH", rbColumnHeader, 50);
    Band("D", rbDetail, 100);
    Band("Sum", rbSummary, 100);
    Band("PF", rbPageFooter, 100);
    report->SetDataSet(Numbers("Data", 3));
    Run();
    // Worked order: PH at the top margin 100, Title at 100 + 100, CH at 200 + 200, then details
    // every 100 from 450, Sum right after at 750, and PF at 2870 - 100 = 2770.
    EXPECT_EQ(log.entries, (Names{"1.1 PH@100", "1.1 Title@200", "1.1 CH@400", "1.1 D@450",
                                  "1.1 D@550", "1.1 D@650", "1.1 Sum@750", "1.1 PF@2770"}));
    EXPECT_EQ(device->PageTotal(), 1);
    EXPECT_EQ(device->Progress(), 100);
    EXPECT_FALSE(report->Busy());
    EXPECT_FALSE(report->RunDataSets());
}

TEST_F(RunFixture, DetailsFlowOntoTheNextPageWithHeadersFootersAndPageNumbers)
{
    Band("PH", rbPageHeader, 100);
    Band("Title", rbTitle, 200);
    Band("CH", rbColumnHeader, 50);
    Band("D", rbDetail, 100);
    Band("Sum", rbSummary, 100);
    TVmBand* pf = Band("PF", rbPageFooter, 100);
    std::vector<int> pageNumbers;
    pf->AfterPrint = [&](TVmCustomBand*, bool) {
        TVmEvResult v;
        report->Functions()->ValueOf(QStringLiteral("PAGENUMBER"), v);
        pageNumbers.push_back(v.IntValue);
    };
    report->SetDataSet(Numbers("Data", 30));
    // 23 details fit below the column header on page 1 (450 to 2750 of 2770).
    EXPECT_EQ(Run(), Join({{"1.1 PH", "1.1 Title", "1.1 CH"}, Times(23, "1.1 D"), {"1.1 PF"},
                           {"2.1 PH", "2.1 CH"}, Times(7, "2.1 D"), {"2.1 Sum", "2.1 PF"}}));
    // PAGENUMBER is read inside the footer's AfterPrint, so it gives the number of the page being
    // finished.
    EXPECT_EQ(pageNumbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(device->PageTotal(), 2);
}

TEST_F(RunFixture, ForcedPageBreaks)
{
    {
        SCOPED_TRACE("a first band that is forced starts page 1 normally");
        // A forced break on every detail gives one page per record, 3 pages for 3 records, with no
        // empty page before the first.
        Band("D", rbDetail, 100)->SetForceNewPage(true);
        report->SetDataSet(Numbers("Data", 3));
        EXPECT_EQ(Run(), (Names{"1.1 D", "2.1 D", "3.1 D"}));
        EXPECT_EQ(device->PageTotal(), 3);
    }
    {
        SCOPED_TRACE("a forced group header right after the title is skipped once");
        Reset();
        Band("Title", rbTitle, 200);
        // The header breaks on G1: A opens page 1 under the title without a break, B starts page
        // 2.
        auto* g = Band<TVmGroup>("G", rbGroupHeader, 100);
        g->SetExpression(QStringLiteral("Data.G1"));
        g->SetForceNewPage(true);
        Band("D", rbDetail, 100);
        report->SetDataSet(Data("Data", {{QStringLiteral("A"), QString(), 1},
                                         {QStringLiteral("A"), QString(), 2},
                                         {QStringLiteral("B"), QString(), 3},
                                         {QStringLiteral("B"), QString(), 4}}));
        EXPECT_EQ(Run(), (Names{"1.1 Title", "1.1 G", "1.1 D", "1.1 D", "2.1 G", "2.1 D",
                                "2.1 D"}));
    }
}

TEST_F(RunFixture, ForcedSummaryAfterTheTitleAndADetailGoesToANewPage)
{
    Band("Title", rbTitle, 200);
    Band("D", rbDetail, 100);
    // The forced summary leaves page 1 holding only Title and D.
    Band("Sum", rbSummary, 100)->SetForceNewPage(true);
    report->SetDataSet(Numbers("Data", 1));
    EXPECT_EQ(Run(), (Names{"1.1 Title", "1.1 D", "2.1 Sum"}));
}

TEST_F(RunFixture, ForceNewColumnInTwoColumns)
{
    report->Page()->SetColumns(2);
    report->Page()->SetColumnSpace(0);
    TVmBand* d = Band("D", rbDetail, 100);
    d->SetForceNewColumn(true);
    std::vector<int> columns;
    d->AfterPrint = [&](TVmCustomBand*, bool) {
        TVmEvResult v;
        report->Functions()->ValueOf(QStringLiteral("COLUMNNUMBER"), v);
        columns.push_back(v.IntValue);
    };
    report->SetDataSet(Numbers("Data", 5));
    // The first break met in column 1 is swallowed; later ones move on, and from the last
    // column to a new page.
    EXPECT_EQ(Run(), (Names{"1.1 D", "1.1 D", "1.2 D", "2.1 D", "2.2 D"}));
    // COLUMNNUMBER read in AfterPrint shows which column each detail landed in.
    EXPECT_EQ(columns, (std::vector<int>{1, 1, 2, 1, 2}));
}

TEST_F(RunFixture, SecondColumnStartsBelowTheTitleAtTheColumnOffset)
{
    report->Page()->SetColumns(2);
    report->Page()->SetColumnSpace(50);
    Band("Title", rbTitle, 200);
    // Details 1000 high start at 300 below the title; two fit (300 to 2300), the third would end
    // at 3300 past 2870 and so opens column 2.
    TVmBand* d = Band("D", rbDetail, 1000);
    report->SetDataSet(Numbers("Data", 4));
    EXPECT_EQ(Run(), (Names{"1.1 Title", "1.1 D", "1.1 D", "1.2 D", "1.2 D"}));
    EXPECT_EQ(log.entries[3], "1.2 D@300");
    Q_UNUSED(d);
}

TEST_F(RunFixture, LinkedBandsThatDoNotFitMoveTogether)
{
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        Reset();
        // D (40) alone fits below the title, but D and Sum together (340) do not.
        Band("Title", rbTitle, 2620);  // leaves 50 below it
        TVmBand* d = Band("D", rbDetail, 40);
        TVmBand* sum = Band("Sum", rbSummary, 300);
        if (linked)
            d->SetLinkBand(sum);
        report->SetDataSet(Numbers("Data", 1));
        // Linked, D follows Sum to page 2 instead of staying alone on page 1.
        EXPECT_EQ(Run(), linked ? (Names{"1.1 Title", "2.1 D", "2.1 Sum"})
                                : (Names{"1.1 Title", "1.1 D", "2.1 Sum"}));
    }
}

TEST_F(RunFixture, BandTallerThanThePagePrintsFromTheTopOfAColumn)
{
    Band("Title", rbTitle, 200);
    Band("D", rbDetail, 2780);
    report->SetDataSet(Numbers("Data", 2));
    Run();
    // The first record still prints below the title though it cannot fit there; the second starts
    // page 2 at the margin, and no page is left empty.
    EXPECT_EQ(log.entries, (Names{"1.1 Title@100", "1.1 D@300", "2.1 D@100"}));
    EXPECT_EQ(device->PageTotal(), 2);
}

TEST_F(RunFixture, AlignToBottomSummaryAndTheLastPageFooter)
{
    for (bool lastFooter : {false, true}) {
        SCOPED_TRACE(lastFooter);
        Reset();
        report->SetOptions(lastFooter ? TVellumOptions(FirstPageHeader | LastPageFooter)
                                      : TVellumOptions(FirstPageHeader));
        Band("D", rbDetail, 100);
        Band("Sum", rbSummary, 150)->SetAlignToBottom(true);
        Band("PF", rbPageFooter, 100);
        report->SetDataSet(Numbers("Data", 1));
        Run();
        // Without LastPageFooter the footer is not printed on the last page and Sum sits on the
        // bottom margin, 2870 - 150 = 2720; with it Sum sits above the footer at 2770 - 150 =
        // 2620.
        EXPECT_EQ(log.entries, lastFooter
                                   ? (Names{"1.1 D@100", "1.1 Sum@2620", "1.1 PF@2770"})
                                   : (Names{"1.1 D@100", "1.1 Sum@2720"}));
    }
}

TEST_F(RunFixture, FirstPageHeaderOff)
{
    // Options lack FirstPageHeader, so PH is left off page 1 and the title takes its place at 100.
    report->SetOptions(TVellumOptions(LastPageFooter));
    Band("PH", rbPageHeader, 100);
    Band("Title", rbTitle, 200);
    Band("D", rbDetail, 1000);
    report->SetDataSet(Numbers("Data", 3));
    // Details of 1000 from 300 fill page 1 at 300 and 1300; the third goes to page 2, under the
    // page header.
    EXPECT_EQ(Run(), (Names{"1.1 Title", "1.1 D", "1.1 D", "2.1 PH", "2.1 D"}));
    EXPECT_EQ(log.entries[0], "1.1 Title@100");
}

TEST_F(RunFixture, PageFooterWithAChildIsReservedAndPrintedTogether)
{
    Band("D", rbDetail, 1300);
    TVmBand* pf = Band("PF", rbPageFooter, 100);
    // The footer's child adds 50 to the space held back at the page bottom, so PF moves up to 2720
    // and PFC follows at 2820.
    Band<TVmChildBand>("PFC", rbChild, 50)->SetParentBand(pf);
    report->SetDataSet(Numbers("Data", 3));
    // 100 + 2 * 1300 = 2700 would fit above 2770 but not above 2720.
    Run();
    EXPECT_EQ(log.entries, (Names{"1.1 D@100", "1.1 D@1400", "1.1 PF@2720", "1.1 PFC@2820",
                                  "2.1 D@100", "2.1 PF@2720", "2.1 PFC@2820"}));
}

TEST_F(RunFixture, EmptyDataset)
{
    for (bool printIfEmpty : {true, false}) {
        SCOPED_TRACE(printIfEmpty);
        Reset();
        Band("Title", rbTitle, 200);
        Band("D", rbDetail, 100);
        Band("Sum", rbSummary, 100);
        report->SetDataSet(Numbers("Data", 0));
        report->SetPrintIfEmpty(printIfEmpty);
        // With PrintIfEmpty, each band prints once on one page despite no records; without it
        // nothing prints and no page is made.
        EXPECT_EQ(Run(), printIfEmpty ? (Names{"1.1 Title", "1.1 D", "1.1 Sum"}) : Names{});
        EXPECT_EQ(device->PageTotal(), printIfEmpty ? 1 : 0);
    }
}

TEST_F(RunFixture, OnNeedDataIsTheRecordSource)
{
    Band("D", rbDetail, 10);
    int calls = 0;
    int limit = 501;
    // The handler answers "more" while the call count is at most the limit, so 501 records are
    // printed and the 502nd call ends the run.
    report->OnNeedData = [&](QObject* sender, bool& more) {
        EXPECT_EQ(sender, report);
        more = ++calls <= limit;
    };
    EXPECT_EQ(Run().size(), 501u);
    EXPECT_EQ(calls, 502);
    EXPECT_EQ(report->Controller()->DetailCounter, 501);

    calls = 0;
    limit = 0;
    EXPECT_TRUE(Run().empty());
    // With a limit of 0 the first call already says no more, and nothing prints.
    EXPECT_EQ(calls, 1);
}

TEST_F(RunFixture, NestedSubDetailsBeforeAndAfterTheDetail)
{
    Band("D", rbDetail, 50);
    auto* s1 = Band<TVmSubDetail>("S1", rbSubDetail, 50);
    // S1 prints before each master detail, framed by its header and footer, while S2 prints after
    // it.
    s1->SetMaster(report);
    s1->SetPrintBefore(true);
    s1->SetDataSet(Numbers("Data1", 2));
    s1->SetHeaderBand(Band("H1", rbGroupHeader, 50));
    s1->SetFooterBand(Band("F1", rbGroupFooter, 50));
    auto* s2 = Band<TVmSubDetail>("S2", rbSubDetail, 50);
    s2->SetMaster(report);
    s2->SetDataSet(Numbers("Data2", 1));
    report->SetDataSet(Numbers("Data", 2));
    const Names one{"1.1 H1", "1.1 S1", "1.1 S1", "1.1 F1", "1.1 D", "1.1 S2"};
    EXPECT_EQ(Run(), Join({one, one}));
}

TEST_F(RunFixture, TwoGroupLevelsBreakTogether)
{
    auto* g1 = Band<TVmGroup>("G1", rbGroupHeader, 50);
    g1->SetExpression(QStringLiteral("Data.G1"));
    auto* g2 = Band<TVmGroup>("G2", rbGroupHeader, 50);
    // G2 names its field without the dataset, unlike G1.
    g2->SetExpression(QStringLiteral("G2"));
    Band("D", rbDetail, 50);
    g1->SetFooterBand(Band("F1", rbGroupFooter, 50));
    g2->SetFooterBand(Band("F2", rbGroupFooter, 50));
    report->SetDataSet(Data("Data", {{QStringLiteral("A"), QStringLiteral("x"), 1},
                                     {QStringLiteral("B"), QStringLiteral("x"), 2},
                                     {QStringLiteral("B"), QStringLiteral("y"), 3},
                                     {QStringLiteral("B"), QStringLiteral("Y"), 4}}));
    // A G1 change closes the inner footer before the outer one and reopens both headers; a G2-only
    // change, x to y and y to Y, breaks just the inner level.
    EXPECT_EQ(Run(), (Names{"1.1 G1", "1.1 G2", "1.1 D", "1.1 F2", "1.1 F1",  //
                            "1.1 G1", "1.1 G2", "1.1 D", "1.1 F2",            //
                            "1.1 G2", "1.1 D", "1.1 F2",  // case-sensitive break
                            "1.1 G2", "1.1 D", "1.1 F2", "1.1 F1"}));
}

TEST_F(RunFixture, GroupHeaderReprintedOnANewPageButNotInANewColumn)
{
    report->Page()->SetColumns(2);
    report->Page()->SetColumnSpace(0);
    auto* g = Band<TVmGroup>("G", rbGroupHeader, 100);
    g->SetExpression(QStringLiteral("G1"));
    g->SetReprintOnNewPage(true);
    Band("D", rbDetail, 100);
    report->SetDataSet(Numbers("Data", 60));
    Names headers;
    // All 60 records share G1, so any header past the first comes from the reprint; only names
    // ending in G are kept.
    for (const std::string& n : Run())
        if (n.back() == 'G')
            headers.push_back(n);
    EXPECT_EQ(headers, (Names{"1.1 G", "2.1 G"}));
}

TEST_F(RunFixture, StretchingPrintableContinuesOnTheNextPage)
{
    TVmBand* d = Band("D", rbDetail, 100);
    (new StretchProbe(form.get(), &log, 4000))->SetParent(d);
    Band("Sum", rbSummary, 100);
    report->SetDataSet(Numbers("Data", 1));
    Run();
    // Page 1 holds 2670 of the 4000 below the band's own height; page 2 the remaining 1330.
    EXPECT_EQ(log.entries, (Names{"1.1 D@100", "1.1 D@100", "2.1 D@100", "2.1 Sum@1530"}));
}

TEST_F(RunFixture, PrintableThatNeverCompletesEndsOnItsFirstFreshPage)
{
    TVmBand* d = Band("D", rbDetail, 100);
    (new StretchProbe(form.get(), &log, 1e9))->SetParent(d);
    // The band fills 100 to 2870, so the room the stretcher computes is never positive, it never
    // grows and never completes; the run must still stop after two pages.
    d->Size()->SetHeight(2770);  // no room to grow anywhere
    report->SetDataSet(Numbers("Data", 1));
    Run();
    EXPECT_EQ(device->PageTotal(), 2);
}

TEST_F(RunFixture, RefusedBandStillEmitsItsChild)
{
    TVmBand* d = Band("D", rbDetail, 100);
    Band<TVmChildBand>("DC", rbChild, 50)->SetParentBand(d);
    std::vector<bool> printed;
    // Refusing the band skips its own printables, yet AfterPrint still fires with false and the
    // child band prints for each record.
    d->BeforePrint = [](TVmCustomBand*, bool& print) { print = false; };
    d->AfterPrint = [&](TVmCustomBand*, bool p) { printed.push_back(p); };
    report->SetDataSet(Numbers("Data", 2));
    EXPECT_EQ(Run(), (Names{"1.1 DC", "1.1 DC"}));
    EXPECT_EQ(printed, (std::vector<bool>{false, false}));
}

TEST_F(RunFixture, CancellationBeforeAndDuringTheLoop)
{
    Band("Title", rbTitle, 100);
    TVmBand* d = Band("D", rbDetail, 100);
    Band("Sum", rbSummary, 100);
    report->SetDataSet(Numbers("Data", 5));

    // A cancel asked for in BeforePrint ends the run with no pages, the device complete and the
    // report idle.
    report->BeforePrint = [this](TCustomVellum*, bool&) { report->SetCancelRequested(true); };
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(device->PageTotal(), 0);
    EXPECT_EQ(device->State(), vpsComplete);
    EXPECT_FALSE(report->Busy());

    // The device's own cancel stops the records; the run then ends the page as usual.
    report->BeforePrint = nullptr;
    int seen = 0;
    d->AfterPrint = [&](TVmCustomBand*, bool) {
        // Cancelling on the second detail stops the records; the summary is not printed.
        if (++seen == 2)
            device->RequestCancel();
    };
    EXPECT_EQ(Run(), (Names{"1.1 Title", "1.1 D", "1.1 D"}));
    EXPECT_FALSE(report->Busy());

    // A cancel that comes through the event loop, as from a window's button, is still seen
    // between records although the loop is not asked before every one of them.
    report->SetDataSet(Numbers("Long", 2000));
    seen = 0;
    d->AfterPrint = [&](TVmCustomBand*, bool) {
        ++seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // 2000 records at 1 ms each take at least two seconds, so the 30 ms timer fires mid-run only
    // if the run lets queued events through.
    QTimer::singleShot(30, [this] { device->RequestCancel(); });
    Run();
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, 2000);
    EXPECT_FALSE(report->Busy());
}

namespace {

// Raises on the third move forward.
class FailingData : public vp::MemoryDataSet {
public:
    using vp::MemoryDataSet::MemoryDataSet;

protected:
    bool DoNext() override
    {
        // The count lives for the dataset's lifetime, so only its third move forward over all uses
        // throws.
        if (++m_moves == 3)
            throw std::runtime_error("disk gone");
        return vp::MemoryDataSet::DoNext();
    }

private:
    int m_moves = 0;
};

}  // namespace

TEST_F(RunFixture, DatasetRaisingWhileMovingEndsTheRunCleanly)
{
    Band("D", rbDetail, 100);
    auto* data = new FailingData(form.get());
    data->SetName(QStringLiteral("Data"));
    data->AddColumn(QStringLiteral("N"), vp::FieldKind::Integer);
    for (int i = 0; i < 10; ++i)
        data->AppendRow({i});
    data->Open();
    report->SetDataSet(data);
    auto* g = Band<TVmGroup>("G", rbGroupHeader, 50);
    // Grouping on N div 4 gives the run a compiled group expression to clean up after the throw.
    g->SetExpression(QStringLiteral("N div 4"));
    // Units set before the run are checked after it to be unchanged by the failure.
    report->SetUnits(TVmUnit::MM);
    auto* probe = report->findChild<Probe*>();
    Q_UNUSED(probe);

    // The dataset's exception leaves GeneratePages unchanged in type; the checks after it describe
    // the state it leaves.
    EXPECT_THROW(report->GeneratePages(false), std::runtime_error);
    EXPECT_FALSE(report->Busy());
    EXPECT_FALSE(report->RunDataSets());
    EXPECT_EQ(report->Units(), TVmUnit::MM);
    EXPECT_FALSE(report->Functions()->IsOpen());
    EXPECT_EQ(device->State(), vpsComplete);  // abandoned: the pages made so far stay stored
    EXPECT_EQ(device->PageTotal(), 1);
    for (Probe* p : form->findChildren<Probe*>())
        EXPECT_FALSE(p->PrintActive());
    // The failed run also releases the group's compiled expression.
    EXPECT_FALSE(g->GroupEvaluator()->IsCompiled());

    // The report runs again once the data behaves.
    data->Close();
    auto* good = Numbers("Good", 2);
    report->SetDataSet(good);
    // A constant group expression gives one header over both good records.
    g->SetExpression(QStringLiteral("1"));
    report->SetUnits(TVmUnit::Native);
    EXPECT_EQ(Run(), (Names{"1.1 G", "1.1 D", "1.1 D"}));
}

TEST_F(RunFixture, PrinterSettingsReachTheDeviceWithDuplex)
{
    TVmPrinterSettings* s = report->PrinterSettings();
    s->SetCopies(3);
    s->SetDuplex(true);
    s->SetFirstPage(2);
    s->SetLastPage(4);
    report->Page()->SetPaperSize(TVmPaperSize::Custom);
    report->Page()->SetWidth(1500);
    report->Page()->SetLength(2000);
    report->Page()->SetOrientation(poLandscape);
    // ApplyPrinterSettings copies the report's printer settings and page setup onto the output
    // device.
    report->ApplyPrinterSettings();
    // Copies need a printer that takes them; there is none here.
    EXPECT_TRUE(device->Settings().Duplex());
    EXPECT_EQ(device->FirstPage(), 2);
    EXPECT_EQ(device->LastPage(), 4);
    EXPECT_EQ(device->PaperSize(), TVmPaperSize::Custom);
    EXPECT_EQ(device->Orientation(), QPageLayout::Landscape);
    // The custom page is laid out 1500 wide and 2000 long; the device records it so.
    EXPECT_EQ(device->OrientedPaperWidth(), 1500);
    EXPECT_EQ(device->OrientedPaperLength(), 2000);
}

TEST_F(RunFixture, NewOutputDeviceKeepsTheProgressClientAndIsRefusedDuringARun)
{
    QObject client;
    device->SetProgressClient(&client);
    int previews = 0;
    report->AfterPreview = [&](QObject*) { ++previews; };
    // NewOutputDevice replaces the fixture's device with a new printer that carries over the
    // progress client.
    ASSERT_TRUE(report->NewOutputDevice());
    TVmPrinter* made = report->OutputDevice();
    EXPECT_NE(made, device.get());
    EXPECT_EQ(made->ProgressClient(), &client);
    // Closing the new device's preview reaches the report's AfterPreview.
    made->OnPreviewClosed(made);
    EXPECT_EQ(previews, 1);

    Band("D", rbDetail, 100);
    report->SetDataSet(Numbers("Data", 1));
    bool refused = false;
    // Asked from BeforePrint, that is during the run, NewOutputDevice refuses, and the page goes
    // to the device already in use.
    report->BeforePrint = [&](TCustomVellum*, bool&) { refused = !report->NewOutputDevice(); };
    report->GeneratePages(false);
    EXPECT_TRUE(refused);
    EXPECT_EQ(report->OutputDevice(), made);
    EXPECT_EQ(made->PageTotal(), 1);
    report->SetOutputDevice(device.get());  // the fixture's device again
}

TEST_F(RunFixture, HeadersWithoutRoomPrintWhereTheyStand)
{
    // The page header does not fit above the footer: it prints anyway, once per page.
    Band("PH", rbPageHeader, 2700);
    Band("CH", rbColumnHeader, 200);
    Band("D", rbDetail, 100);
    Band("PF", rbPageFooter, 100);
    report->SetDataSet(Numbers("Data", 3));
    const Names names = Run();
    // The column header opens page 1 below the page header; each record then needs a page.
    EXPECT_EQ(device->PageTotal(), 4);
    // The oversized page header is logged only once on page 1.
    EXPECT_EQ(std::count(names.begin(), names.end(), "1.1 PH"), 1);
    // The last of the 3 records is on page 4.
    EXPECT_EQ(std::count(names.begin(), names.end(), "4.1 D"), 1);
}

TEST_F(RunFixture, AppendedReportContinuesBelowThePreviousOne)
{
    device->SetPaperSize(TVmPaperSize::A4);
    Band("D", rbDetail, 100);
    report->SetDataSet(Numbers("Data", 3));

    auto* second = new TVellum(form.get());
    second->SetName(QStringLiteral("Report2"));
    second->SetUnits(TVmUnit::Native);
    second->SetOutputDevice(device.get());
    auto* d2 = new TVmBand(form.get());
    d2->SetName(QStringLiteral("D2"));
    d2->SetBandType(rbDetail);
    d2->SetParent(second);
    d2->Size()->SetHeight(1300);
    (new Probe(form.get(), &log))->SetParent(d2);
    second->SetDataSet(Numbers("Data2", 3));

    device->OpenDocument();
    // With the cursor at the full page length and the counter at 0, the first report starts on a
    // fresh page 1, as its D@100 entry shows.
    report->SetCursorY(int(report->Page()->Length()));
    report->SetPageCounter(0);
    report->GeneratePages(true);
    // The second report takes over the first one's cursor and page count so it continues in the
    // same document.
    second->SetCursorY(report->CursorY());
    second->SetPageCounter(report->PageCounter());
    second->SetTag(999);  // the last report of the document ends its page
    second->GeneratePages(true);
    device->CloseDocument();

    // The second report's first band sits right below the first report's last; its column
    // top is that cursor, and the page count runs on.
    EXPECT_EQ(log.entries, (Names{"1.1 D@100", "1.1 D@200", "1.1 D@300", "1.1 D2@400",
                                  "2.1 D2@100", "2.1 D2@1400"}));
    EXPECT_EQ(device->PageTotal(), 2);
    second->SetOutputDevice(nullptr);
}


TEST_F(RunFixture, ExpressionClientsHearOfEveryDetailThatCounts)
{
    struct Case {
        const char* what;
        bool enabled;
        bool refused;
        int expected;
    };
    // A disabled detail still tells clients of each record, while one refused by BeforePrint tells
    // them of none.
    for (const Case& c : {Case{"printed", true, false, 4}, Case{"disabled", false, false, 4},
                          Case{"refused by BeforePrint", true, true, 0}}) {
        SCOPED_TRACE(c.what);
        Reset();
        TVmBand* d = Band("D", rbDetail, 100);
        d->SetEnabled(c.enabled);
        if (c.refused)
            d->BeforePrint = [](TVmCustomBand*, bool& print) { print = false; };
        // The counter sits on the summary but registers with the main controller in BeginPrinting,
        // so it hears every detail.
        auto* counter = new RecordCounter(form.get());
        counter->SetParent(Band("Sum", rbSummary, 100));
        report->SetDataSet(Numbers("Data", 4));
        Run();
        EXPECT_EQ(counter->records, c.expected);
    }
}

TEST_F(RunFixture, GroupBreaksWhenTheKindOfItsValueChanges)
{
    auto* g = Band<TVmGroup>("G", rbGroupHeader, 50);
    // 1 for the first two records, then 1.0: equal numbers of another kind.
    g->SetExpression(QStringLiteral("IF(N > 2, 1.0, 1)"));
    Band("D", rbDetail, 50);
    report->SetDataSet(Numbers("Data", 4));
    // The second header appears at record 3, where the value turns from integer 1 into real 1.0.
    EXPECT_EQ(Run(), (Names{"1.1 G", "1.1 D", "1.1 D", "1.1 G", "1.1 D", "1.1 D"}));
}
