// The PostgreSQL server stops outright while a report reads its rows: the run ends with a
// database error that names the query, at once rather than after a wait, and once the server is
// back the same report runs to exactly what an undisturbed run gives; so does a run after a
// restart between two runs. The server is this test process's own, so stopping it disturbs no
// other test.

#include "tests/Vellum/RunFixture.h"

#include "tests/platform/data/Backends.h"

#include "platform/core/Errors.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/data/Query.h"

#include <functional>
#include <utility>

namespace {

// A query that stops between two records to let the test act.
class PausingQuery : public vp::Query {
public:
    using vp::Query::Query;
    // Calls `between` before move forward number `move` from now; none for a null `between`.
    void PauseBefore(int move, std::function<void()> between)
    {
        m_moves = 0;
        m_at = move;
        m_between = std::move(between);
    }

protected:
    bool DoNext() override
    {
        if (++m_moves == m_at && m_between)
            m_between();
        return vp::Query::DoNext();
    }

private:
    int m_moves = 0;
    int m_at = 0;
    std::function<void()> m_between;
};

class ServerStop : public RunFixture {};

TEST_F(ServerStop, AServerStoppedMidRunEndsTheRunWithADatabaseErrorAndTheNextRunIsWhole)
{
    std::string why;
    const QString conninfo = PostgresConninfo(&why);
    if (conninfo.isEmpty()) {
        if (why.find("not found") != std::string::npos)
            GTEST_SKIP() << "PostgreSQL is not installed here: " << why;
        FAIL() << why;
    }
    vp::SetDatabaseAlias(QStringLiteral("PGSTOP"), QStringLiteral("postgresql:") + conninfo);
    // Rows far larger than the socket's buffers hold: most of them are still on the server when
    // it goes.
    const QString sql = QStringLiteral("SELECT n, repeat('x', 40000) AS pad FROM generate_series(1, 150) AS n");
    auto* rows = new PausingQuery(form.get());
    rows->SetName(QStringLiteral("Rows"));
    rows->SetDatabaseName(QStringLiteral("PGSTOP"));
    rows->SetSQL(sql);
    rows->Open();
    Band("Title", rbTitle, 100);
    TVmBand* detail = Band("Detail", rbDetail, 60);
    Band("Footer", rbPageFooter, 80);
    report->SetDataSet(rows);
    std::vector<int> numbers;
    detail->AfterPrint = [&](TVmCustomBand*, bool) { numbers.push_back(rows->FieldByName(QStringLiteral("n"))->AsInteger()); };

    const std::vector<std::string> undisturbed = Run();
    ASSERT_EQ(numbers.size(), 150u);
    ASSERT_GT(device->PageTotal(), 1);

    numbers.clear();
    bool stopped = false;
    rows->PauseBefore(10, [&] { stopped = StopPostgresAtOnce(&why); });
    try {
        Run();
        ADD_FAILURE() << "every row arrived from a stopped server";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("generate_series"))) << e.what();
    }
    rows->PauseBefore(0, nullptr);
    ASSERT_TRUE(stopped) << why;
    EXPECT_GE(numbers.size(), 10u);
    EXPECT_LT(numbers.size(), 150u);
    EXPECT_FALSE(report->Busy());
    EXPECT_NE(device->State(), vpsPreparing);

    ASSERT_TRUE(StartPostgresAgain(&why)) << why;
    numbers.clear();
    EXPECT_EQ(Run(), undisturbed);
    EXPECT_EQ(numbers.size(), 150u);

    // Stopped and started again while the report waits between two runs, its query open: the
    // next run does not fail once on the connection the server ended, it runs whole.
    ASSERT_TRUE(StopPostgresAtOnce(&why)) << why;
    ASSERT_TRUE(StartPostgresAgain(&why)) << why;
    numbers.clear();
    EXPECT_EQ(Run(), undisturbed);
    EXPECT_EQ(numbers.size(), 150u);
    vp::RemoveDatabaseAlias(QStringLiteral("PGSTOP"));
}

}  // namespace
