// The dataset behaviour every adapter shares, run once per backend.
#include "tests/platform/data/Backends.h"

#include "platform/core/Errors.h"
#include "platform/core/Locale.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "tests/platform/data/QtPrinters.h"

namespace {

// Draws a 16x8 white image with a filled ellipse and returns its PNG encoding. PictureRoundTrip
// compares the stored Pic bytes with a fresh call, so the test relies on two calls giving
// identical bytes.
QByteArray SmallPng()
{
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(QColor(30, 120, 200));
    // The ellipse starts at (2,1) and is 12x6, so it covers the centre pixel (8,4).
    // PictureRoundTrip expects the brush colour at that pixel.
    painter.drawEllipse(2, 1, 12, 6);
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into bytes. It must be opened for writing before image.save, or
    // nothing is written.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One column per field kind. FieldLookup checks that the fields come back in this order and
// compares each name at its index. Name is VARCHAR(20) so that EveryFieldKind can expect Size and
// DisplayWidth of 20.
const std::vector<Backend::ColumnDecl> kKindColumns = {
    {QStringLiteral("Id"), QStringLiteral("INTEGER")},
    {QStringLiteral("Name"), QStringLiteral("VARCHAR(20)")},
    {QStringLiteral("Small"), QStringLiteral("SMALLINT")},
    {QStringLiteral("Big"), QStringLiteral("BIGINT")},
    {QStringLiteral("Amount"), QStringLiteral("FLOAT")},
    {QStringLiteral("Price"), QStringLiteral("CURRENCY")},
    {QStringLiteral("Flag"), QStringLiteral("BOOLEAN")},
    {QStringLiteral("Born"), QStringLiteral("DATE")},
    {QStringLiteral("At"), QStringLiteral("TIME")},
    {QStringLiteral("Stamp"), QStringLiteral("DATETIME")},
    {QStringLiteral("Notes"), QStringLiteral("MEMO")},
    {QStringLiteral("Pic"), QStringLiteral("GRAPHIC")},
};

// Row 1 holds ordinary positive values, and Big is 5000000000, past the 32-bit range, so
// AsLargeInt is exercised. Row 2 holds a negative, a zero Price, false, a midnight Stamp and a
// three-byte blob. The blob is built with an explicit length because it starts with a NUL. Row 3
// keeps only Id = 3, and every other column is null for the Nulls test.
std::vector<std::vector<QVariant>> KindRows()
{
    return {
        {1, QStringLiteral("Alpha"), 7, qint64(5000000000LL), 1234.5, 19.99, true,
         QDate(1989, 12, 31), QTime(15, 4, 5), QDateTime(QDate(1990, 1, 2), QTime(9, 30, 0)),
         QStringLiteral("Line one\nLine two"), SmallPng()},
        {2, QStringLiteral("Beta"), -3, qint64(-1), -0.25, 0.0, false, QDate(2001, 6, 15),
         QTime(0, 0, 1), QDateTime(QDate(1975, 3, 4), QTime(0, 0)), QStringLiteral("x"), QByteArray("\x00\x01\xff", 3)},
        {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant()},
    };
}

class DataSetSuite : public ::testing::TestWithParam<std::string> {
protected:
    // Each test gets a fresh backend with KINDS created from the rows above.
    void SetUp() override
    {
        // The locale is fixed to US English so that expected texts such as "$19.99" and
        // "12/31/1989" do not depend on the machine.
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        m_backend = MakeBackend(GetParam());
        // MakeBackend gives null for a backend that cannot run here; the test is then skipped, not
        // failed.
        if (!m_backend)
            GTEST_SKIP() << "backend " << GetParam() << " is not available here";
        m_backend->CreateTable(QStringLiteral("KINDS"), kKindColumns, KindRows());
    }
    // With empty set, Select yields every KINDS column but no rows, which is what EmptyResult
    // checks.
    std::unique_ptr<vp::DataSet> Open(bool empty = false)
    {
        auto ds = m_backend->Select(QStringLiteral("KINDS"), empty);
        ds->Open();
        return ds;
    }
    std::unique_ptr<Backend> m_backend;
};

int Id(vp::DataSet& ds) { return ds.FieldByName(QStringLiteral("Id"))->AsInteger(); }

TEST_P(DataSetSuite, CursorMoves)
{
    auto ds = Open();
    ASSERT_TRUE(ds->Active());
    EXPECT_FALSE(ds->Eof());
    // Right after Open the first record is current, and Bof is already true on it.
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(Id(*ds), 1);
    ds->Next();
    ds->Next();
    EXPECT_EQ(Id(*ds), 3);
    EXPECT_FALSE(ds->Eof());
    // Past the last record: Eof, and the last record stays readable.
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(Id(*ds), 3);
    // Prior goes to the record before it; Next comes back to the same record.
    ds->Prior();
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(Id(*ds), 2);
    ds->Next();
    EXPECT_EQ(Id(*ds), 3);
    ds->Prior();
    // Two Priors from record 3 land on record 1. One more Prior sets Bof and leaves record 1
    // current, mirroring Eof at the other end.
    ds->Prior();
    EXPECT_EQ(Id(*ds), 1);
    ds->Prior();
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(Id(*ds), 1);
    ds->First();
    EXPECT_EQ(Id(*ds), 1);
    EXPECT_EQ(ds->RecordCount(), 3);
    // Walk it all again after a reopen.
    ds->Close();
    EXPECT_FALSE(ds->Active());
    ds->Open();
    int seen = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        EXPECT_EQ(Id(*ds), ++seen);
    EXPECT_EQ(seen, 3);
}

TEST_P(DataSetSuite, EmptyResult)
{
    // On an empty result Eof and Bof are both true, yet all fields exist and read as null: Name is
    // null and Id reads as 0.
    auto ds = Open(true);
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ds->FieldCount(), int(kKindColumns.size()));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("Name"))->IsNull());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 0);
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    // Prior and First on an empty result must not throw, and First leaves Eof set.
    ds->Prior();
    ds->First();
    EXPECT_TRUE(ds->Eof());
}

TEST_P(DataSetSuite, FieldLookup)
{
    auto ds = Open();
    ASSERT_EQ(ds->FieldCount(), int(kKindColumns.size()));
    for (int i = 0; i < ds->FieldCount(); ++i) {
        EXPECT_EQ(ds->Fields(i)->Index(), i);
        // Names are compared in lower case, so a backend that reports column names in a different
        // case still passes.
        EXPECT_EQ(ds->Fields(i)->FieldName().toLower(), kKindColumns[size_t(i)].name.toLower());
        EXPECT_EQ(ds->Fields(i)->GetDataSet(), ds.get());
    }
    // FindField matches regardless of case and returns the very Field object that Fields(1)
    // returns. It gives null for an unknown name, while FieldByName throws.
    EXPECT_EQ(ds->FindField(QStringLiteral("nAmE")), ds->Fields(1));
    EXPECT_EQ(ds->FindField(QStringLiteral("Nothing")), nullptr);
    EXPECT_TRUE(ds->DefaultFields());
    // The dataset name set here is expected in FieldByName's error message, alongside the quoted
    // field name.
    ds->SetName(QStringLiteral("tbKinds"));
    try {
        ds->FieldByName(QStringLiteral("Nothing"));
        FAIL() << "no error for an unknown field";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'Nothing'"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("tbKinds"))) << e.what();
    }
}

TEST_P(DataSetSuite, EveryFieldKind)
{
    auto ds = Open();
    auto f = [&](const char* name) { return ds->FieldByName(QString::fromLatin1(name)); };
    EXPECT_EQ(f("Id")->Kind(), vp::FieldKind::Integer);
    EXPECT_EQ(f("Name")->Kind(), vp::FieldKind::String);
    EXPECT_EQ(f("Name")->Size(), 20);
    EXPECT_EQ(f("Small")->Kind(), vp::FieldKind::SmallInt);
    EXPECT_EQ(f("Big")->Kind(), vp::FieldKind::LargeInt);
    EXPECT_EQ(f("Amount")->Kind(), vp::FieldKind::Float);
    EXPECT_EQ(f("Price")->Kind(), vp::FieldKind::Currency);
    EXPECT_EQ(f("Flag")->Kind(), vp::FieldKind::Boolean);
    EXPECT_EQ(f("Born")->Kind(), vp::FieldKind::Date);
    EXPECT_EQ(f("At")->Kind(), vp::FieldKind::Time);
    EXPECT_EQ(f("Stamp")->Kind(), vp::FieldKind::DateTime);
    EXPECT_EQ(f("Notes")->Kind(), vp::FieldKind::Memo);
    EXPECT_EQ(f("Pic")->Kind(), vp::FieldKind::Graphic);

    EXPECT_EQ(f("Name")->AsString(), QStringLiteral("Alpha"));
    EXPECT_EQ(f("Small")->AsInteger(), 7);
    EXPECT_EQ(f("Big")->AsLargeInt(), 5000000000LL);
    EXPECT_DOUBLE_EQ(f("Amount")->AsFloat(), 1234.5);
    // AsString on a float gives the shortest text, "1234.5", not a fixed number of decimals.
    EXPECT_EQ(f("Amount")->AsString(), QStringLiteral("1234.5"));
    EXPECT_DOUBLE_EQ(f("Price")->AsFloat(), 19.99);
    // DisplayText on a currency field adds the locale's currency sign and two decimals.
    EXPECT_EQ(f("Price")->DisplayText(), QStringLiteral("$19.99"));
    EXPECT_TRUE(f("Flag")->AsBoolean());
    EXPECT_EQ(f("Flag")->AsString(), QStringLiteral("True"));
    EXPECT_EQ(f("Born")->AsDateTime().date(), QDate(1989, 12, 31));
    EXPECT_EQ(f("Born")->AsString(), QStringLiteral("12/31/1989"));
    EXPECT_EQ(f("At")->AsDateTime().time(), QTime(15, 4, 5));
    // The US long time format is 12-hour with seconds and AM/PM.
    EXPECT_EQ(f("At")->AsString(), QStringLiteral("3:04:05 PM"));
    EXPECT_EQ(f("Stamp")->AsDateTime().date(), QDate(1990, 1, 2));
    EXPECT_EQ(f("Stamp")->AsDateTime().time(), QTime(9, 30, 0));
    EXPECT_EQ(f("Stamp")->AsString(), QStringLiteral("1/2/1990 9:30:00 AM"));
    EXPECT_EQ(f("Notes")->AsString(), QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(f("Amount")->Alignment(), vp::FieldAlignment::Right);
    EXPECT_EQ(f("Name")->Alignment(), vp::FieldAlignment::Left);
    EXPECT_EQ(f("Name")->DisplayWidth(), 20);

    ds->Next();
    EXPECT_EQ(f("Small")->AsInteger(), -3);
    EXPECT_FALSE(f("Flag")->AsBoolean());
    EXPECT_EQ(f("Flag")->AsString(), QStringLiteral("False"));
    EXPECT_EQ(f("Price")->AsFloat(), 0.0);
    // A zero Price is not null; this separates row 2's 0.0 from row 3's null.
    EXPECT_FALSE(f("Price")->IsNull());
    // The 1975 Stamp is at midnight, so its text is the date alone.
    EXPECT_EQ(f("Stamp")->AsString(), QStringLiteral("3/4/1975"));
    EXPECT_EQ(f("Pic")->AsBytes(), QByteArray("\x00\x01\xff", 3));
}

TEST_P(DataSetSuite, Nulls)
{
    auto ds = Open();
    ds->Next();
    ds->Next();
    // Starts at 1 to skip Id, which still holds 3 in row 3. Every null field must read as empty,
    // zero, false, an invalid date-time or empty bytes, without throwing.
    for (int i = 1; i < ds->FieldCount(); ++i) {
        vp::Field* f = ds->Fields(i);
        EXPECT_TRUE(f->IsNull()) << f->FieldName().toStdString();
        EXPECT_EQ(f->AsString(), QString()) << f->FieldName().toStdString();
        EXPECT_EQ(f->DisplayText(), QString()) << f->FieldName().toStdString();
        EXPECT_EQ(f->AsInteger(), 0);
        EXPECT_EQ(f->AsFloat(), 0.0);
        EXPECT_FALSE(f->AsBoolean());
        EXPECT_FALSE(f->AsDateTime().isValid());
        EXPECT_TRUE(f->AsBytes().isEmpty());
    }
}

TEST_P(DataSetSuite, PersistentFieldsAndDisplayFormats)
{
    auto ds = m_backend->Select(QStringLiteral("KINDS"));
    // Fields take the order of these definitions, not of the table: Fields(1) is Amount, although
    // Amount is the fifth column.
    std::vector<vp::FieldDef> defs(5);
    // "ID" differs in case from the column "Id", and Open is still expected to succeed.
    defs[0].name = QStringLiteral("ID");
    // The quoted '#' is literal and 0000 pads, so Id 1 shows as "Emp# 0001".
    defs[0].displayFormat = QStringLiteral("Emp'#' 0000");
    defs[0].alignment = vp::FieldAlignment::Left;
    defs[0].alignmentSet = true;
    defs[1].name = QStringLiteral("Amount");
    defs[1].displayFormat = QStringLiteral("$,###.00");
    defs[2].name = QStringLiteral("Stamp");
    // In this picture mm before the date parts is the month and nn is minutes, giving "1990-01-02
    // 09:30".
    defs[2].displayFormat = QStringLiteral("yyyy-mm-dd hh:nn");
    defs[3].name = QStringLiteral("Price");
    // Price is declared CURRENCY but is forced to Float here, so "0.00%" shows 19.99 as "19.99%",
    // with no $ and no scaling by 100.
    defs[3].kind = vp::FieldKind::Float;
    defs[3].displayFormat = QStringLiteral("0.00%");
    defs[3].displayLabel = QStringLiteral("Tax rate");
    defs[4].name = QStringLiteral("Flag");
    // For a Boolean, the first section of "Yes;No" shows for true and the second for false.
    defs[4].displayFormat = QStringLiteral("Yes;No");
    ds->SetFieldDefs(defs);
    EXPECT_FALSE(ds->DefaultFields());
    // SetFieldDefs creates the fields before Open. Open must keep these same objects, as the next
    // check on id shows.
    ASSERT_EQ(ds->FieldCount(), 5);  // defined while closed
    vp::Field* id = ds->Fields(0);
    ds->Open();
    ASSERT_EQ(ds->FieldCount(), 5);
    EXPECT_EQ(ds->Fields(0), id);  // persistent fields stay the same objects
    EXPECT_EQ(id->Kind(), vp::FieldKind::Integer);
    EXPECT_EQ(id->DisplayText(), QStringLiteral("Emp# 0001"));
    EXPECT_EQ(id->Alignment(), vp::FieldAlignment::Left);
    EXPECT_EQ(ds->Fields(1)->DisplayText(), QStringLiteral("$1,234.50"));
    EXPECT_EQ(ds->Fields(2)->DisplayText(), QStringLiteral("1990-01-02 09:30"));
    EXPECT_EQ(ds->Fields(3)->Kind(), vp::FieldKind::Float);
    EXPECT_EQ(ds->Fields(3)->DisplayText(), QStringLiteral("19.99%"));
    EXPECT_EQ(ds->Fields(3)->DisplayLabel(), QStringLiteral("Tax rate"));
    EXPECT_EQ(ds->Fields(4)->DisplayText(), QStringLiteral("Yes"));
    ds->Next();
    // -0.25 under "$,###.00" has no integer digit because the picture holds only # before the
    // point. The minus goes before the sign: "-$.25".
    EXPECT_EQ(ds->Fields(1)->DisplayText(), QStringLiteral("-$.25"));
    EXPECT_EQ(ds->Fields(4)->DisplayText(), QStringLiteral("No"));
    ds->Fields(1)->SetDisplayWidth(4);
    EXPECT_EQ(ds->Fields(1)->DisplayWidth(), 4);

    // A definition naming a column the data lacks is an error naming it.
    auto bad = m_backend->Select(QStringLiteral("KINDS"));
    std::vector<vp::FieldDef> badDefs(1);
    badDefs[0].name = QStringLiteral("Salary");
    bad->SetFieldDefs(badDefs);
    try {
        bad->Open();
        FAIL() << "opened with a missing persistent field";
    } catch (const vp::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'Salary'"))) << e.what();
    }
    EXPECT_FALSE(bad->Active());
}

TEST_P(DataSetSuite, PictureRoundTrip)
{
    auto ds = Open();
    QByteArray bytes = ds->FieldByName(QStringLiteral("Pic"))->AsBytes();
    // The stored bytes must equal a fresh SmallPng. Decoding them must give back the size and the
    // ellipse colour, which PNG keeps exactly.
    EXPECT_EQ(bytes, SmallPng());
    QImage image;
    ASSERT_TRUE(image.loadFromData(bytes));
    EXPECT_EQ(image.size(), QSize(16, 8));
    EXPECT_EQ(QColor(image.pixel(8, 4)), QColor(30, 120, 200));
}

TEST_P(DataSetSuite, ClosedDatasetRefusesMoves)
{
    // Select without Open gives a closed dataset. Moves and RecordCount on it must throw
    // EDatabaseError.
    auto ds = m_backend->Select(QStringLiteral("KINDS"));
    EXPECT_THROW(ds->First(), vp::EDatabaseError);
    EXPECT_THROW(ds->Next(), vp::EDatabaseError);
    EXPECT_THROW(ds->RecordCount(), vp::EDatabaseError);
}

// One instantiation per name from BackendNames. The name itself is the test-name suffix, so it
// must be a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Backends, DataSetSuite, ::testing::ValuesIn(BackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
