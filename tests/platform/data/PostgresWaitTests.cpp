// Reads that wait for a PostgreSQL server: a statement held up by another session's lock ends
// with the read timeout or with a stop request, never waits for ever.
#include "tests/platform/data/Backends.h"

#include "platform/data/DataCancel.h"
#include "platform/data/Database.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/core/Errors.h"
#include "platform/data/Query.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <thread>

namespace {

class PostgresWait : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string why;
        const QString conninfo = PostgresConninfo(&why);
        s_target = conninfo.isEmpty() ? QString() : QStringLiteral("postgresql:") + conninfo;
        s_why = why;
    }

    void SetUp() override
    {
        if (s_target.isEmpty()) {
            if (s_why.find("not found") != std::string::npos)
                GTEST_SKIP() << "PostgreSQL is not installed here: " << s_why;
            FAIL() << s_why;
        }
        m_db = vp::Database::Open(s_target);
        m_db->CreateTable(QStringLiteral("Held"), {{QStringLiteral("Id"), QStringLiteral("INTEGER")}},
                          {QStringLiteral("Id")});
        m_db->Insert(QStringLiteral("Held"), {QStringLiteral("Id")}, {{7}});
        vp::SetDatabaseAlias(QStringLiteral("PGWAIT"), s_target);
        // Another session holds the table, so every read of it waits until that session ends.
        m_locker = vp::Database::Open(s_target);
        m_locker->Begin();
        m_locker->Execute(QStringLiteral("LOCK TABLE held IN ACCESS EXCLUSIVE MODE"));
        // Should a wait not end, the table is freed after a while: a regression fails, not hangs.
        m_watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_finished.load(); }))
                ReleaseLocked();
        });
    }

    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
        if (m_watchdog.joinable())
            m_watchdog.join();
        Release();
        qunsetenv("VELLUM_PG_READ_TIMEOUT");
        vp::RemoveDatabaseAlias(QStringLiteral("PGWAIT"));
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ReleaseLocked();
    }

    void ReleaseLocked()
    {
        if (m_locker)
            m_locker->Commit();
        m_locker.reset();
    }

    static std::unique_ptr<vp::Query> HeldQuery()
    {
        auto q = std::make_unique<vp::Query>();
        q->SetName(QStringLiteral("Orders"));
        q->SetDatabaseName(QStringLiteral("PGWAIT"));
        q->SetSQL(QStringLiteral("SELECT Id FROM held WHERE Id > 0"));
        return q;
    }

    static inline QString s_target;
    static inline std::string s_why;
    std::unique_ptr<vp::Database> m_db;
    std::unique_ptr<vp::Database> m_locker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Atomic as well as locked: the thread checker of this compiler does not see the lock
    // taken back at the end of a timed wait.
    std::atomic<bool> m_finished{false};
    std::thread m_watchdog;
};

TEST_F(PostgresWait, ASilentServerEndsTheReadWithAnErrorNamingTheQuery)
{
    qputenv("VELLUM_PG_READ_TIMEOUT", "1");
    std::unique_ptr<vp::Query> q = HeldQuery();
    try {
        q->Open();
        ADD_FAILURE() << "the read waited until the lock went";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("SELECT Id FROM held WHERE Id > 0"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("VELLUM_PG_READ_TIMEOUT"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(q->Active());
    // The statement was cancelled on the server: once the table is free the same dataset reads.
    Release();
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->Fields(0)->AsInteger(), 7);
}

TEST_F(PostgresWait, AStopRequestEndsTheWait)
{
    qputenv("VELLUM_PG_READ_TIMEOUT", "600");
    std::atomic<bool> stop{false};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    std::unique_ptr<vp::Query> q = HeldQuery();
    bool ended = false;
    {
        const vp::DataCancelScope scope([&] { return stop.load(); });
        try {
            q->Open();
        } catch (const vp::EDatabaseError& e) {
            ended = true;
            EXPECT_TRUE(e.Message().contains(QStringLiteral("cancelled"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("SELECT Id FROM held"))) << e.Message().toStdString();
        }
    }
    user.join();
    EXPECT_TRUE(ended) << "the read went on until the table was free";
}

TEST_F(PostgresWait, AStoppedServerProcessEndsTheReadAndTheNextOpenConnectsAfresh)
{
    Release();
    qputenv("VELLUM_PG_READ_TIMEOUT", "1");
    auto q = std::make_unique<vp::Query>();
    q->SetName(QStringLiteral("Rows"));
    q->SetDatabaseName(QStringLiteral("PGWAIT"));
    // More rows than the socket buffers hold, so reading them needs the server process.
    q->SetSQL(QStringLiteral("SELECT pg_backend_pid() AS pid, repeat('x', 200) AS pad FROM generate_series(1, 200000)"));
    q->Open();
    const pid_t backend = pid_t(q->Fields(0)->AsInteger());
    ASSERT_GT(backend, 0);
    if (::kill(backend, SIGSTOP) != 0)
        GTEST_SKIP() << "cannot stop the server process here: " << std::strerror(errno);
    try {
        for (int i = 0; i < 200000 && !q->Eof(); ++i)
            q->Next();
        ADD_FAILURE() << "every row arrived from a stopped server process";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("generate_series"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("VELLUM_PG_READ_TIMEOUT"))) << e.Message().toStdString();
    }
    ::kill(backend, SIGCONT);
    q->Close();
    q->SetSQL(QStringLiteral("SELECT pg_backend_pid()"));
    q->Open();
    EXPECT_NE(q->Fields(0)->AsInteger(), backend) << "a connection given up is not used again";
}

}  // namespace
