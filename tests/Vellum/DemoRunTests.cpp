// Reports over the demo database in SQLite and PostgreSQL, run end to end.
#include "tests/Vellum/RunFixture.h"

#include "tests/platform/data/Backends.h"

#include "platform/data/Database.h"
#include "platform/data/DatabaseAliases.h"
#include "tools/demodata/DemoData.h"
#include "platform/core/Locale.h"
#include "platform/data/Query.h"

#include <QTemporaryDir>

namespace {

// Loads the demo data once per backend and gives the alias that reaches it; empty when the
// backend cannot run here (`why` says why).
QString DemoAlias(const std::string& backend, std::string* why)
{
    // Function-local statics make the SQLite demo database get written once per process: the
    // lambda runs only on the first call, and later calls return the alias it registered.
    if (backend == "sqlite") {
        // The directory is static so the SQLite file outlives this call and every test that uses
        // the alias. A local directory would be removed as soon as the function returned.
        static QTemporaryDir dir;
        static QString alias = [] {
            const QString target =
                QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("dbdemos.sqlite"));
            // Open returns a pointer that is dereferenced at once, so the file must be creatable
            // in the temporary directory.
            auto db = vp::Database::Open(target);
            vp::demo::WriteDemoDatabase(*db);
            // Queries name this alias rather than the file path, which keeps the tests independent
            // of where the temporary directory lies.
            vp::SetDatabaseAlias(QStringLiteral("ENGINE_DEMO_SQLITE"), target);
            return QStringLiteral("ENGINE_DEMO_SQLITE");
        }();
        return alias;
    }
    // The reason is kept in a static because the lambda below runs only once. Later calls must
    // still report why the PostgreSQL run was skipped.
    static std::string failure;
    static QString alias = [] {
        // An empty conninfo leaves the alias empty; SetUp then skips every PostgreSQL case with
        // the reason written into `failure`.
        const QString conninfo = PostgresConninfo(&failure);
        if (conninfo.isEmpty())
            return QString();
        const QString target = QStringLiteral("postgresql:") + conninfo;
        auto db = vp::Database::Open(target);
        vp::demo::WriteDemoDatabase(*db);
        vp::SetDatabaseAlias(QStringLiteral("ENGINE_DEMO_PG"), target);
        return QStringLiteral("ENGINE_DEMO_PG");
    }();
    *why = failure;
    return alias;
}

}  // namespace

// Each TEST_P below runs once per backend name; the parameter is the key that DemoAlias switches
// on.
class DemoRun : public RunFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        std::string why;
        // GTEST_SKIP inside SetUp skips the test body; RunFixture::SetUp has already run by then.
        m_alias = DemoAlias(GetParam(), &why);
        if (m_alias.isEmpty())
            GTEST_SKIP() << why;
    }

    vp::Query* NewQuery(const char* name, const QString& sql)
    {
        // The form owns each query, so queries left undeleted are freed when the fixture's form is
        // reset.
        auto* q = new vp::Query(form.get());
        q->SetName(QString::fromLatin1(name));
        q->SetDatabaseName(m_alias);
        q->SetSQL(sql);
        return q;
    }

    // Logs a band with the text of `field` of `data` when it prints.
    void Tag(TVmCustomBand* band, const char* prefix, vp::DataSet* data, const char* field)
    {
        // The lambda reads whatever record `data` is on when the band has printed, so the logged
        // value follows the engine's position in the dataset. `prefix` and `field` are pointers
        // and must outlive the run; string literals do.
        band->AfterPrint = [this, prefix, data, field](TVmCustomBand*, bool) {
            values.push_back(std::string(prefix) + ' ' +
                             data->FieldByName(QString::fromLatin1(field))->AsString().toStdString());
        };
    }

    // The entries are in print order and are compared whole against the sequence built by plain
    // queries.
    std::vector<std::string> values;
    QString m_alias;
};

// The name generator makes the backend name the case's suffix, so failures read as sqlite or
// postgresql.
INSTANTIATE_TEST_SUITE_P(Backends, DemoRun, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_P(DemoRun, CustomersWithTheirOrdersGroupedByTerms)
{
    const QString customers =
        QStringLiteral("SELECT CustNo, Company FROM CUSTOMER WHERE CustNo < 1600 ORDER BY CustNo");
    vp::Query* master = NewQuery("Customers", customers);
    auto* source = new vp::DataSource(form.get());
    source->SetDataSet(master);
    vp::Query* orders = NewQuery(
        "Orders", QStringLiteral("SELECT OrderNo, CustNo, Terms FROM ORDERS WHERE CustNo = :CustNo "
                                 "ORDER BY Terms, OrderNo"));
    // The data source ties the orders query to the customer query, so :CustNo follows the current
    // customer as the master moves.
    orders->SetDataSource(source);
    master->Open();
    orders->Open();

    Band("Title", rbTitle, 100);
    TVmBand* detail = Band("D", rbDetail, 60);
    // The sub detail walks the orders of each customer printed by the report's detail band.
    auto* sub = Band<TVmSubDetail>("S", rbSubDetail, 40);
    sub->SetMaster(report);
    sub->SetDataSet(orders);
    // With PrintIfEmpty off, a customer without orders gives only its "C" line, which matches the
    // expected loop producing nothing for such a customer.
    sub->SetPrintIfEmpty(false);
    auto* group = Band<TVmGroup>("G", rbGroupHeader, 50);
    // The group hangs on the sub detail, so it breaks on Terms within each customer's orders.
    group->SetMaster(sub);
    group->SetExpression(QStringLiteral("Orders.Terms"));
    TVmBand* footer = Band("GF", rbGroupFooter, 30);
    group->SetFooterBand(footer);
    Band("PF", rbPageFooter, 80);
    report->SetDataSet(master);
    Tag(detail, "C", master, "CustNo");
    Tag(group, "T", orders, "Terms");
    Tag(sub, "O", orders, "OrderNo");
    Tag(footer, "/T", orders, "Terms");

    // The same walk done here with plain queries.
    std::vector<std::string> expected;
    // The expected sequence is built by a second, independent walk over the same customers, with
    // no report involved.
    vp::Query* check = NewQuery("Check", customers);
    check->Open();
    int orderCount = 0;
    for (check->First(); !check->Eof(); check->Next()) {
        const QString custNo = check->FieldByName(QStringLiteral("CustNo"))->AsString();
        expected.push_back("C " + custNo.toStdString());
        // The CustNo is pasted into the SQL as a literal. Each query is deleted at the end of its
        // customer so the form does not collect one query per customer.
        vp::Query* o = NewQuery("CheckOrders",
                                QStringLiteral("SELECT OrderNo, Terms FROM ORDERS WHERE CustNo = ") +
                                    custNo + QStringLiteral(" ORDER BY Terms, OrderNo"));
        o->Open();
        // A null `open` means no group has started yet for this customer, which is different from
        // a group whose Terms is empty.
        QString open;
        for (o->First(); !o->Eof(); o->Next()) {
            const QString terms = o->FieldByName(QStringLiteral("Terms"))->AsString();
            // For terms A, A, B this gives: T A, O, O, /T A, T B, O, then the trailing /T B.
            if (!open.isNull() && terms != open)
                expected.push_back("/T " + open.toStdString());
            if (open.isNull() || terms != open)
                expected.push_back("T " + terms.toStdString());
            open = terms;
            expected.push_back("O " + o->FieldByName(QStringLiteral("OrderNo"))->AsString().toStdString());
            ++orderCount;
        }
        if (!open.isNull())
            expected.push_back("/T " + open.toStdString());
        delete o;
    }
    // More than ten orders makes the run long enough to break across pages, which the page checks
    // below rely on.
    ASSERT_GT(orderCount, 10);

    Run();
    EXPECT_EQ(values, expected);
    // At least two pages are needed, so the page footer count also covers a page break.
    EXPECT_GT(device->PageTotal(), 1);
    EXPECT_EQ(device->State(), vpsComplete);
    // The page footer closes every page.
    EXPECT_EQ(std::count_if(log.entries.begin(), log.entries.end(),
                            [](const std::string& e) { return e.find(" PF@") != std::string::npos; }),
              device->PageTotal());
}

// The parameters are bound to "none" and 0 first, so any rows printed must come from values
// refreshed out of the named expressions. TERMS is filled from an expression defined as Terms.
TEST_P(DemoRun, QueryParametersComeFromNamedExpressions)
{
    vp::Query* orders = NewQuery(
        "Orders", QStringLiteral("SELECT OrderNo, Terms, EmpNo FROM ORDERS WHERE Terms = :TERMS "
                                 "AND EmpNo > :MinEmp ORDER BY OrderNo"));
    orders->ParamByName(QStringLiteral("TERMS"))->SetDataType(vp::FieldKind::String);
    orders->ParamByName(QStringLiteral("TERMS"))->SetAsString(QStringLiteral("none"));
    orders->ParamByName(QStringLiteral("MinEmp"))->SetDataType(vp::FieldKind::Integer);
    orders->ParamByName(QStringLiteral("MinEmp"))->SetAsInteger(0);
    orders->Open();
    // An empty result here proves that the rows counted later were not left over from the initial
    // binding.
    ASSERT_TRUE(orders->Eof());

    report->Functions()->Define(QStringLiteral("Terms"), QStringLiteral("'COD'"));
    // "20 + 8" evaluates to 28, the same bound the check query uses as a literal.
    report->Functions()->Define(QStringLiteral("MinEmp"), QStringLiteral("20 + 8"));
    TVmBand* detail = Band("D", rbDetail, 10);
    report->SetDataSet(orders);
    // The empty prefix makes each logged entry a space followed by the Terms, hence " COD" below.
    Tag(detail, "", orders, "Terms");
    std::vector<int> employees;
    // BeforePrint records the EmpNo of each printed order so the MinEmp filter can be checked row
    // by row.
    detail->BeforePrint = [&](TVmCustomBand*, bool&) {
        employees.push_back(orders->FieldByName(QStringLiteral("EmpNo"))->AsInteger());
    };

    vp::Query* check = NewQuery(
        "Check", QStringLiteral("SELECT COUNT(*) AS N FROM ORDERS WHERE Terms = 'COD' AND EmpNo > 28"));
    check->Open();
    const int count = check->FieldByName(QStringLiteral("N"))->AsInteger();
    ASSERT_GT(count, 0);

    Run();
    // The flag shows that the controller refreshed the query parameters for this run.
    EXPECT_TRUE(report->Controller()->QueryRefresh);
    EXPECT_EQ(int(values.size()), count);
    EXPECT_EQ(std::count(values.begin(), values.end(), std::string(" COD")), count);
    for (int e : employees)
        EXPECT_GT(e, 28);
}

// A date parameter takes the text of a named expression read in the short date format, on
// both databases: the employees hired before 1990.
TEST_P(DemoRun, DateParameterFromANamedExpression)
{
    vp::Query* employees = NewQuery(
        "Employees", QStringLiteral("SELECT EmpNo FROM EMPLOYEE WHERE HireDate < :Hired AND "
                                    "EmpNo > :MinEmp ORDER BY EmpNo"));
    employees->ParamByName(QStringLiteral("Hired"))->SetDataType(vp::FieldKind::Date);
    employees->ParamByName(QStringLiteral("MinEmp"))->SetDataType(vp::FieldKind::Integer);
    // The date text comes from DateToStr, so it matches the short date format currently set rather
    // than a fixed spelling.
    report->Functions()->Define(QStringLiteral("Hired"),
                                QLatin1Char('\'') + vp::DateToStr(QDate(1990, 1, 1)) + QLatin1Char('\''));
    report->Functions()->Define(QStringLiteral("MinEmp"), QStringLiteral("0"));

    // RefreshQueryParams needs the environment open, as it is during a run; the query is left
    // active afterwards.
    report->Functions()->Open();  // as during a run
    TVmCustomController::RefreshQueryParams(employees, report->Functions());
    report->Functions()->Close();
    ASSERT_TRUE(employees->Active());
    int count = 0;
    for (employees->First(); !employees->Eof(); employees->Next())
        ++count;
    // Sixteen is the number of demo employees hired before 1990 with EmpNo above 0.
    EXPECT_EQ(count, 16);
}

// Every parameter kind against the result kinds of named expressions: a matching kind is
// assigned, any other leaves the parameter as it was.
TEST_F(RunFixture, QueryParametersTakeOnlyMatchingResultKinds)
{
    // This check runs only on SQLite, since it needs no table and RunFixture is not parameterised.
    std::string why;
    const QString alias = DemoAlias("sqlite", &why);
    ASSERT_FALSE(alias.isEmpty()) << why;
    const auto quoted = [](const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); };
    // The value has nonzero seconds, so a date-time or time round trip that dropped them would
    // fail.
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 30, 15));
    using K = vp::FieldKind;
    struct Case {
        K kind;
        QString expression;
        QVariant expected;  // invalid: the parameter keeps its earlier value
    };
    // The refused cases are: a number into String, a fraction into Integer, an integer into
    // Boolean or Float, text that does not parse as a date, a bare number into DateTime, and
    // anything into Blob.
    const Case cases[] = {
        {K::String, QStringLiteral("'abc' + 'd'"), QStringLiteral("abcd")},
        {K::String, QStringLiteral("42"), {}},
        {K::Integer, QStringLiteral("6 * 7"), 42},
        {K::SmallInt, QStringLiteral("-3"), -3},
        {K::Word, QStringLiteral("7"), 7},
        {K::Integer, QStringLiteral("1.5"), {}},
        {K::Boolean, QStringLiteral("1 < 2"), true},
        {K::Boolean, QStringLiteral("1"), {}},
        {K::Float, QStringLiteral("2.5"), 2.5},
        {K::Currency, QStringLiteral("1.25"), 1.25},
        {K::Float, QStringLiteral("3"), {}},
        {K::Date, quoted(vp::DateToStr(noon.date())), noon.date()},
        {K::Date, QStringLiteral("'not a date'"), {}},
        {K::Time, quoted(vp::TimeToStr(noon.time())), noon.time()},
        {K::DateTime, quoted(vp::DateTimeToStr(noon)), noon},
        {K::DateTime, QStringLiteral("20240229"), {}},
        {K::Blob, QStringLiteral("'x'"), {}},
    };
    // An earlier value of each kind, for the cases that must leave it alone.
    const auto earlier = [](K kind) -> QVariant {
        // SmallInt, Word, Currency, Time and Blob fall to the byte array. Only the Blob case
        // relies on it being kept; the others are overwritten by a match.
        switch (kind) {
        case K::String: return QStringLiteral("earlier");
        case K::Integer: return 99;
        case K::Boolean: return false;
        case K::Float: return 9.5;
        case K::Date: return QDate(2000, 1, 2);
        case K::DateTime: return QDateTime(QDate(2000, 1, 2), QTime(3, 4, 5));
        default: return QByteArray("earlier");
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        auto* query = new vp::Query(form.get());
        query->SetDatabaseName(alias);
        // Selecting the parameter alone lets the query open for every kind without needing a
        // table.
        query->SetSQL(QStringLiteral("SELECT :P AS P"));
        vp::Param* param = query->ParamByName(QStringLiteral("P"));
        param->SetDataType(c.kind);
        param->SetValue(earlier(c.kind));
        // The definition is removed at the end of each pass, so each case defines P afresh.
        report->Functions()->Define(QStringLiteral("P"), c.expression);
        report->Functions()->Open();  // as during a run
        TVmCustomController::RefreshQueryParams(query, report->Functions());
        report->Functions()->Close();
        EXPECT_TRUE(query->Active());
        QVariant value = param->Value();
        // The stored date-time is rebuilt from its date and time alone, so a difference in time
        // spec does not fail a value with the same wall clock.
        if (value.typeId() == QMetaType::QDateTime)  // compared as wall time
            value = QDateTime(value.toDateTime().date(), value.toDateTime().time());
        EXPECT_EQ(value, c.expected.isValid() ? c.expected : earlier(c.kind));
        report->Functions()->Remove(QStringLiteral("P"));
        delete query;
    }
}
