// Walking a query through the dataset layer against a bare sqlite3 step loop over the same
// query, and the memory a walk takes as the row count grows.
//
//   bench_dataset                       all of it
//   bench_dataset --benchmark_filter=Walk
#include "tests/platform/data/Backends.h"
#include "platform/data/Database.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/data/Query.h"

#include "bench/ProcessMemory.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

namespace {

// Both SQLite walks share this query, ordered by the primary key so every pass reads the rows in
// the same order; the PostgreSQL walk uses the same columns from its own table.
const char* const kSelect = "SELECT Id, Name, Amount, Price, Stamp, Notes FROM t ORDER BY Id";

// A SQLite file with `rows` rows of mixed kinds, made once per size.
QString Database(int rows)
{
    // One temporary directory serves the whole process, and the files in it last until it is
    // destroyed at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vp-bench-XXXXXX"));
    // Maps a row count to its file path, so asking again for a size reuses the file instead of
    // rebuilding it.
    static std::map<int, QString> made;
    auto it = made.find(rows);
    if (it != made.end())
        return it->second;
    QString path = dir.filePath(QStringLiteral("rows%1.sqlite").arg(rows));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // One script creates the table and fills it from a recursive counter running from 1 to rows.
    // For rows = 3 it inserts Ids 1 to 3 with Amount 1.5, 3.0 and 4.5, and Price is (x % 1000) *
    // 0.25, so prices repeat every 1000 rows.
    std::string sql =
        "CREATE TABLE t (Id INTEGER PRIMARY KEY, Name VARCHAR(30), Amount FLOAT, Price CURRENCY, "
        "Stamp DATETIME, Notes MEMO);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
        std::to_string(rows) +
        ") INSERT INTO t SELECT x, 'Customer number ' || x, x * 1.5, (x % 1000) * 0.25, "
        "datetime(631152000 + x * 3600, 'unixepoch'), 'A note of some length for row ' || x FROM c;";
    char* error = nullptr;
    // A failed setup ends the process rather than timing walks over a missing or empty table.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "setup failed: %s\n", error);
        std::abort();
    }
    sqlite3_close(db);
    made[rows] = path;
    // Registers the alias BENCH<rows> so a vp::Query can reach the file by database name; this
    // happens only when the file is first made.
    vp::SetDatabaseAlias(QStringLiteral("BENCH%1").arg(rows), QStringLiteral("sqlite:") + path);
    return path;
}

// Every field of every record read through its typed accessor.
void BM_WalkDataSet(benchmark::State& state)
{
    const int rows = int(state.range(0));
    // Called only for its side effect of making the file and the alias that the query names.
    Database(rows);
    vp::Query q;
    q.SetDatabaseName(QStringLiteral("BENCH%1").arg(rows));
    q.SetSQL(QString::fromLatin1(kSelect));
    // The query is opened afresh on each iteration, so opening and running the statement are timed
    // together with the walk.
    for (auto _ : state) {
        q.Open();
        qint64 sum = 0;
        for (; !q.Eof(); q.Next()) {
            // Adding something from every field keeps each typed read from being optimised away;
            // the sum itself means nothing.
            sum += q.Fields(0)->AsInteger();
            sum += q.Fields(1)->AsString().size();
            sum += qint64(q.Fields(2)->AsFloat());
            sum += qint64(q.Fields(3)->AsFloat());
            sum += q.Fields(4)->AsDateTime().date().day();
            sum += q.Fields(5)->AsString().size();
        }
        benchmark::DoNotOptimize(sum);
        q.Close();
    }
    // Items are rows, so the rate reported can be compared directly with the raw walk's.
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_WalkDataSet)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same query and the same reads (text, numbers, the date parsed) with sqlite3 alone.
void BM_WalkRawSqlite(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QString path = Database(rows);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared once, outside the loop, so here only reset and stepping are timed,
    // unlike the dataset walk, which times its open.
    sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
    for (auto _ : state) {
        // Reset rewinds the statement to before its first row, so each iteration walks all rows
        // again.
        sqlite3_reset(stmt);
        long long sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 0);
            // The text is fetched as well as its length, matching the cost of AsString in the
            // dataset walk.
            sum += sqlite3_column_bytes(stmt, 1) + (sqlite3_column_text(stmt, 1) != nullptr);
            sum += (long long)sqlite3_column_double(stmt, 2);
            sum += (long long)sqlite3_column_double(stmt, 3);
            const unsigned char* stamp = sqlite3_column_text(stmt, 4);
            // SQLite's datetime() writes YYYY-MM-DD HH:MM:SS, so characters 8 and 9 are the day
            // digits; for "2001-03-07 05:00:00" this adds 7.
            sum += (stamp[8] - '0') * 10 + (stamp[9] - '0');
            sum += sqlite3_column_bytes(stmt, 5) + (sqlite3_column_text(stmt, 5) != nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_WalkRawSqlite)->Arg(100000)->Unit(benchmark::kMillisecond);

// Walks `q` once per iteration, sampling resident memory along the way; reports the most it
// grew over a walk.
void WalkAndSampleMemory(benchmark::State& state, vp::Query& q, int rows)
{
    const auto resident = [] { return vmbench::ProcStatusKB("VmRSS:"); };
    long growth = 0;
    for (auto _ : state) {
        const long before = resident();
        long peak = before;
        q.Open();
        int n = 0;
        for (; !q.Eof(); q.Next()) {
            benchmark::DoNotOptimize(q.Fields(5)->AsString());
            // A sample every 10000 rows keeps the cost of reading memory small next to the walk:
            // 100000 rows take 10 samples plus the one after the loop.
            if (++n % 10000 == 0)
                peak = std::max(peak, resident());
        }
        // One last sample after the final row covers walks shorter than 10000 rows and the rows
        // after the last multiple.
        peak = std::max(peak, resident());
        q.Close();
        // Growth is the highest peak above the start of its own iteration, taken across
        // iterations; with Iterations(1) it comes from the one walk.
        growth = std::max(growth, peak - before);
    }
    state.counters["rss_growth_KiB"] = double(growth);
    state.SetItemsProcessed(state.iterations() * rows);
}

// Resident memory gained while walking all rows, sampled along the way: it must not grow with
// the row count.
void BM_WalkMemory(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Database(rows);
    vp::Query q;
    q.SetDatabaseName(QStringLiteral("BENCH%1").arg(rows));
    q.SetSQL(QString::fromLatin1(kSelect));
    WalkAndSampleMemory(state, q, rows);
}
// A single iteration for each size, so growth is compared across 10000, 100000 and 1000000 rows
// rather than averaged.
BENCHMARK(BM_WalkMemory)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same walk on PostgreSQL (a throwaway server, as the tests start it).
void BM_WalkMemoryPostgres(benchmark::State& state)
{
    const int rows = int(state.range(0));
    std::string why;
    QString conninfo = PostgresConninfo(&why);
    // An empty conninfo means no server is available; the benchmark is skipped with the reason
    // left in why.
    if (conninfo.isEmpty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    // Tables are made once per size in this process; operator[] yields false for a size not seen
    // yet.
    static std::map<int, bool> made;
    const QString alias = QStringLiteral("BENCHPG%1").arg(rows);
    if (!made[rows]) {
        auto db = vp::Database::Open(QStringLiteral("postgresql:") + conninfo);
        const QString table = QStringLiteral("t%1").arg(rows);
        // The table is dropped first, so one left by an earlier run is replaced rather than
        // reused.
        db->Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        // The SQL modulo is written as %% while passing through the arg() calls and is turned back
        // into a single % afterwards.
        db->Execute(QStringLiteral("CREATE TABLE %1 AS SELECT g AS Id, 'Customer number ' || g AS Name, "
                                   "g * 1.5 AS Amount, (g %% 1000) * 0.25 AS Price, "
                                   "timestamp '1990-01-01' + g * interval '1 hour' AS Stamp, "
                                   "'A note of some length for row ' || g AS Notes FROM generate_series(1, %2) AS g")
                        .arg(table)
                        .arg(rows)
                        .replace(QStringLiteral("%%"), QStringLiteral("%")));
        vp::SetDatabaseAlias(alias, QStringLiteral("postgresql:") + conninfo);
        made[rows] = true;
    }
    vp::Query q;
    q.SetDatabaseName(alias);
    // Reads the table t<rows> that was made above for this size.
    q.SetSQL(QStringLiteral("SELECT Id, Name, Amount, Price, Stamp, Notes FROM t%1 ORDER BY Id").arg(rows));
    WalkAndSampleMemory(state, q, rows);
}
BENCHMARK(BM_WalkMemoryPostgres)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
