// Queries, parameters, master/detail links, tables and errors on every SQL backend.
#include "tests/platform/data/Backends.h"

#include "platform/data/DatabaseAliases.h"
#include "platform/core/Errors.h"
#include "platform/core/Locale.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"

#include <gtest/gtest.h>

#include "tests/platform/data/QtPrinters.h"

#include <thread>

namespace {

const std::vector<Backend::ColumnDecl> kPeople = {
    {QStringLiteral("Id"), QStringLiteral("INTEGER")},     {QStringLiteral("Name"), QStringLiteral("VARCHAR(20)")},
    {QStringLiteral("Small"), QStringLiteral("SMALLINT")}, {QStringLiteral("Amount"), QStringLiteral("FLOAT")},
    {QStringLiteral("Price"), QStringLiteral("CURRENCY")}, {QStringLiteral("Flag"), QStringLiteral("BOOLEAN")},
    {QStringLiteral("Born"), QStringLiteral("DATE")},      {QStringLiteral("At"), QStringLiteral("TIME")},
    {QStringLiteral("Hired"), QStringLiteral("DATETIME")}, {QStringLiteral("Ratio"), QStringLiteral("NUMERIC(10,4)")},
    {QStringLiteral("Code"), QStringLiteral("WORD")},
};

std::vector<std::vector<QVariant>> PeopleRows()
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= 12; ++i)
        rows.push_back({i, QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0')), 100 + i, i * 1.5, i * 10.25,
                        i % 2 == 0, QDate(1980 + i, i, i), QTime(i, 2 * i, 0),
                        QDateTime(QDate(1984 + i, 12, 31), QTime(23, 59, 0)), i / 8.0, 1000 + i});
    return rows;
}

class QuerySuite : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        m_backend = MakeBackend(GetParam());
        if (!m_backend)
            GTEST_SKIP() << "backend " << GetParam() << " is not available here";
        m_backend->CreateTable(QStringLiteral("PEOPLE"), kPeople, PeopleRows());
    }
    std::unique_ptr<vp::Query> NewQuery(const QStringList& sql)
    {
        auto q = std::make_unique<vp::Query>();
        q->SetName(QStringLiteral("qryTest"));
        q->SetDatabaseName(m_backend->Alias());
        q->SetSQL(sql);
        return q;
    }
    std::vector<int> Ids(vp::DataSet& ds)
    {
        std::vector<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.push_back(ds.Fields(0)->AsInteger());
        return ids;
    }
    std::unique_ptr<Backend> m_backend;
};

TEST_P(QuerySuite, ParametersOfEveryType)
{
    struct Case {
        const char* name;
        const char* where;
        std::function<void(vp::Param&)> set;
        vp::FieldKind type;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"string", "Name = :P", [](vp::Param& p) { p.SetAsString(QStringLiteral("Person 03")); }, vp::FieldKind::String, {3}},
        {"integer", "Id > :P", [](vp::Param& p) { p.SetAsInteger(10); }, vp::FieldKind::Integer, {11, 12}},
        {"smallint", "Small = :P", [](vp::Param& p) { p.SetAsSmallInt(105); }, vp::FieldKind::SmallInt, {5}},
        {"word", "Code = :P", [](vp::Param& p) { p.SetAsWord(1007); }, vp::FieldKind::Word, {7}},
        {"float", "Amount = :P", [](vp::Param& p) { p.SetAsFloat(4.5); }, vp::FieldKind::Float, {3}},
        {"currency", "Price >= :P", [](vp::Param& p) { p.SetAsCurrency(112.75); }, vp::FieldKind::Currency, {11, 12}},
        {"bcd", "Ratio = :P", [](vp::Param& p) { p.SetAsBCD(0.5); }, vp::FieldKind::BCD, {4}},
        {"boolean", "Flag = :P AND Id < 5", [](vp::Param& p) { p.SetAsBoolean(true); }, vp::FieldKind::Boolean, {2, 4}},
        {"date", "Born = :P", [](vp::Param& p) { p.SetAsDate(QDate(1986, 6, 6)); }, vp::FieldKind::Date, {6}},
        {"time", "At = :P", [](vp::Param& p) { p.SetAsTime(QTime(9, 18, 0)); }, vp::FieldKind::Time, {9}},
        {"datetime", "Hired < :P", [](vp::Param& p) { p.SetAsDateTime(QDateTime(QDate(1987, 12, 31), QTime(23, 59))); },
         vp::FieldKind::DateTime, {1, 2}},
        {"float from text", "Amount = :P",
         [](vp::Param& p) {
             p.SetDataType(vp::FieldKind::Float);
             p.SetValue(QStringLiteral("6"));
         },
         vp::FieldKind::Float, {4}},
        {"null", "Name = :P", [](vp::Param& p) { p.Clear(); }, vp::FieldKind::Unknown, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = NewQuery({QStringLiteral("SELECT Id FROM people"), QStringLiteral("WHERE ") + QString::fromLatin1(c.where),
                           QStringLiteral("ORDER BY Id")});
        ASSERT_EQ(q->ParamCount(), 1);
        c.set(*q->ParamByName(QStringLiteral("p")));
        EXPECT_EQ(q->Params(0)->DataType(), c.type);
        q->Open();
        EXPECT_EQ(Ids(*q), c.ids);
    }
}

TEST_P(QuerySuite, ParameterChangesTakeEffectOnReopen)
{
    auto q = NewQuery({QStringLiteral("SELECT Id FROM people WHERE Id = :A OR Id = :b OR Id = :a ORDER BY Id")});
    ASSERT_EQ(q->ParamCount(), 2);  // one parameter per name, without regard to case
    EXPECT_EQ(q->Params(0)->Name(), QStringLiteral("A"));
    EXPECT_EQ(q->Params(1)->Name(), QStringLiteral("b"));
    q->ParamByName(QStringLiteral("a"))->SetAsInteger(2);
    q->ParamByName(QStringLiteral("B"))->SetAsInteger(5);
    q->Open();
    EXPECT_EQ(Ids(*q), (std::vector<int>{2, 5}));
    q->ParamByName(QStringLiteral("a"))->SetAsInteger(7);
    EXPECT_EQ(Ids(*q), (std::vector<int>{2, 5}));  // still the old values
    q->Close();
    q->Open();
    EXPECT_EQ(Ids(*q), (std::vector<int>{5, 7}));
    EXPECT_EQ(q->PrepareCount(), 1);  // prepared once, bound again
    // Values are bound, never pasted: a quote in a value is just a character.
    q->ParamByName(QStringLiteral("a"))->SetAsString(QStringLiteral("1 OR 1=1"));
    q->ParamByName(QStringLiteral("a"))->SetDataType(vp::FieldKind::String);
    q->ParamByName(QStringLiteral("b"))->SetAsString(QStringLiteral("x' OR 'a'='a"));
    q->Close();
    auto injection = NewQuery({QStringLiteral("SELECT Id FROM people WHERE Name = :N")});
    injection->ParamByName(QStringLiteral("N"))->SetAsString(QStringLiteral("x' OR 'a'='a"));
    injection->Open();
    EXPECT_TRUE(injection->Eof());
}

TEST_P(QuerySuite, MasterDetailReopensWhenMasterMoves)
{
    m_backend->CreateTable(QStringLiteral("ORDERS"),
                           {{QStringLiteral("OrderNo"), QStringLiteral("FLOAT")}, {QStringLiteral("CustNo"), QStringLiteral("FLOAT")}},
                           {{1001.0, 1.0}, {1002.0, 1.0}, {1003.0, 3.0}, {1004.0, 1.0}});
    auto master = NewQuery({QStringLiteral("SELECT Id AS CustNo, Name FROM people WHERE Id <= 4 ORDER BY Id")});
    vp::DataSource source;
    source.SetDataSet(master.get());
    auto detail = NewQuery({QStringLiteral("select * from orders "), QStringLiteral("WHERE (CustNo = :CustNo)"),
                            QStringLiteral("order by custno, OrderNo")});
    detail->Params(0)->SetDataType(vp::FieldKind::Float);
    detail->SetDataSource(&source);
    detail->Open();  // master closed: no customer, no orders
    EXPECT_TRUE(detail->Eof());
    master->Open();
    std::vector<std::vector<int>> seen;
    for (master->First(); !master->Eof(); master->Next())
        seen.push_back(Ids(*detail));
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1001, 1002, 1004}, {}, {1003}, {}}));
    // Eof on the master leaves it on its last record, and the detail with it.
    EXPECT_TRUE(detail->Eof());
    master->Prior();
    EXPECT_EQ(Ids(*detail), (std::vector<int>{1003}));
    EXPECT_EQ(detail->PrepareCount(), 1);
    // The link goes when the data source goes.
    master->First();
    detail->SetDataSource(nullptr);
    master->Next();
    EXPECT_EQ(Ids(*detail), (std::vector<int>{1001, 1002, 1004}));
}

TEST_P(QuerySuite, DateLiteralsInShortDateFormat)
{
    struct Case {
        const char* sql;
        std::vector<int> ids;
    };
    // Hired: 1985-12-31 23:59 for Id 1, a year later for each next Id.
    const Case cases[] = {
        {"SELECT * FROM people WHERE Hired < '01/01/1990' ORDER BY Id", {1, 2, 3, 4, 5}},
        {"SELECT * FROM people WHERE '01/01/1990' > Hired ORDER BY Id", {1, 2, 3, 4, 5}},
        {"SELECT * FROM people WHERE Hired >= '1/1/90' ORDER BY Id", {6, 7, 8, 9, 10, 11, 12}},
        {"SELECT * FROM people WHERE Born = '3/3/1983' ORDER BY Id", {3}},
        {"SELECT * FROM people WHERE Born BETWEEN '1/1/1984' AND '12/31/1986' ORDER BY Id", {4, 5, 6}},
        {"SELECT * FROM people WHERE Name <> '01/01/1990' AND Id = 1", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto q = NewQuery({QString::fromLatin1(c.sql)});
        q->Open();
        EXPECT_EQ(Ids(*q), c.ids);
    }
    // The form letter's query, as it stands in three lines.
    auto letter = NewQuery({QStringLiteral("SELECT *"), QStringLiteral("FROM People"),
                            QStringLiteral("WHERE Hired < '01/01/1990'")});
    letter->Open();
    EXPECT_EQ(letter->RecordCount(), 5);
}

TEST_P(QuerySuite, TablesByNameAndOrder)
{
    vp::Table table;
    table.SetName(QStringLiteral("tbPeople"));
    table.SetDatabaseName(m_backend->Alias());
    table.SetTableName(QStringLiteral("PEOPLE.DB"));
    table.SetReadOnly(true);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 12);
    EXPECT_EQ(table.FieldCount(), int(kPeople.size()));
    EXPECT_EQ(table.Fields(1)->FieldName(), QStringLiteral("Name"));
    EXPECT_EQ(table.Fields(0)->AsInteger(), 1);  // primary key order
    table.Close();
    table.SetIndexFieldNames(QStringLiteral("Flag;Id"));
    table.Open();
    std::vector<int> ids = Ids(table);
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 5, 7, 9, 11, 2, 4, 6, 8, 10, 12}));
    table.Close();
    table.SetIndexFieldNames(QString());
    table.SetIndexName(QStringLiteral("NoSuchIndex"));
    try {
        table.Open();
        FAIL() << "opened with a missing index";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'NoSuchIndex'"))) << e.what();
    }
}

TEST_P(QuerySuite, PriorBeyondTheKeptRows)
{
    auto q = NewQuery({QStringLiteral("SELECT Id FROM people ORDER BY Id")});
    q->Open();
    while (!q->Eof())
        q->Next();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 12);
    for (int expected = 11; expected >= 1; --expected) {
        q->Prior();
        ASSERT_EQ(q->Fields(0)->AsInteger(), expected);
    }
    q->Prior();
    EXPECT_TRUE(q->Bof());
    q->Next();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 2);
    EXPECT_EQ(q->RecordCount(), 12);
}

TEST_P(QuerySuite, LongResultAbandonedPartWay)
{
    // Leaving a long result early (back to First, or closing) must neither read it all into
    // memory nor wait for it.
    const bool pg = GetParam() == "postgresql";
    auto q = NewQuery({pg ? QStringLiteral("SELECT g AS Id FROM generate_series(1, 300000) AS g")
                          : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                           "WHERE x < 300000) SELECT x AS Id FROM c")});
    q->Open();
    for (int i = 0; i < 5; ++i)
        q->Next();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 6);
    q->First();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 1);
    q->Next();
    q->Close();
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 1);
    EXPECT_EQ(q->RecordCount(), 300000);
}

TEST_P(QuerySuite, OpenedOnOneThreadWalkedOnAnother)
{
    auto q = NewQuery({QStringLiteral("SELECT Id, Name FROM people ORDER BY Id")});
    q->Open();
    std::vector<int> ids;
    std::thread worker([&] {
        for (; !q->Eof(); q->Next())
            ids.push_back(q->Fields(0)->AsInteger());
        q->Close();
        q->Open();
    });
    worker.join();
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(q->Fields(1)->AsString(), QStringLiteral("Person 01"));
}

TEST_P(QuerySuite, ClearErrors)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<const char*> mentions;
    };
    const Case cases[] = {
        {"missing table",
         [&] {
             vp::Table t;
             t.SetName(QStringLiteral("tbMissing"));
             t.SetDatabaseName(m_backend->Alias());
             t.SetTableName(QStringLiteral("NOSUCH.DB"));
             t.Open();
         },
         {"tbMissing", "NOSUCH.DB"}},
        {"unknown alias",
         [&] {
             auto q = NewQuery({QStringLiteral("SELECT 1")});
             q->SetDatabaseName(QStringLiteral("NOALIAS"));
             q->Open();
         },
         {"qryTest", "NOALIAS"}},
        {"no alias",
         [&] {
             auto q = NewQuery({QStringLiteral("SELECT 1")});
             q->SetDatabaseName(QString());
             q->Open();
         },
         {"qryTest", "DatabaseName"}},
        {"sql error", [&] { NewQuery({QStringLiteral("SELEC Id FROM people")})->Open(); }, {"SELEC Id FROM people"}},
        {"missing table in sql", [&] { NewQuery({QStringLiteral("SELECT * FROM nowhere")})->Open(); }, {"nowhere"}},
        {"wrong parameter name",
         [&] { NewQuery({QStringLiteral("SELECT * FROM people WHERE Id = :Id")})->ParamByName(QStringLiteral("CustNo")); },
         {"qryTest", "CustNo"}},
        {"bad parameter value",
         [&] {
             auto q = NewQuery({QStringLiteral("SELECT * FROM people WHERE Id = :Id")});
             q->Params(0)->SetDataType(vp::FieldKind::Integer);
             q->Params(0)->SetValue(QStringLiteral("abc"));
             q->Open();
         },
         {"'Id'", "abc"}},
        {"unknown field",
         [&] {
             auto q = NewQuery({QStringLiteral("SELECT * FROM people")});
             q->Open();
             q->FieldByName(QStringLiteral("Salary"));
         },
         {"qryTest", "Salary"}},
        {"empty sql", [&] { NewQuery({QString()})->Open(); }, {"qryTest", "SQL"}},
        {"error at the first row",
         [&] {
             auto q = NewQuery({QStringLiteral("SELECT abs(-9223372036854775807 - 1) AS Boom")});
             try {
                 q->Open();
             } catch (...) {
                 EXPECT_FALSE(q->Active());
                 throw;
             }
         },
         {"abs"}},
        {"two statements", [&] { NewQuery({QStringLiteral("SELECT 1; DROP TABLE people")})->Open(); }, {"qryTest"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const vp::EDatabaseError& e) {
            for (const char* m : c.mentions)
                EXPECT_TRUE(e.Message().contains(QString::fromLatin1(m), Qt::CaseInsensitive))
                    << e.what() << " does not mention " << m;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, QuerySuite, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(DatabaseAliases, TargetsAndRedaction)
{
    EXPECT_FALSE(vp::ResolveDatabaseAlias(QStringLiteral("VPTEST_NOTHING")).has_value());
    auto demo = vp::ResolveDatabaseAlias(QStringLiteral("dbdemos"));
    ASSERT_TRUE(demo.has_value());
    EXPECT_EQ(demo->driver, vp::DatabaseTarget::Driver::SQLite);
    EXPECT_TRUE(demo->location.endsWith(QStringLiteral("dbdemos.sqlite")));

    qputenv("VELLUM_ALIAS_VPTEST_ENV", "postgresql://reports:s3cret@db.example.com/demo");
    auto env = vp::ResolveDatabaseAlias(QStringLiteral("vptest_env"));
    ASSERT_TRUE(env.has_value());
    EXPECT_EQ(env->driver, vp::DatabaseTarget::Driver::PostgreSQL);
    vp::SetDatabaseAlias(QStringLiteral("VPTEST_ENV"), QStringLiteral("sqlite:/tmp/other.sqlite"));
    EXPECT_EQ(vp::ResolveDatabaseAlias(QStringLiteral("VPTEST_ENV"))->location, QStringLiteral("/tmp/other.sqlite"));
    vp::RemoveDatabaseAlias(QStringLiteral("VPTEST_ENV"));
    qunsetenv("VELLUM_ALIAS_VPTEST_ENV");

    vp::SetDatabaseAlias(QStringLiteral("VPTEST_BAD"), QStringLiteral("mysql://x"));
    EXPECT_THROW(vp::ResolveDatabaseAlias(QStringLiteral("VPTEST_BAD")), vp::EDatabaseError);

    const struct {
        const char* in;
        const char* out;
    } redactions[] = {
        {"host=db password=s3cret user=me", "host=db password=*** user=me"},
        {"host=db PASSWORD = 'a b' user=me", "host=db PASSWORD = *** user=me"},
        {"postgresql://me:s3cret@db/demo", "postgresql://me:***@db/demo"},
        {"postgresql://db/demo?password=s3cret&sslmode=require", "postgresql://db/demo?password=***&sslmode=require"},
        {"host=db user=me", "host=db user=me"},
    };
    for (const auto& r : redactions)
        EXPECT_EQ(vp::RedactCredentials(QString::fromLatin1(r.in)), QString::fromLatin1(r.out));
}

TEST(DatabaseAliases, FailedConnectionHidesThePassword)
{
    vp::SetDatabaseAlias(QStringLiteral("VPTEST_DOWN"),
                         QStringLiteral("postgresql:host=/nonexistent-socket-dir port=1 user=me password=s3cret"));
    vp::Query q;
    q.SetDatabaseName(QStringLiteral("VPTEST_DOWN"));
    q.SetSQL(QStringLiteral("SELECT 1"));
    try {
        q.Open();
        FAIL() << "connected to nothing";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_FALSE(e.Message().contains(QStringLiteral("s3cret"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("VPTEST_DOWN"))) << e.what();
    }
    vp::RemoveDatabaseAlias(QStringLiteral("VPTEST_DOWN"));
}

}  // namespace
