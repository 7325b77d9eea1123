#include "tests/Vellum/CompositeFixture.h"

#include "library/VmPrntr/VmExportFilter.h"
#include "library/VmExpr/VmEvEnvironment.h"

#include <stdexcept>

namespace {

// Shows the total of pages: logs "page/total" at every print.
class TotalProbe : public TVmPrintable {
public:
    TotalProbe(vp::Component* owner, std::vector<std::string>* seen)
        : TVmPrintable(owner), m_seen(seen) {}
    bool UsesPageTotal() const override { return true; }
    void PrintAt(const TVmPrintContext& context, int x, int y) override
    {
        TVmPrintable::PrintAt(context, x, y);
        TCustomVellum* r = OwnerReport();
        m_seen->push_back(std::to_string(r->PageCounter()) + "/" + std::to_string(r->PageTotal()));
    }

private:
    std::vector<std::string>* m_seen;
};

// An export target that only counts the pages it is told of.
class PageCountingFilter : public TVmExportFilter {
public:
    PageCountingFilter() : TVmExportFilter(QString()) {}
    void OpenPage() override { ++pages; }
    int pages = 0;
};

// What the total probes log over a report of `pages` pages: the counting run sees the pages
// reached so far, the drawing run the total.
std::vector<std::string> CountedThenDrawn(int pages)
{
    std::vector<std::string> seen;
    for (int p = 1; p <= pages; ++p)
        seen.push_back(std::to_string(p) + "/" + std::to_string(p));
    for (int p = 1; p <= pages; ++p)
        seen.push_back(std::to_string(p) + "/" + std::to_string(pages));
    return seen;
}

// Detail bands of 10 mm on A4 with 10 mm margins and a 10 mm page footer: 26 to a page.
class PageTotalTest : public RunFixture {
protected:
    void Build(int records, bool shown)
    {
        Reset();
        seen.clear();
        runs = 0;
        vmbuild::AddBand(form.get(), report, "Detail", rbDetail, 100);
        report->SetDataSet(Numbers("Rows", records));
        TVmBand* footer = vmbuild::AddBand(form.get(), report, "Foot", rbPageFooter, 100);
        if (shown)
            (new TotalProbe(form.get(), &seen))->SetParent(footer);
        report->BeforePrint = [this](TCustomVellum*, bool&) { ++runs; };
    }

    std::vector<std::string> seen;
    int runs = 0;
};

class CompositeTotalTest : public CompositeFixture {
protected:
    void CountRuns()
    {
        for (TVellum* member : members)
            member->BeforePrint = [this](TCustomVellum*, bool&) { ++runs; };
    }

    std::vector<std::string> seen;
    int runs = 0;
};

}  // namespace

// Every page footer shows the exact total, whatever the run is for; the report runs once more
// without drawing to count, and only when it shows the total.
TEST_F(PageTotalTest, EveryOutputSeesTheExactTotal)
{
    struct Case {
        const char* name;
        int records;
        bool shown;
        bool exported;
        int pages;
    };
    const Case cases[] = {
        {"one page", 5, true, false, 1},          {"page full", 26, true, false, 1},
        {"one over", 27, true, false, 2},         {"three pages exported", 60, true, true, 3},
        {"empty", 0, true, false, 1},             {"not shown: one run", 60, false, false, 3},
        {"not shown, exported: one run", 60, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.records, c.shown);
        PageCountingFilter filter;
        if (c.exported) {
            report->ExportReport(&filter);
            EXPECT_EQ(filter.pages, c.pages);
        } else {
            Run();
            EXPECT_EQ(device->PageTotal(), c.pages);
        }
        EXPECT_EQ(seen, c.shown ? CountedThenDrawn(c.pages) : std::vector<std::string>{});
        EXPECT_EQ(runs, c.shown ? 2 : 1);
        EXPECT_EQ(report->PageTotal(), c.pages);
        EXPECT_FALSE(report->Busy());
        EXPECT_EQ(report->Functions()->IndexOf(QStringLiteral("PAGECOUNT")), -1)
            << "the name lives for the run only";
    }
}

// A named expression that mentions PAGECOUNT makes the run count, and reads the total.
TEST_F(PageTotalTest, NamedExpressionReadsTheTotal)
{
    Build(60, false);
    report->Functions()->Define(QStringLiteral("OFPAGES"), QStringLiteral("PageCount"));
    std::vector<int> totals;
    std::vector<bool> counting;
    report->OnEndPage = [&](QObject* sender) {
        auto* r = static_cast<TCustomVellum*>(sender);
        TVmEvResult value;
        r->Functions()->ValueOf(QStringLiteral("OFPAGES"), value);
        totals.push_back(value.IntValue);
        counting.push_back(r->CountingPass());
    };
    EXPECT_TRUE(report->UsesPageTotal());
    Run();
    EXPECT_EQ(totals, (std::vector<int>{1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(counting, (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_FALSE(report->CountingPass());
    EXPECT_EQ(runs, 2);
}

// A report that defines PAGECOUNT itself keeps its own: the run neither sets nor removes it.
TEST_F(PageTotalTest, OwnPageCountStaysTheReports)
{
    Build(60, false);
    report->Functions()->Define(QStringLiteral("PAGECOUNT"), QStringLiteral("42"));
    std::vector<int> values;
    report->OnEndPage = [&values](QObject* sender) {
        TVmEvResult value;
        static_cast<TCustomVellum*>(sender)->Functions()->ValueOf(QStringLiteral("PAGECOUNT"), value);
        values.push_back(value.IntValue);
    };
    Run();
    EXPECT_EQ(values, std::vector<int>(3 * size_t(runs), 42));
    EXPECT_EQ(report->Functions()->IndexOf(QStringLiteral("PAGECOUNT")), 3);
}

TEST_F(PageTotalTest, RecognisesTheNameInExpressions)
{
    struct Case {
        const char* text;
        bool mentions;
    };
    const Case cases[] = {
        {"PAGECOUNT", true},          {"pagecount", true},
        {"PAGENUMBER/PAGECOUNT", true}, {"IF(PAGECOUNT>1,'s','')", true},
        {"PAGENUMBER", false},        {"PAGECOUNTER", false},
        {"Orders.PAGECOUNT", false},  {"MYPAGECOUNT", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCustomVellum::MentionsPageTotal(QString::fromLatin1(c.text)), c.mentions) << c.text;
}

// A counting run that fails ends the run with its error and leaves the report free.
TEST_F(PageTotalTest, FailureWhileCountingReleasesTheReport)
{
    Build(30, true);
    report->BeforePrint = [](TCustomVellum*, bool&) { throw std::runtime_error("no data today"); };
    EXPECT_THROW(report->GeneratePages(false), std::runtime_error);
    EXPECT_FALSE(report->Busy());
    EXPECT_EQ(report->Functions()->IndexOf(QStringLiteral("PAGECOUNT")), -1);
    report->BeforePrint = nullptr;
    Run();
    EXPECT_EQ(seen, CountedThenDrawn(2));
}

// A cancel while counting stops the whole run: nothing is drawn after it.
TEST_F(PageTotalTest, CancelWhileCountingStopsTheRun)
{
    Build(100, true);
    report->OnEndPage = [](QObject* sender) {
        auto* r = static_cast<TCustomVellum*>(sender);
        if (r->PageCounter() == 2)
            r->CancelRun();
    };
    Run();
    EXPECT_EQ(seen, (std::vector<std::string>{"1/1", "2/2"})) << "only the counting run printed";
    EXPECT_FALSE(report->Busy());
}

// The composite's total counts the pages of all its members, in every member.
TEST_F(CompositeTotalTest, CountsAllItsPages)
{
    // 5 + 30 + 3 details of 27 to a page, and the last report's footer: two pages.
    (new TotalProbe(form.get(), &seen))->SetParent(details[0]);
    (new TotalProbe(form.get(), &seen))->SetParent(details[2]);
    CountRuns();
    composite->GenerateComposite();
    ASSERT_NE(composite->OutputDevice(), nullptr);
    EXPECT_EQ(composite->OutputDevice()->PageTotal(), 2);
    // The members run once to count, seeing the pages reached so far, then once to draw,
    // seeing the document's total.
    EXPECT_EQ(seen, Join({Times(5, "1/1"), Times(3, "2/2"), Times(5, "1/2"), Times(3, "2/2")}));
    EXPECT_EQ(runs, 6);
}

// Without a member that shows it, the composite runs each member once.
TEST_F(CompositeTotalTest, WithoutTotalRunsOnce)
{
    CountRuns();
    composite->GenerateComposite();
    EXPECT_EQ(runs, 3);
}
