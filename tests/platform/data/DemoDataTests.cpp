// The generated demo database, on SQLite and on PostgreSQL: every table and field the demo
// reports name, with their kinds, and the content the reports rely on.
#include "tests/platform/data/Backends.h"

#include "platform/data/Database.h"
#include "platform/data/DatabaseAliases.h"
#include "tools/demodata/DemoData.h"
#include "platform/core/Errors.h"
#include "platform/core/Locale.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/platform/data/QtPrinters.h"

#include <set>

namespace {

// Loads the demo data once per backend and gives the alias that reaches it.
QString DemoAlias(const std::string& backend)
{
    // The SQLite database lives in a function-static temporary directory, so the file lasts for
    // the whole process. The lambda runs only once, so the demo data is written and the alias
    // registered once, whichever test comes first.
    if (backend == "sqlite") {
        static QTemporaryDir dir;
        static QString alias = [] {
            QString target = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("dbdemos.sqlite"));
            auto db = vp::Database::Open(target);
            vp::demo::WriteDemoDatabase(*db);
            vp::SetDatabaseAlias(QStringLiteral("VPDEMO_SQLITE"), target);
            return QStringLiteral("VPDEMO_SQLITE");
        }();
        return alias;
    }
    // Any backend name other than "sqlite" lands here. The static is set once: if no PostgreSQL
    // connection string is found, the alias stays empty for the rest of the run and is not
    // retried.
    static QString alias = [] {
        QString conninfo = PostgresConninfo();
        if (conninfo.isEmpty())
            return QString();
        QString target = QStringLiteral("postgresql:") + conninfo;
        auto db = vp::Database::Open(target);
        vp::demo::WriteDemoDatabase(*db);
        vp::SetDatabaseAlias(QStringLiteral("VPDEMO_PG"), target);
        return QStringLiteral("VPDEMO_PG");
    }();
    return alias;
}

class DemoData : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        m_alias = DemoAlias(GetParam());
        // An empty alias means PostgreSQL is unavailable. PostgresConninfo is called again only to
        // fetch the reason for the skip message.
        if (m_alias.isEmpty()) {
            std::string why;
            PostgresConninfo(&why);
            GTEST_SKIP() << why;
        }
    }
    // Opens a demo table read-only under the dataset name "tb" plus the table name.
    std::unique_ptr<vp::Table> OpenTable(const QString& name)
    {
        auto t = std::make_unique<vp::Table>();
        t->SetName(QStringLiteral("tb") + name);
        t->SetDatabaseName(m_alias);
        t->SetTableName(name);
        t->SetReadOnly(true);
        t->Open();
        return t;
    }
    std::unique_ptr<vp::Query> OpenQuery(const QStringList& sql)
    {
        auto q = std::make_unique<vp::Query>();
        q->SetDatabaseName(m_alias);
        q->SetSQL(sql);
        q->Open();
        return q;
    }
    QString m_alias;
};

// minRows and maxRows bound the row count of each table. They are equal where the count is fixed
// (Employee 40, BIOLIFE 25, COUNTRY 20) and a range where it is not.
TEST_P(DemoData, TablesHaveEveryNamedFieldWithItsKind)
{
    using K = vp::FieldKind;
    const struct {
        const char* table;
        std::vector<std::pair<const char*, K>> fields;
        int minRows, maxRows;
    } tables[] = {
        {"CUSTOMER.DB",
         {{"CustNo", K::Float}, {"Company", K::String}, {"Addr1", K::String}, {"Addr2", K::String},
          {"City", K::String}, {"State", K::String}, {"Zip", K::String}, {"Country", K::String},
          {"Phone", K::String}, {"FAX", K::String}, {"TaxRate", K::Float}, {"Contact", K::String},
          {"LastInvoiceDate", K::DateTime}},
         55, 65},
        {"ORDERS.DB",
         {{"OrderNo", K::Float}, {"CustNo", K::Float}, {"SaleDate", K::DateTime}, {"Terms", K::String},
          {"ItemsTotal", K::Currency}},
         200, 600},
        {"ITEMS.DB", {{"OrderNo", K::Float}, {"ItemNo", K::Float}, {"PartNo", K::Float}, {"Qty", K::Integer},
                      {"Discount", K::Float}},
         2000, 6000},
        {"Employee", {{"EmpNo", K::Integer}, {"LastName", K::String}, {"FirstName", K::String},
                      {"PhoneExt", K::String}, {"HireDate", K::DateTime}, {"Salary", K::Currency}},
         40, 40},
        {"BIOLIFE.DB",
         {{"Species No", K::Float}, {"Category", K::String}, {"Common_Name", K::String}, {"Species Name", K::String},
          {"Length (cm)", K::Float}, {"Length_In", K::Float}, {"Notes", K::Memo}, {"Graphic", K::Graphic}},
         25, 25},
        {"COUNTRY.DB", {{"Name", K::String}, {"Capital", K::String}, {"Continent", K::String}, {"Area", K::Float},
                        {"Population", K::Float}},
         20, 20},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        auto table = OpenTable(QString::fromLatin1(t.table));
        for (const auto& [name, kind] : t.fields) {
            vp::Field* f = table->FindField(QString::fromLatin1(name));
            ASSERT_NE(f, nullptr) << name;
            // FieldName must keep the exact spelling, including spaces and parentheses such as
            // "Length (cm)", because designs refer to fields by these names.
            EXPECT_EQ(f->FieldName(), QString::fromLatin1(name));  // the name as the designs spell it
            EXPECT_EQ(f->Kind(), kind) << name;
        }
        EXPECT_GE(table->RecordCount(), t.minRows);
        EXPECT_LE(table->RecordCount(), t.maxRows);
    }
    auto bio = OpenTable(QStringLiteral("BIOLIFE.DB"));
    // String sizes are checked for BIOLIFE only: Common_Name 30 and Species Name 40.
    EXPECT_EQ(bio->FieldByName(QStringLiteral("Common_Name"))->Size(), 30);
    EXPECT_EQ(bio->FieldByName(QStringLiteral("Species Name"))->Size(), 40);
}

TEST_P(DemoData, FormLetterSelectsExactlyThoseHiredBefore1990)
{
    // The expected set is computed from the data itself. It must be non-empty and smaller than all
    // 40 employees, so the WHERE clause on HireDate both keeps and drops rows.
    auto all = OpenTable(QStringLiteral("EMPLOYEE"));
    std::set<int> expected;
    for (; !all->Eof(); all->Next())
        if (all->FieldByName(QStringLiteral("HireDate"))->AsDateTime().date().year() < 1990)
            expected.insert(all->FieldByName(QStringLiteral("EmpNo"))->AsInteger());
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), 40u);

    vp::Query letter;
    letter.SetName(QStringLiteral("qryEmployee"));
    letter.SetDatabaseName(m_alias);
    letter.SetSQL(QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM Employee"),
                              QStringLiteral("WHERE HireDate < '01/01/1990'")});
    // EmpNo is typed Integer with the "Emp'#' 0000" picture, and Salary is typed Currency so its
    // text starts with "$". The "Emp# 00" prefix holds only while every selected EmpNo is below
    // 100.
    std::vector<vp::FieldDef> defs(6);
    const char* names[] = {"EmpNo", "LastName", "FirstName", "PhoneExt", "HireDate", "Salary"};
    for (int i = 0; i < 6; ++i)
        defs[size_t(i)].name = QString::fromLatin1(names[i]);
    defs[0].kind = vp::FieldKind::Integer;
    defs[0].displayFormat = QStringLiteral("Emp'#' 0000");
    defs[5].kind = vp::FieldKind::Currency;
    letter.SetFieldDefs(defs);
    letter.Open();
    std::set<int> got;
    for (; !letter.Eof(); letter.Next()) {
        got.insert(letter.Fields(0)->AsInteger());
        EXPECT_TRUE(letter.Fields(0)->DisplayText().startsWith(QStringLiteral("Emp# 00")));
        EXPECT_TRUE(letter.Fields(5)->DisplayText().startsWith(QLatin1Char('$')));
    }
    EXPECT_EQ(got, expected);
}

TEST_P(DemoData, CustomersCoverTheReportCases)
{
    auto customers = OpenTable(QStringLiteral("CUSTOMER.DB"));
    int below = 0, above = 0, noState = 0, noAddr2 = 0, withAddr2 = 0;
    double last = 0;
    // CustNo must rise from record to record, which is the table's key order. Customers are
    // counted on each side of 1354, the same cut that MasterDetailOverDemoTables uses. Empty State
    // and Addr2 values are counted as well.
    for (; !customers->Eof(); customers->Next()) {
        double custNo = customers->FieldByName(QStringLiteral("CustNo"))->AsFloat();
        EXPECT_GT(custNo, last);  // primary key order
        last = custNo;
        (custNo <= 1354 ? below : above)++;
        if (customers->FieldByName(QStringLiteral("State"))->AsString().isEmpty())
            ++noState;
        (customers->FieldByName(QStringLiteral("Addr2"))->AsString().isEmpty() ? noAddr2 : withAddr2)++;
    }
    EXPECT_GT(below, 5);
    EXPECT_GT(above, 5);
    EXPECT_GT(noState, 3);
    EXPECT_GT(noAddr2, 3);
    EXPECT_GT(withAddr2, 3);

    // The join must yield at least three companies whose names start with A.
    auto grouping = OpenQuery({QStringLiteral("select c.company, o.orderno, o.custno, o.ItemsTotal"),
                               QStringLiteral("from orders o join customer c on o.custno=c.custno"),
                               QStringLiteral("where c.company LIKE 'A%'"), QStringLiteral("order by c.company, o.orderno")});
    std::set<QString> companies;
    for (; !grouping->Eof(); grouping->Next())
        companies.insert(grouping->FieldByName(QStringLiteral("company"))->AsString());
    EXPECT_GE(companies.size(), 3u);

    // At least three customers must have no orders, at least three distinct Terms must exist, and
    // at least one order must have no items.
    auto idle = OpenQuery({QStringLiteral("SELECT CustNo FROM customer WHERE CustNo NOT IN (SELECT CustNo FROM orders)")});
    EXPECT_GE(idle->RecordCount(), 3);
    auto terms = OpenQuery({QStringLiteral("SELECT DISTINCT Terms FROM orders")});
    EXPECT_GE(terms->RecordCount(), 3);
    auto emptyOrders = OpenQuery({QStringLiteral("SELECT OrderNo FROM orders WHERE OrderNo NOT IN (SELECT OrderNo FROM items)")});
    EXPECT_GE(emptyOrders->RecordCount(), 1);

    // Ordered by the index on Company.
    vp::Table byCompany;
    byCompany.SetDatabaseName(m_alias);
    byCompany.SetTableName(QStringLiteral("CUSTOMER.DB"));
    byCompany.SetIndexName(QStringLiteral("ByCompany"));
    byCompany.Open();
    QString previous;
    for (; !byCompany.Eof(); byCompany.Next()) {
        QString company = byCompany.FieldByName(QStringLiteral("Company"))->AsString();
        EXPECT_LE(previous.compare(company), 0) << company.toStdString();
        previous = company;
    }
}

// Chain of masters and details: customers feed :CustNo of orders through dsCustomer, and orders
// feed :OrderNo of items through dsOrders. The details are opened before their masters. Each First
// on a detail is then expected to show only rows for the current master.
TEST_P(DemoData, MasterDetailOverDemoTables)
{
    vp::Query customers;
    customers.SetDatabaseName(m_alias);
    customers.SetSQL(QStringList{QStringLiteral("select * from customer"), QStringLiteral("Where CustNo <= 1354"),
                                 QStringLiteral("order by CustNo")});
    vp::DataSource dsCustomer;
    dsCustomer.SetDataSet(&customers);
    vp::Query orders;
    orders.SetDatabaseName(m_alias);
    orders.SetSQL(QStringList{QStringLiteral("select * from orders"), QStringLiteral("where CustNo = :CustNo"),
                              QStringLiteral("order by CustNo, OrderNo")});
    // The parameter is typed Float to match the Float CustNo field it is bound from.
    orders.Params(0)->SetDataType(vp::FieldKind::Float);
    orders.SetDataSource(&dsCustomer);
    vp::DataSource dsOrders;
    dsOrders.SetDataSet(&orders);
    vp::Query items;
    items.SetDatabaseName(m_alias);
    items.SetSQL(QStringList{QStringLiteral("SELECT * "), QStringLiteral("FROM items"),
                             QStringLiteral("WHERE OrderNo = :OrderNo"), QStringLiteral("ORDER BY OrderNo, ItemNo")});
    items.Params(0)->SetDataType(vp::FieldKind::Float);
    items.SetDataSource(&dsOrders);
    items.Open();
    orders.Open();
    customers.Open();
    int customerCount = 0, orderCount = 0, itemCount = 0;
    for (customers.First(); !customers.Eof(); customers.Next()) {
        ++customerCount;
        const double custNo = customers.FieldByName(QStringLiteral("CustNo"))->AsFloat();
        for (orders.First(); !orders.Eof(); orders.Next()) {
            ++orderCount;
            EXPECT_EQ(orders.FieldByName(QStringLiteral("CustNo"))->AsFloat(), custNo);
            const double orderNo = orders.FieldByName(QStringLiteral("OrderNo"))->AsFloat();
            for (items.First(); !items.Eof(); items.Next()) {
                ++itemCount;
                EXPECT_EQ(items.FieldByName(QStringLiteral("OrderNo"))->AsFloat(), orderNo);
            }
        }
    }
    EXPECT_GT(customerCount, 5);
    EXPECT_GT(orderCount, customerCount);
    EXPECT_GT(itemCount, orderCount);
    // Items is reopened for every order, yet its query must be prepared only once.
    EXPECT_EQ(items.PrepareCount(), 1);
}

TEST_P(DemoData, FishPicturesLoad)
{
    auto bio = OpenTable(QStringLiteral("BIOLIFE.DB"));
    int index = 0;
    for (; !bio->Eof(); bio->Next(), ++index) {
        QByteArray bytes = bio->FieldByName(QStringLiteral("Graphic"))->AsBytes();
        // Each record's picture must match FishPicture for the same position, so record order
        // follows the generator's index.
        EXPECT_EQ(bytes, vp::demo::FishPicture(index));
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes)) << index;
        EXPECT_EQ(image.size(), QSize(160, 120));
        EXPECT_FALSE(bio->FieldByName(QStringLiteral("Notes"))->AsString().isEmpty());
        // Length_In holds inches to two places, an error of at most 0.005 in. Multiplied by 2.54
        // that is at most 0.0127 cm, hence the 0.013 tolerance.
        EXPECT_NEAR(bio->FieldByName(QStringLiteral("Length_In"))->AsFloat() * 2.54,
                    bio->FieldByName(QStringLiteral("Length (cm)"))->AsFloat(), 0.013);  // inches to 2 places
    }
    EXPECT_EQ(index, 25);
}

// The build writes the bundled database; DBDEMOS reaches it unless a setting points elsewhere.
TEST(BundledDemoDatabase, BehindDbdemos)
{
    // DBDEMOS must resolve without any alias set by the tests. The table must hold 20 countries,
    // and its first record is Argentina.
    auto target = vp::ResolveDatabaseAlias(QStringLiteral("DBDEMOS"));
    ASSERT_TRUE(target.has_value());
    vp::Table countries;
    countries.SetDatabaseName(QStringLiteral("DBDEMOS"));
    countries.SetTableName(QStringLiteral("COUNTRY.DB"));
    countries.SetReadOnly(true);
    countries.Open();
    EXPECT_EQ(countries.RecordCount(), 20);
    EXPECT_EQ(countries.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Argentina"));
}

// Both backends are always instantiated. On a machine without PostgreSQL, SetUp skips the
// postgresql cases.
INSTANTIATE_TEST_SUITE_P(Backends, DemoData, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
