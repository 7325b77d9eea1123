// Every example on the demo data in a private PostgreSQL server: the text exports are the same
// as on the SQLite demo database.
#include "tests/examples/ExampleFixture.h"

#include "tests/platform/data/Backends.h"

#include "library/VmExport/VmExport.h"
#include "platform/data/Database.h"
#include "tools/demodata/DemoData.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <string_view>

namespace {

QByteArray TextExport(TVellum* report, const QString& file)
{
    {
        TVmAsciiExportFilter filter(file);
        report->ExportReport(&filter);
    }
    QFile written(file);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

// The basic master/detail example sorts a customer's orders by their terms only, so orders with
// the same terms come in the order the database keeps them, which is not the same in SQLite and
// PostgreSQL. Its export is compared with every run of order lines sorted, the column header
// repeated on each page left out so that a run broken by a page is one run.
QStringList WithOrderRunsSorted(const QByteArray& text)
{
    const QStringList all = QString::fromUtf8(text).split(QStringLiteral("\r\n"));
    static const QRegularExpression orderLine(QStringLiteral("^\\s+\\d+\\s+\\$[\\d,.]+$"));
    QStringList out;
    qsizetype runStart = -1;
    for (const QString& line : all) {
        if (!out.isEmpty() && line == all.front())
            continue;
        const bool order = orderLine.match(line).hasMatch();
        if (order && runStart < 0)
            runStart = out.size();
        if (!order && runStart >= 0) {
            std::sort(out.begin() + runStart, out.end());
            runStart = -1;
        }
        out << line;
    }
    if (runStart >= 0)
        std::sort(out.begin() + runStart, out.end());
    return out;
}

}  // namespace

class ExamplesOnPostgres : public ExampleFixture {
protected:
    void TearDown() override
    {
        vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), vp::DemoDatabasePath());
        ExampleFixture::TearDown();
    }
};

TEST_F(ExamplesOnPostgres, TextExportsEqualThoseOnSqlite)
{
    std::string why;
    const QString conninfo = PostgresConninfo(&why);
    if (conninfo.isEmpty()) {
        // Only a machine without the server package may skip; a server that does not start
        // is a failure.
        if (why.find("not found") != std::string::npos)
            GTEST_SKIP() << why;
        FAIL() << why;
    }
    const QString target = QStringLiteral("postgresql:") + conninfo;
    vp::demo::WriteDemoDatabase(*vp::Database::Open(target));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.name);
        const QString file = dir.filePath(QString::fromLatin1(example.name));
        vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), vp::DemoDatabasePath());
        form = std::make_unique<vp::design::Form>();
        const QByteArray onSqlite = TextExport(Load(example), file + QStringLiteral(".sqlite.txt"));
        vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), target);
        form = std::make_unique<vp::design::Form>();
        const QByteArray onPostgres = TextExport(Load(example), file + QStringLiteral(".pg.txt"));
        ASSERT_FALSE(onSqlite.isEmpty());
        if (std::string_view(example.name) == "basicmd") {
            EXPECT_EQ(WithOrderRunsSorted(onPostgres), WithOrderRunsSorted(onSqlite));
            continue;
        }
        EXPECT_EQ(onPostgres.toStdString(), onSqlite.toStdString());
    }
}
