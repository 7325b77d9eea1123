// The list example: the report built from COUNTRY, its runs with every preview type, how long
// its report lives, and a missing table.
#include "tests/demo/DemoFixture.h"
#include "tests/support/GateData.h"

#include "demo/build_helpers/BuildHelpers.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExtra/VmExtra.h"
#include "platform/data/Table.h"

#include <QComboBox>
#include <QDir>

using namespace demotest;
using vmtest::SpinUntil;

class ListExample : public DemoFixture {
protected:
    template <class T>
    static std::vector<T*> ChildrenOf(TVmCustomBand* band)
    {
        std::vector<T*> out;
        for (vp::Control* c : band->ControlList())
            if (auto* t = qobject_cast<T*>(c))
                out.push_back(t);
        return out;
    }
};

// Against the list the builder makes of the same table: the second field at half its display
// width, the title, the column captions bold, and each printable of the header and detail rows
// moved left by 5 pixels times its place.
TEST_F(ListExample, BuildsTheCountryListingAndShiftsItsColumns)
{
    std::unique_ptr<TListExampleRun> run = BuildListExample();
    ASSERT_NE(run->report, nullptr);
    ASSERT_NE(run->table, nullptr);
    vp::Table& table = *run->table;
    QStringList names;
    for (int i = 0; i < table.FieldCount(); ++i)
        names << table.Fields(i)->FieldName();
    EXPECT_EQ(run->fields, names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Name"), QStringLiteral("Capital"), QStringLiteral("Continent"),
                                  QStringLiteral("Area"), QStringLiteral("Population")}));

    vp::Table fresh;
    fresh.SetName(QStringLiteral("tbCountry"));
    fresh.SetDatabaseName(QStringLiteral("DBDEMOS"));
    fresh.SetTableName(QStringLiteral("COUNTRY.DB"));
    fresh.Open();
    EXPECT_EQ(table.Fields(1)->DisplayWidth(), fresh.Fields(1)->DisplayWidth() / 2);
    fresh.Fields(1)->SetDisplayWidth(table.Fields(1)->DisplayWidth());
    TCustomVellum* plain = nullptr;
    VmCreateList(plain, nullptr, &fresh, QStringLiteral("Country Listing"), names);
    ASSERT_NE(plain, nullptr);
    std::unique_ptr<TCustomVellum> plainReport(plain);

    TCustomVellum* report = run->report.get();
    const std::vector<TVmLabel*> titles = ChildrenOf<TVmLabel>(report->Bands()->BandByIndex(1));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->Caption(), QStringLiteral("Country Listing"));
    EXPECT_TRUE(report->Bands()->BandByIndex(3)->Font()->Style().testFlag(vp::FontStyle::Bold));
    EXPECT_FALSE(plain->Bands()->BandByIndex(3)->Font()->Style().testFlag(vp::FontStyle::Bold));
    for (int index : {3, 4}) {
        SCOPED_TRACE(index);
        const std::vector<TVmPrintable*> shifted = ChildrenOf<TVmPrintable>(report->Bands()->BandByIndex(index));
        const std::vector<TVmPrintable*> unshifted = ChildrenOf<TVmPrintable>(plain->Bands()->BandByIndex(index));
        ASSERT_EQ(shifted.size(), unshifted.size());
        ASSERT_EQ(shifted.size(), 5u);
        for (size_t i = 0; i < shifted.size(); ++i)
            EXPECT_EQ(shifted[i]->Left(), unshifted[i]->Left() - 5 * int(i)) << i;
    }
}

// Built afresh on every click and freed once its run is over, with every preview type and
// with Print (no printer here: nothing prints).
TEST_F(ListExample, RunsWithEveryPreviewTypeAndIsFreedAfter)
{
    struct Case {
        const char* name;
        const char* button;
        int previewType;
        size_t previews;
    };
    const Case cases[] = {
        {"standard", "btnPreview", 0, 1},
        {"threaded-modal", "btnPreview", 1, 1},
        {"threaded-modeless", "btnPreview", 2, 1},
        {"print", "btnPrint", 0, 0},
    };
    Click("rbCreateList");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closer->shown.clear();
        Child<QComboBox>("cbPreview")->setCurrentIndex(c.previewType);
        Click(c.button);
        ASSERT_TRUE(SpinUntil([&] { return closer->shown.size() == c.previews && window->ListRuns().Pending() == 0; }));
        for (const PreviewCloser::Shown& shown : closer->shown) {
            EXPECT_EQ(shown.outcome, TVmRunOutcome::Completed);
            EXPECT_GE(shown.pages, 1);
            EXPECT_TRUE(shown.geometry.contains(shown.screenArea));
        }
    }
    EXPECT_TRUE(script.errors.empty());
}

// A list run is kept while its threaded preview shows its pages and while its generation goes
// on, whichever ends first: printing or exporting from that preview re-runs the report.
TEST_F(ListExample, RunIsKeptUntilItsPreviewHasClosedAndItsGenerationEnded)
{
    for (bool previewClosesFirst : {false, true}) {
        SCOPED_TRACE(previewClosesFirst ? "preview closes first" : "generation ends first");
        closer->hold = true;
        auto run = std::make_unique<TListExampleRun>();
        auto* report = new TVellum(nullptr);
        run->report.reset(report);
        TVmBand* detail = vmbuild::AddBand(report, report, "Detail", rbDetail, 50);
        vmbuild::NewPrintable<TVmLabel>(report, detail, "Line")->SetCaption(QStringLiteral("Line"));
        auto* gate = new vmtest::GateData(report);
        gate->AddColumn(QStringLiteral("N"), vp::FieldKind::Integer);
        for (int i = 1; i <= 20; ++i)
            gate->AppendRow({i});
        gate->at = 3;
        gate->Open();
        report->SetDataSet(gate);

        TListExampleRuns runs;
        TListExampleRun& kept = runs.Keep(std::move(run));
        runs.Sweep();
        EXPECT_EQ(runs.Pending(), 1);  // not started yet
        report->PreviewThreadedModeless();
        kept.callReturned = true;
        ASSERT_TRUE(SpinUntil([&] { return gate->Reached(); }));
        ASSERT_EQ(PreviewCloser::OpenPreviews().size(), 1u);
        runs.Sweep();
        EXPECT_EQ(runs.Pending(), 1);

        if (previewClosesFirst) {
            PreviewCloser::OpenPreviews().front()->close();
            // The report has not yet taken the closing notice: its run still goes.
            runs.Sweep();
            EXPECT_EQ(runs.Pending(), 1);
        } else {
            gate->Release();
            ASSERT_TRUE(SpinUntil([&] { return !report->Busy() && !report->RunThread(); }));
            runs.Sweep();
            EXPECT_EQ(runs.Pending(), 1);  // the preview still shows its pages
            closer->hold = false;
        }
        ASSERT_TRUE(SpinUntil([&] { return runs.Pending() == 0; }));
        closer->hold = false;
    }
}

TEST_F(ListExample, MissingTableShowsTheDatabaseErrorAndBuildsNothing)
{
    const QString missing = QStringLiteral("sqlite:") + QDir::temp().filePath(QStringLiteral("no-such-folder/none.sqlite"));
    vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), missing);
    Click("rbCreateList");
    Click("btnPreview");
    vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), vp::DemoDatabasePath());
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_FALSE(script.errors[0].isEmpty());
    EXPECT_EQ(window->ListRuns().Pending(), 0);
    EXPECT_TRUE(PreviewCloser::OpenPreviews().empty());
}
