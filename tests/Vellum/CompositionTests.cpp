#include "tests/Vellum/RunFixture.h"

#include "platform/draw/PageRender.h"

#include <QImage>

#include <functional>
#include <map>

// Designs that page composition used to lay out wrongly: recursion on forced breaks, bands off
// the paper or on top of each other, and layouts that changed with the zoom or between runs.
// Page geometry of every case: A4 (2100 x 2970) with margins of 100.

using Names = std::vector<std::string>;

namespace {

// Logs the x offset it is printed at, next to the fixture's page.column entries.
class XProbe : public TVmPrintable {
public:
    XProbe(vp::Component* owner, std::vector<int>* xs) : TVmPrintable(owner), m_xs(xs) {}
    void PrintAt(const TVmPrintContext& context, int x, int y) override
    {
        TVmPrintable::PrintAt(context, x, y);
        m_xs->push_back(x);
    }

private:
    std::vector<int>* m_xs;
};

// Number of entries per page, from "page.column Name" entries.
std::map<int, int> PerPage(const Names& names)
{
    std::map<int, int> pages;
    for (const std::string& n : names)
        ++pages[std::stoi(n.substr(0, n.find('.')))];
    return pages;
}

}  // namespace

class Composition : public RunFixture {};

// A forced break on a band printed while a page or column starts is not taken: the band is at
// the top already. Each design lays out exactly as it does without the forced break, and no
// page is left empty.
TEST_F(Composition, ForcedBreaksInBandsThatStartAPageOrColumn)
{
    struct Case {
        const char* name;
        int columns;
        std::function<void(bool force)> build;
    };
    const Case cases[] = {
        {"column header forcing a page", 1,
         [this](bool force) { Band("CH", rbColumnHeader, 100)->SetForceNewPage(force); }},
        {"column header forcing a column", 2,
         [this](bool force) {
             Band("CH", rbColumnHeader, 100)->SetForceNewColumn(force);
         }},
        {"page header's child forcing a page", 1,
         [this](bool force) {
             TVmBand* ph = Band("PH", rbPageHeader, 100);
             auto* child = Band<TVmChildBand>("PHC", rbChild, 100);
             child->SetParentBand(ph);
             child->SetForceNewPage(force);
         }},
        {"reprinted group header forcing a page", 1,
         [this](bool force) {
             auto* g = Band<TVmGroup>("G", rbGroupHeader, 100);
             g->SetExpression(QStringLiteral("G1"));
             g->SetReprintOnNewPage(true);
             g->SetForceNewPage(force);
         }},
        {"reprinted group header forcing a column", 2,
         [this](bool force) {
             auto* g = Band<TVmGroup>("G", rbGroupHeader, 100);
             g->SetExpression(QStringLiteral("G1"));
             g->SetReprintOnNewPage(true);
             g->SetForceNewColumn(force);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Names runs[2];
        for (bool force : {false, true}) {
            Reset();
            report->Page()->SetColumns(c.columns);
            report->Page()->SetColumnSpace(0);
            c.build(force);
            Band("D", rbDetail, 100);
            report->SetDataSet(Numbers("Data", 120));
            runs[force] = Run();
        }
        EXPECT_EQ(runs[true], runs[false]);
        EXPECT_GT(device->PageTotal(), 1);
        for (const auto& [page, count] : PerPage(runs[true]))
            EXPECT_GT(count, 3) << "page " << page;
    }
}

// Layout and recorded page agree for every paper and orientation: the bottom-aligned summary
// sits above the footer of the page as laid out, and the page is recorded in that shape.
TEST_F(Composition, PaperAndOrientationAgreeWithTheRecordedPage)
{
    struct Case {
        const char* name;
        TVmPaperSize paper;
        TPrinterOrientation orientation;
        int width, length;  // custom paper as laid out
        int footerY;
        QSize pixels;
    };
    const Case cases[] = {
        {"A4 portrait", TVmPaperSize::A4, poPortrait, 0, 0, 2770, QSize(794, 1123)},
        {"A4 landscape", TVmPaperSize::A4, poLandscape, 0, 0, 1900, QSize(1123, 794)},
        {"custom portrait", TVmPaperSize::Custom, poPortrait, 2100, 2970, 2770, QSize(794, 1123)},
        {"custom landscape", TVmPaperSize::Custom, poLandscape, 2970, 2100, 1900,
         QSize(1123, 794)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        TVmPage* page = report->Page();
        page->SetPaperSize(c.paper);
        page->SetOrientation(c.orientation);
        if (c.paper == TVmPaperSize::Custom) {
            page->SetWidth(c.width);
            page->SetLength(c.length);
        }
        Band("D", rbDetail, 100);
        Band("Sum", rbSummary, 100)->SetAlignToBottom(true);
        Band("PF", rbPageFooter, 100);
        report->SetDataSet(Numbers("Data", 3));
        Run();
        const std::string sum = "1.1 Sum@" + std::to_string(c.footerY - 100);
        const std::string pf = "1.1 PF@" + std::to_string(c.footerY);
        EXPECT_EQ(log.entries.back(), pf);
        EXPECT_EQ(log.entries[log.entries.size() - 2], sum);
        EXPECT_EQ(device->PageTotal(), 1);
        std::optional<vp::Metafile> recorded = device->PageAt(1);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(QSize(recorded->Width(), recorded->Height()), c.pixels);
    }
}

// A group with ReprintOnNewPage gets its header at the top of every page it continues on,
// however many pages the nested records of one master record take.
TEST_F(Composition, GroupHeaderReprintedOnEveryPageOfOneLongRecord)
{
    auto* g = Band<TVmGroup>("G", rbGroupHeader, 100);
    g->SetExpression(QStringLiteral("Data.G1"));
    g->SetReprintOnNewPage(true);
    Band("D", rbDetail, 100);
    auto* sub = Band<TVmSubDetail>("S", rbSubDetail, 100);
    sub->SetMaster(report);
    sub->SetDataSet(Numbers("Items", 90));  // more than 3 pages for each master record
    report->SetDataSet(Data("Data", {{QStringLiteral("A"), QString(), 1},
                                     {QStringLiteral("B"), QString(), 2}}));
    const Names names = Run();
    ASSERT_GE(device->PageTotal(), 7);
    std::map<int, std::string> first;
    for (const std::string& n : names)
        first.emplace(std::stoi(n), n);
    for (const auto& [page, entry] : first)
        EXPECT_EQ(entry, std::to_string(page) + ".1 G") << "page " << page;
}

// Columns are placed in page units from the page's current geometry: the design zoom, and
// margins or spacing changed after the bands exist, do not move them.
TEST_F(Composition, ColumnsComeFromThePageGeometry)
{
    struct Case {
        const char* name;
        int zoom;
        int columns, space, left;
    };
    const Case cases[] = {
        {"zoom 100", 100, 3, 50, 100},
        {"zoom 10", 10, 3, 50, 100},
        {"zoom 1", 1, 3, 50, 100},
        {"geometry set after the bands", 100, 2, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        TVmBand* d = Band("D", rbDetail, 2000);  // one per column
        std::vector<int> xs;
        (new XProbe(form.get(), &xs))->SetParent(d);
        report->SetZoom(c.zoom);
        report->Page()->SetColumns(c.columns);
        report->Page()->SetColumnSpace(c.space);
        report->Page()->SetLeftMargin(c.left);
        report->SetDataSet(Numbers("Data", c.columns));
        Run();
        const int width = (2100 - c.left - 100 - (c.columns - 1) * c.space) / c.columns;
        ASSERT_EQ(xs.size(), size_t(c.columns));
        for (int i = 0; i < c.columns; ++i)
            EXPECT_EQ(xs[size_t(i)], c.left + i * (width + c.space)) << "column " << i + 1;
        EXPECT_LE(xs.back() + d->RunWidth(), 2100 - 100);
    }
}

// Every run of a design on the same data gives the same totals, also on an empty dataset.
TEST_F(Composition, TotalsOnAnEmptyDatasetAreTheSameInEveryRun)
{
    Band("D", rbDetail, 100);
    auto* counter = new RecordCounter(form.get());
    counter->SetParent(Band("Sum", rbSummary, 100));
    report->SetDataSet(Numbers("Data", 0));
    for (int run = 1; run <= 3; ++run) {
        Run();
        EXPECT_EQ(counter->records, 0) << "run " << run;
    }
}

TEST_F(Composition, FullWidthBandAfterColumnsStaysOnThePaper)
{
    report->Page()->SetColumns(2);
    report->Page()->SetColumnSpace(100);
    Band("D", rbDetail, 100);
    TVmBand* sum = Band("Sum", rbSummary, 100);
    std::vector<int> xs;
    (new XProbe(form.get(), &xs))->SetParent(sum);
    {
        SCOPED_TRACE("below the lowest column, from the left margin");
        report->SetDataSet(Numbers("Data", 30));  // 27 in column 1, 3 in column 2
        Run();
        EXPECT_EQ(log.entries.back(), "2.1 Sum@100");  // column 1 leaves no room on page 1
        ASSERT_EQ(xs.size(), 1u);
        EXPECT_EQ(xs[0], 100);
        EXPECT_EQ(sum->RunWidth(), 1900);
    }
    {
        SCOPED_TRACE("in the room below both columns");
        xs.clear();
        report->SetDataSet(Numbers("Data", 40));  // 27 + 13
        Run();
        EXPECT_EQ(log.entries.back(), "2.1 Sum@100");
        xs.clear();
        report->SetDataSet(Numbers("Data", 10));
        Run();
        EXPECT_EQ(log.entries.back(), "1.1 Sum@1100");
        ASSERT_EQ(xs.size(), 1u);
        EXPECT_EQ(xs[0], 100);
    }
}

// On page 1 the columns start below the title as printed: with its child band and stretch.
TEST_F(Composition, SecondColumnStartsBelowTheTitleAndItsChild)
{
    report->Page()->SetColumns(2);
    report->Page()->SetColumnSpace(50);
    TVmBand* title = Band("Title", rbTitle, 200);
    Band<TVmChildBand>("TitleChild", rbChild, 150)->SetParentBand(title);
    Band("D", rbDetail, 1000);
    report->SetDataSet(Numbers("Data", 4));
    EXPECT_EQ(Run(), (Names{"1.1 Title", "1.1 TitleChild", "1.1 D", "1.1 D", "1.2 D", "1.2 D"}));
    EXPECT_EQ(log.entries[2], "1.1 D@450");
    EXPECT_EQ(log.entries[4], "1.2 D@450");
}

// A band that fits the page but not the room between page header and page footer is drawn
// cut at the footer's top: the footer shows on every page, nothing covers it.
TEST_F(Composition, BandTallerThanTheRoomNeverCoversTheFooter)
{
    Band("PH", rbPageHeader, 100);
    TVmBand* d = Band("D", rbDetail, 2700);
    d->SetColor(Qt::red);
    TVmBand* pf = Band("PF", rbPageFooter, 100);
    pf->SetColor(Qt::white);
    report->SetDataSet(Numbers("Data", 2));
    Run();
    ASSERT_EQ(device->PageTotal(), 2);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        std::optional<vp::Metafile> page = device->PageAt(n);
        ASSERT_TRUE(page);
        const QImage image = vp::RenderPageImage(*page);
        auto px = [](int tenths) { return int(tenths * 96 / 254); };
        EXPECT_EQ(image.pixelColor(400, px(1500)), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(400, px(2820)), QColor(Qt::white));  // the footer
        EXPECT_EQ(image.pixelColor(400, px(2885)), QColor(Qt::white));  // the bottom margin
    }
}

// A bottom-aligned summary that does not fit moves to the next page, to its bottom; the page
// it leaves keeps its footer in place.
TEST_F(Composition, BottomAlignedSummaryThatDoesNotFit)
{
    report->SetOptions(FirstPageHeader);  // no footer on the last page
    Band("D", rbDetail, 100);
    TVmBand* sum = Band("Sum", rbSummary, 300);
    sum->SetAlignToBottom(true);
    Band("PF", rbPageFooter, 100);
    report->SetDataSet(Numbers("Data", 26));  // to 2700 of 2770 on page 1
    Run();
    EXPECT_EQ(log.entries[26], "1.1 PF@2770");
    EXPECT_EQ(log.entries.back(), "2.1 Sum@2570");
    EXPECT_EQ(device->PageTotal(), 2);

    // Refused by its event, it starts no page.
    sum->BeforePrint = [](TVmCustomBand*, bool& print) { print = false; };
    Run();
    EXPECT_EQ(device->PageTotal(), 1);
}

// The first report of an appended document starts as a run of its own does: one column
// header, after the title.
TEST_F(Composition, TwoColumnReportAppendedFirst)
{
    auto build = [this] {
        Reset();
        report->Page()->SetColumns(2);
        Band("Title", rbTitle, 200);
        Band("CH", rbColumnHeader, 100);
        Band("D", rbDetail, 100);
        report->SetDataSet(Numbers("Data", 3));
    };
    build();
    const Names alone = Run();

    build();
    device->OpenDocument();
    report->SetCursorY(int(report->Page()->Length()));
    report->SetPageCounter(0);
    report->SetTag(999);
    report->GeneratePages(true);
    device->CloseDocument();
    EXPECT_EQ(log.Names(), alone);
    EXPECT_EQ(alone, (Names{"1.1 Title", "1.1 CH", "1.1 D", "1.1 D", "1.1 D"}));
}

// A page started from a band's event is a page break like an automatic one: it gets its
// column header and starts in column 1.
TEST_F(Composition, NewPageFromUserCode)
{
    report->Page()->SetColumns(2);
    Band("CH", rbColumnHeader, 100);
    TVmBand* d = Band("D", rbDetail, 1500);  // one per column
    d->BeforePrint = [this](TVmCustomBand*, bool&) {
        if (report->Controller()->DetailCounter == 3)
            report->StartNewPage();
    };
    report->SetDataSet(Numbers("Data", 3));
    EXPECT_EQ(Run(), (Names{"1.1 CH", "1.1 D", "1.2 CH", "1.2 D", "2.1 CH", "2.1 D"}));
    EXPECT_EQ(log.entries.back(), "2.1 D@200");
}
