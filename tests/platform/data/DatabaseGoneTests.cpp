// The database goes away while a query reads: the PostgreSQL server process of the connection
// is ended by the server's administrator (pg_terminate_backend), or another writer holds the
// SQLite file. The read ends with an error that names the query, and the next open works
// again once the database is back.
#include "tests/platform/data/Backends.h"

#include "platform/core/Errors.h"
#include "platform/data/Database.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/data/Query.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<vp::Query> QueryOn(const QString& alias, const QString& sql)
{
    auto q = std::make_unique<vp::Query>();
    q->SetName(QStringLiteral("Rows"));
    q->SetDatabaseName(alias);
    q->SetSQL(sql);
    return q;
}

TEST(DatabaseGone, ATerminatedServerProcessEndsTheReadAndTheNextOpenConnectsAfresh)
{
    std::string why;
    const QString conninfo = PostgresConninfo(&why);
    if (conninfo.isEmpty()) {
        if (why.find("not found") != std::string::npos)
            GTEST_SKIP() << "PostgreSQL is not installed here: " << why;
        FAIL() << why;
    }
    const QString target = QStringLiteral("postgresql:") + conninfo;
    vp::SetDatabaseAlias(QStringLiteral("PGGONE"), target);
    // More rows than the socket buffers hold, so the read still needs the server process.
    auto q = QueryOn(QStringLiteral("PGGONE"),
                     QStringLiteral("SELECT pg_backend_pid() AS pid, repeat('x', 200) AS pad FROM generate_series(1, 200000)"));
    q->Open();
    const qint64 backend = q->Fields(0)->AsInteger();
    ASSERT_GT(backend, 0);
    auto admin = vp::Database::Open(target);
    admin->Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
    try {
        for (int i = 0; i < 200000 && !q->Eof(); ++i)
            q->Next();
        ADD_FAILURE() << "every row arrived from an ended server process";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("generate_series"))) << e.Message().toStdString();
    }
    q->Close();
    q->SetSQL(QStringLiteral("SELECT pg_backend_pid()"));
    q->Open();
    EXPECT_NE(q->Fields(0)->AsInteger(), backend) << "a connection that was ended is not used again";
    vp::RemoveDatabaseAlias(QStringLiteral("PGGONE"));
}

// Record counts go through a second connection of the query's; when the server ends that one
// alone, the next count opens it afresh.
TEST(DatabaseGone, AnEndedCountingConnectionIsOpenedAfresh)
{
    std::string why;
    const QString conninfo = PostgresConninfo(&why);
    if (conninfo.isEmpty()) {
        if (why.find("not found") != std::string::npos)
            GTEST_SKIP() << "PostgreSQL is not installed here: " << why;
        FAIL() << why;
    }
    const QString target = QStringLiteral("postgresql:") + conninfo;
    vp::SetDatabaseAlias(QStringLiteral("PGCOUNT"), target);
    auto q = QueryOn(QStringLiteral("PGCOUNT"), QStringLiteral("SELECT n FROM generate_series(1, 5) AS n"));
    q->Open();
    ASSERT_EQ(q->RecordCount(), 5);
    auto admin = QueryOn(QStringLiteral("PGCOUNT"),
                         QStringLiteral("SELECT count(pg_terminate_backend(pid, 10000)) AS ended FROM pg_stat_activity "
                                        "WHERE pid <> pg_backend_pid() AND query LIKE '%generate_series%vp_count%'"));
    admin->Open();
    ASSERT_EQ(admin->Fields(0)->AsInteger(), 1) << "the counting connection was not found";
    q->Close();
    q->Open();
    EXPECT_EQ(q->RecordCount(), 5);
    vp::RemoveDatabaseAlias(QStringLiteral("PGCOUNT"));
}

TEST(DatabaseGone, AnSqliteFileHeldByAnotherWriterEndsTheOpenWithAClearError)
{
    QTemporaryDir dir;
    const QString target = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("held.sqlite"));
    {
        auto db = vp::Database::Open(target);
        db->CreateTable(QStringLiteral("Held"), {{QStringLiteral("Id"), QStringLiteral("INTEGER")}}, {QStringLiteral("Id")});
        db->Insert(QStringLiteral("Held"), {QStringLiteral("Id")}, {{7}});
    }
    vp::SetDatabaseAlias(QStringLiteral("SQLITEHELD"), target);
    auto writer = vp::Database::Open(target);
    writer->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    auto q = QueryOn(QStringLiteral("SQLITEHELD"), QStringLiteral("SELECT Id FROM Held"));
    try {
        q->Open();
        ADD_FAILURE() << "the query read a file another writer holds";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(dir.filePath(QStringLiteral("held.sqlite")))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("locked"))) << e.Message().toStdString();
    }
    writer->Execute(QStringLiteral("COMMIT"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 7);
    vp::RemoveDatabaseAlias(QStringLiteral("SQLITEHELD"));
}

}  // namespace
