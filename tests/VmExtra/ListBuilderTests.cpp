// The list builder on real SQLite tables made for each test: the report it builds, the fields
// it leaves out, the page it turns, its failures, and what the built report prints.
#include "library/VmExtra/VmExtra.h"
#include "library/VmExtra/VmExtra_p.h"

#include "tests/VmCtrls/CtrlsFixture.h"

#include "library/Vm3Const/Vm3Const.h"
#include "platform/core/Errors.h"
#include "platform/core/Rounding.h"
#include "platform/data/Database.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/data/Table.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Column name and declared SQL type for `MakeTable`; the name is read as UTF-8 and the type as
// Latin-1 when the column definitions are made.
struct ColumnSpec {
    const char* name;
    const char* declared;
};

// Gathers the controls of `band` that cast to `T`, in the band's control-list order, which is the
// order the tests read as column order. A null band yields an empty vector rather than failing.
template <class T>
std::vector<T*> ChildrenOf(const TVmCustomBand* band)
{
    std::vector<T*> out;
    if (band)
        for (vp::Control* c : band->ControlList())
            if (auto* t = qobject_cast<T*>(c))
                out.push_back(t);
    return out;
}

// Expected band height: 1.5 times a printable's height, rounded half to even. For example 17 gives
// 25.5, which rounds to 26, and 15 gives 22.5, which rounds to 22.
int OneAndAHalf(int height)
{
    return int(vp::RoundHalfEven(1.5L * height));
}

}  // namespace

// Each test gets its own SQLite file in a temporary directory, reached through the alias LISTTEST,
// and a fresh `Form1` component that owns the tables and reports the test makes.
class ListBuilder : public ::testing::Test {
protected:
    // Qt needs an application object before labels can measure text. `argc` and `argv` are static
    // because the application keeps referring to them for its whole life.
    static void SetUpTestSuite()
    {
        if (!qGuiApp) {
            static int argc = 1;
            static char name[] = "vmextra_list_builder_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives until the process ends
        }
    }

    // The locale and default paper are process-wide, so they are saved here and put back in
    // `TearDown`; otherwise one test's settings would leak into the next.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedLocale = vp::CurrentLocale();
        m_savedPaper = TCustomVellum::DefaultPaper;
        // A fixed US English locale keeps text measurements and captions the same on every
        // machine.
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        // Letter, whatever printers the machine has.
        TCustomVellum::DefaultPaper = &TCustomVellum::LocaleDefaultPaper;
        m_target = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("list.sqlite"));
        m_db = vp::Database::Open(m_target);
        // `OpenTable` names this alias rather than the file path, so the alias must exist before
        // any table is opened.
        vp::SetDatabaseAlias(QStringLiteral("LISTTEST"), m_target);
        form = std::make_unique<vp::Component>();
        form->SetName(QStringLiteral("Form1"));
    }

    // The form goes first, so the tables and reports it owns are destroyed while the database and
    // its alias still exist.
    void TearDown() override
    {
        form.reset();
        m_db.reset();
        vp::RemoveDatabaseAlias(QStringLiteral("LISTTEST"));
        vp::SetCurrentLocale(m_savedLocale);
        TCustomVellum::DefaultPaper = m_savedPaper;
    }

    // Creates `table` with the given columns and inserts `rows` in column order; an empty `rows`
    // leaves the table empty.
    void MakeTable(const QString& table, const std::vector<ColumnSpec>& columns,
                   const std::vector<std::vector<QVariant>>& rows = {})
    {
        std::vector<vp::Database::ColumnDef> defs;
        QStringList names;
        for (const ColumnSpec& c : columns) {
            defs.push_back({QString::fromUtf8(c.name), QString::fromLatin1(c.declared)});
            names << QString::fromUtf8(c.name);
        }
        m_db->CreateTable(table, defs, {});
        if (!rows.empty())
            m_db->Insert(table, names, rows);
    }

    // The three rows most tests list.
    void MakePlain()
    {
        MakeTable(QStringLiteral("PLAIN"), {{"Code", "INTEGER"}, {"Name", "VARCHAR(12)"}, {"Price", "FLOAT"}},
                  {{1, QStringLiteral("Anchor"), 2.5}, {2, QStringLiteral("Buoy"), 10.0}, {3, QStringLiteral("Cleat"), 4.25}});
    }

    // The table is owned by the form and freed with it. Its name matters because the builder's
    // expressions refer to it, as in `[tbPlain.Code]`.
    vp::Table* OpenTable(const char* name, const QString& table)
    {
        auto* t = new vp::Table(form.get());
        t->SetName(QString::fromLatin1(name));
        t->SetDatabaseName(QStringLiteral("LISTTEST"));
        t->SetTableName(table);
        t->Open();
        return t;
    }

    // The tests read index 1 as the title band, 3 as the column header, 4 as the detail and 6 as
    // the page footer.
    static TVmCustomBand* Band(TCustomVellum* report, int index) { return report->Bands()->BandByIndex(index); }

    // Column captions in header-band order, which is the order the columns were laid out.
    static std::vector<QString> Captions(TCustomVellum* report)
    {
        std::vector<QString> out;
        for (TVmLabel* label : ChildrenOf<TVmLabel>(Band(report, 3)))
            out.push_back(label->Caption());
        return out;
    }

    // Runs the report into the page store with `filter` attached.
    static void Run(TCustomVellum* report, RecordingFilter& filter)
    {
        // Pages can only be generated once an output device exists, so a failure here stops the
        // test rather than running into a null device.
        ASSERT_TRUE(report->NewOutputDevice());
        TVmRunOptions options;
        options.ExportTarget = &filter;
        report->GeneratePages(options);
    }

    // The width a label sized to `count` capital Xs takes in the header band of `report`.
    static int XRunWidth(TCustomVellum* report, int count)
    {
        auto* probe = AppendPrintable<TVmLabel>(Band(report, 3));
        probe->SetAutoSize(true);
        probe->SetCaption(QString(count, QLatin1Char('X')));
        const int width = probe->Width();
        delete probe;
        return width;
    }

    // Tests replace this to start again with an empty owner; everything built is parented to it.
    std::unique_ptr<vp::Component> form;

private:
    QTemporaryDir m_dir;
    QString m_target;
    std::unique_ptr<vp::Database> m_db;
    vp::LocaleSettings m_savedLocale;
    std::function<TVmDefaultPaper()> m_savedPaper;
};

TEST_F(ListBuilder, BuildsTitleHeaderRowDetailRowAndNumberedFooter)
{
    MakePlain();
    vp::Table* table = OpenTable("tbPlain", QStringLiteral("PLAIN"));
    TCustomVellum* report = nullptr;
    // With a null `report` the call creates the report itself, owned by the form, and returns it
    // through the reference.
    VmCreateList(report, form.get(), table, QStringLiteral("Plain Listing"));
    ASSERT_NE(report, nullptr);
    auto* vellum = qobject_cast<TVellum*>(report);
    ASSERT_NE(vellum, nullptr);
    EXPECT_EQ(report->Owner(), form.get());
    EXPECT_EQ(vellum->DataSet(), table);
    // The title shows only through its label.
    EXPECT_TRUE(report->ReportTitle().isEmpty());
    EXPECT_EQ(report->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(report->Font()->Size(), 8);
    EXPECT_EQ(report->Page()->Orientation(), poPortrait);

    // The title band holds exactly one label: the heading, centred across the band.
    const std::vector<TVmLabel*> titles = ChildrenOf<TVmLabel>(Band(report, 1));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->Caption(), QStringLiteral("Plain Listing"));
    EXPECT_EQ(titles[0]->Alignment(), taCenter);
    EXPECT_TRUE(titles[0]->AlignToBand());
    EXPECT_EQ(titles[0]->Font()->Size(), 14);
    EXPECT_TRUE(titles[0]->Font()->Style().testFlag(vp::FontStyle::Bold));

    const std::vector<TVmExpr*> footer = ChildrenOf<TVmExpr>(Band(report, 6));
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(footer[0]->Expression(), QStringLiteral("'Page ' + PageNumber"));
    EXPECT_EQ(footer[0]->Alignment(), taRightJustify);
    EXPECT_TRUE(footer[0]->AlignToBand());
    // The footer band is 1.5 times its page-number expression's height.
    EXPECT_EQ(Band(report, 6)->Height(), OneAndAHalf(footer[0]->Height()));

    const std::vector<TVmLabel*> captions = ChildrenOf<TVmLabel>(Band(report, 3));
    const std::vector<TVmExpr*> values = ChildrenOf<TVmExpr>(Band(report, 4));
    EXPECT_EQ(Captions(report), (std::vector<QString>{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Price")}));
    ASSERT_EQ(values.size(), captions.size());
    const char* const expressions[] = {"[tbPlain.Code]", "[tbPlain.Name]", "[tbPlain.Price]"};
    for (size_t i = 0; i < captions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(captions[i]->Frame()->DrawBottom());
        EXPECT_FALSE(captions[i]->AutoSize());
        // Each caption is as wide as its field's display width in Xs; with autosize off, it keeps
        // that width whatever its text is.
        EXPECT_EQ(captions[i]->Width(), XRunWidth(report, table->Fields(int(i))->DisplayWidth()));
        EXPECT_EQ(values[i]->Expression(), QString::fromLatin1(expressions[i]));
        EXPECT_FALSE(values[i]->AutoSize());
        EXPECT_EQ(values[i]->Left(), captions[i]->Left());
        EXPECT_EQ(values[i]->Width(), captions[i]->Width());
        // As high as the caption, or the row would print nothing.
        EXPECT_EQ(values[i]->Height(), captions[i]->Height());
        // Neighbouring columns are separated by exactly a 10-pixel gap.
        if (i > 0) {
            EXPECT_EQ(captions[i]->Left(), captions[i - 1]->Left() + captions[i - 1]->Width() + 10);
        }
    }
    // Numbers keep their alignment.
    EXPECT_EQ(values[0]->Alignment(), TAlignment(table->Fields(0)->Alignment() == vp::FieldAlignment::Right ? taRightJustify : taLeftJustify));
    // The header and detail bands are both 1.5 times the height of the last caption.
    EXPECT_EQ(Band(report, 3)->Height(), OneAndAHalf(captions.back()->Height()));
    EXPECT_EQ(Band(report, 4)->Height(), OneAndAHalf(captions.back()->Height()));

    // Everything the build added has a name of its class.
    for (vp::Component* c : form->ComponentList())
        EXPECT_FALSE(c->Name().isEmpty()) << c->metaObject()->className();
    // The first label and the first expression carry the numbered names `VmLabel1` and `VmExpr1`.
    EXPECT_NE(form->FindComponent(QStringLiteral("VmLabel1")), nullptr);
    EXPECT_NE(form->FindComponent(QStringLiteral("VmExpr1")), nullptr);
}

// Where an appended printable goes: 10 pixels right of the printables before it, the running
// edge moving only when a printable reaches past it. The first column of a fresh list lands 10
// pixels right of the width a new label starts with.
TEST_F(ListBuilder, AppendedPrintablesLineUpLeftToRight)
{
    // Position and width of a label placed in the band before the new one is appended.
    struct Placed {
        int left, width;
    };
    struct Case {
        const char* name;
        std::vector<Placed> before;
        int expected;  // -1: the new printable's own initial width + 10
    };
    // Traces: after `{20,100}` the edge is 20+100+10 = 130. A second label ending at 0+125 = 125
    // does not pass 130, so 130 holds. One ending at 140 does, giving 140+10 = 150. With
    // `{300,50}` first, the edge is 360, and a later label ending at 120 leaves it there.
    const Case cases[] = {
        {"empty-band", {}, -1},
        {"after-one", {{20, 100}}, 130},
        {"less-than-ten-beyond-does-not-move", {{20, 100}, {0, 125}}, 130},
        {"reaching-past-moves", {{20, 100}, {0, 140}}, 150},
        {"order-counts-not-position", {{300, 50}, {20, 100}}, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form per case, so labels from the previous case cannot count toward this band's
        // edge.
        form = std::make_unique<vp::Component>();
        auto* report = new TVellum(form.get());
        TVmBand* band = vmbuild::NewBand(form.get(), report, "Band1", rbColumnHeader);
        for (const Placed& p : c.before) {
            auto* label = new TVmLabel(form.get());
            label->SetParent(band);
            label->SetAutoSize(false);
            label->SetBounds(p.left, 0, p.width, 17);
        }
        // An unparented label shows the width every new label starts with, which the empty-band
        // case depends on.
        const int initialWidth = TVmLabel(nullptr).Width();
        auto* added = AppendPrintable<TVmLabel>(band);
        EXPECT_EQ(added->Left(), c.expected < 0 ? initialWidth + 10 : c.expected);
        // The appended printable is owned by the band's form, not left without an owner.
        EXPECT_EQ(added->Owner(), form.get());
    }

    MakePlain();
    TCustomVellum* report = nullptr;
    form = std::make_unique<vp::Component>();
    // An empty title still builds a report; only the title label is left out.
    VmCreateList(report, form.get(), OpenTable("tbPlain", QStringLiteral("PLAIN")), QString());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(ChildrenOf<TVmLabel>(Band(report, 3)).front()->Left(), TVmLabel(nullptr).Width() + 10);
    // No title: no title band content.
    EXPECT_TRUE(ChildrenOf<TVmPrintable>(Band(report, 1)).empty());
}

// Fields an expression cannot read or name get no column, with or without a field list.
TEST_F(ListBuilder, LeavesOutFieldsItCannotList)
{
    struct Case {
        const char* column;
        const char* declared;
        bool listed;
    };
    // Only Code, Name, Paid and Hired are listed. The others have a name with a space, dash, dot,
    // bracket, percent sign, ampersand, backslash or slash, or are of type MEMO, GRAPHIC, BLOB or
    // BIGINT.
    const Case cases[] = {
        {"Code", "INTEGER", true},        {"Unit Price", "FLOAT", false},   {"Sales-Q1", "FLOAT", false},
        {"Notes", "MEMO", false},         {"Picture", "GRAPHIC", false},    {"Raw", "BLOB", false},
        {"Big", "BIGINT", false},         {"a.b", "VARCHAR(5)", false},     {"x]y", "VARCHAR(5)", false},
        {"Per%", "FLOAT", false},         {"A&B", "FLOAT", false},          {"Back\\Slash", "FLOAT", false},
        {"Slash/Name", "FLOAT", false},   {"Name", "VARCHAR(10)", true},    {"Paid", "BOOLEAN", true},
        {"Hired", "DATETIME", true},
    };
    std::vector<ColumnSpec> columns;
    QStringList all;
    std::vector<QString> listed;
    for (const Case& c : cases) {
        columns.push_back({c.column, c.declared});
        all << QString::fromUtf8(c.column);
        if (c.listed)
            listed.push_back(QString::fromUtf8(c.column));
    }
    MakeTable(QStringLiteral("MIXED"), columns);
    vp::Table* table = OpenTable("tbMixed", QStringLiteral("MIXED"));

    // Each column must be left out both when every field is taken and when the caller names it
    // explicitly in the field list.
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "field list" : "all fields");
        TCustomVellum* report = nullptr;
        if (named)
            VmCreateList(report, form.get(), table, QString(), all);
        else
            VmCreateList(report, form.get(), table, QString());
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(Captions(report), listed);
        EXPECT_EQ(ChildrenOf<TVmExpr>(Band(report, 4)).size(), listed.size());
        // Each pass builds a report owned by the same form, so the first one is deleted before the
        // second pass runs.
        delete report;
    }
    // The static `Listable` check must agree field by field with what the builder actually put in
    // the report.
    for (const Case& c : cases)
        EXPECT_EQ(TVmListBuilder::Listable(*table->FieldByName(QString::fromUtf8(c.column))), c.listed) << c.column;
}

// Widths are fractions of the portrait detail band; the page turns to landscape once, when a
// column first overflows portrait, and a column that overflows landscape too is dropped.
TEST_F(ListBuilder, TurnsLandscapeOnlyOnOverflowAndDropsWhatStillOverflows)
{
    struct Case {
        const char* name;
        std::vector<double> widths;
        TPrinterOrientation orientation;
        std::vector<QString> columns;
    };
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    const Case cases[] = {
        {"fits-portrait", {0.3, 0.3, 0.2}, poPortrait, {a, b, c}},
        {"overflows-portrait", {0.5, 0.5}, poLandscape, {a, b}},
        {"too-wide-for-landscape", {0.5, 1.5, 0.2}, poLandscape, {a, c}},
        {"first-too-wide", {2.0, 0.2}, poLandscape, {b}},
    };
    MakeTable(QStringLiteral("WIDE"), {{"A", "VARCHAR(10)"}, {"B", "VARCHAR(10)"}, {"C", "VARCHAR(10)"}});
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        form = std::make_unique<vp::Component>();
        vp::Table* table = OpenTable("tbWide", QStringLiteral("WIDE"));
        // A portrait report of the same paper measures the Xs and the band.
        TCustomVellum* sample = nullptr;
        // A single narrow column keeps this sample in portrait, so its detail band gives the
        // portrait width to measure against.
        VmCreateList(sample, form.get(), table, QString(), QStringList{QStringLiteral("A")});
        ASSERT_NE(sample, nullptr);
        const int portrait = Band(sample, 4)->Width();
        const int tenX = XRunWidth(sample, 10);
        delete sample;
        QStringList names;
        for (size_t i = 0; i < cs.widths.size(); ++i) {
            names << QString(QLatin1Char(char('A' + i)));
            // The display width is chosen so the caption takes the given fraction of the portrait
            // band. Ten Xs measure `tenX`, so n characters take about n*tenX/10. For example, with
            // a portrait width of 700, tenX of 70 and a fraction of 0.3, n = 0.3*700*10/70 = 30,
            // which is about 210 pixels.
            table->Fields(int(i))->SetDisplayWidth(int(cs.widths[i] * portrait * 10 / tenX));
        }
        TCustomVellum* report = nullptr;
        VmCreateList(report, form.get(), table, QString(), names);
        ASSERT_NE(report, nullptr);
        // 0.3+0.3+0.2 plus the gaps fits in portrait. Two halves plus a gap do not, so the page
        // turns. A column of 1.5 exceeds even landscape and is dropped while C still follows. A
        // first column of 2.0 is dropped and B alone remains, still in landscape.
        EXPECT_EQ(report->Page()->Orientation(), cs.orientation);
        EXPECT_EQ(Captions(report), cs.columns);
        if (cs.orientation == poLandscape) {
            // Turning to landscape must also widen the detail band, not only change the page's
            // orientation setting.
            EXPECT_GT(Band(report, 4)->Width(), portrait);
        }
        // No value printed by a kept column may run past the right edge of the detail band.
        for (TVmExpr* value : ChildrenOf<TVmExpr>(Band(report, 4)))
            EXPECT_LE(value->Left() + value->Width(), Band(report, 4)->Width());
    }
}

// A display width far beyond any page is measured as what the paper holds, and the column is
// dropped.
TEST_F(ListBuilder, HugeDisplayWidthIsClampedToThePaper)
{
    MakePlain();
    vp::Table* table = OpenTable("tbPlain", QStringLiteral("PLAIN"));
    // Name's width is set far beyond any paper, so it must be dropped while Code and Price stay.
    table->Fields(1)->SetDisplayWidth(200'000'000);
    TCustomVellum* report = nullptr;
    VmCreateList(report, form.get(), table, QString());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Captions(report), (std::vector<QString>{QStringLiteral("Code"), QStringLiteral("Price")}));
    // Landscape, because the oversized column overflowed portrait before it was dropped.
    EXPECT_EQ(report->Page()->Orientation(), poLandscape);
}

TEST_F(ListBuilder, RowsPrintEachRecordAndTheFooterNumbersPages)
{
    MakePlain();
    // A translated page text with a quote stays a valid expression.
    const QString savedPage = Vm3Const().preview.Page;
    // A page text containing an apostrophe is put in its place; the scope guard restores it even
    // when an assertion ends the test early.
    Vm3Const().preview.Page = QStringLiteral("Pa'ge");
    auto restore = qScopeGuard([&] { Vm3Const().preview.Page = savedPage; });
    TCustomVellum* report = nullptr;
    VmCreateList(report, form.get(), OpenTable("tbPlain", QStringLiteral("PLAIN")), QStringLiteral("Plain Listing"));
    ASSERT_NE(report, nullptr);
    RecordingFilter filter;
    Run(report, filter);
    ASSERT_EQ(filter.pages, 1);
    const std::vector<QString> texts = filter.TextsOn(1);
    // The title, the captions and every cell of all three rows must appear as printed texts on the
    // single page.
    for (const char* expected : {"Plain Listing", "Code", "Name", "Price", "Anchor", "Buoy", "Cleat", "1", "2", "3"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromLatin1(expected)), texts.end()) << expected;
    // The footer prints the page text with the apostrophe shown as U+2019, followed by the page
    // number.
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Pa\u2019ge 1")), texts.end());
}

TEST_F(ListBuilder, EmptyDatasetPrintsOneEmptyRow)
{
    MakeTable(QStringLiteral("EMPTY"), {{"Code", "INTEGER"}, {"Name", "VARCHAR(10)"}});
    TCustomVellum* report = nullptr;
    VmCreateList(report, form.get(), OpenTable("tbEmpty", QStringLiteral("EMPTY")), QString());
    ASSERT_NE(report, nullptr);
    int rows = 0;
    // Counts detail-band prints. An empty dataset still prints the detail row once.
    Band(report, 4)->AfterPrint = [&rows](TVmCustomBand*, bool printed) { rows += printed ? 1 : 0; };
    RecordingFilter filter;
    Run(report, filter);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(filter.pages, 1);
    // The text column's value in that row is empty.
    const std::vector<QString> texts = filter.TextsOn(1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString()), texts.end());
}

// Another dataset of the form has a field of the same name and comes first in the form: the
// column still prints the dataset listed.
TEST_F(ListBuilder, SharedFieldNamePrintsTheListedDataset)
{
    MakePlain();
    MakeTable(QStringLiteral("OTHER"), {{"Name", "VARCHAR(10)"}}, {{QStringLiteral("Elsewhere")}});
    // tbOther is opened first, so it comes before tbPlain in the form and also has a field called
    // Name.
    OpenTable("tbOther", QStringLiteral("OTHER"));
    TCustomVellum* report = nullptr;
    VmCreateList(report, form.get(), OpenTable("tbPlain", QStringLiteral("PLAIN")), QString(),
                 QStringList{QStringLiteral("Name")});
    ASSERT_NE(report, nullptr);
    RecordingFilter filter;
    Run(report, filter);
    const std::vector<QString> texts = filter.TextsOn(1);
    // The column shows tbPlain's values, such as Buoy, and never tbOther's Elsewhere.
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Buoy")), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), QStringLiteral("Elsewhere")), texts.end());
}

// A name the dataset lacks fails the call: a report the call made goes, a report the caller
// gave stays (with what was added before the failure).
TEST_F(ListBuilder, MissingFieldNameRaisesAndKeepsOnlyTheCallersReport)
{
    MakePlain();
    vp::Table* table = OpenTable("tbPlain", QStringLiteral("PLAIN"));
    const QStringList names{QStringLiteral("Code"), QStringLiteral("Nowhere")};
    // Counts the reports the form owns, to tell whether a failed call left one behind.
    const auto reports = [this] {
        int n = 0;
        for (vp::Component* c : form->ComponentList())
            n += qobject_cast<TCustomVellum*>(c) ? 1 : 0;
        return n;
    };

    TCustomVellum* report = nullptr;
    // An unknown field name throws `EDatabaseError`. The report the call created is destroyed and
    // `report` stays null.
    EXPECT_THROW(VmCreateList(report, form.get(), table, QStringLiteral("T"), names), vp::EDatabaseError);
    EXPECT_EQ(report, nullptr);
    EXPECT_EQ(reports(), 0);
    // After the failure only the table is left among the form's components.
    EXPECT_EQ(form->ComponentCount(), 1);  // the table alone

    // A report the caller supplies must survive the same failure, and the caller's pointer must
    // stay unchanged; `QPointer` would turn null if the report were deleted.
    auto* own = new TVellum(form.get());
    QPointer<TVellum> watch(own);
    TCustomVellum* given = own;
    EXPECT_THROW(VmCreateList(given, form.get(), table, QStringLiteral("T"), names), vp::EDatabaseError);
    ASSERT_FALSE(watch.isNull());
    EXPECT_EQ(given, own);
    EXPECT_EQ(reports(), 1);
}

TEST_F(ListBuilder, CallersReportGetsColumnsButNoTitleOrFooter)
{
    MakePlain();
    vp::Table* table = OpenTable("tbPlain", QStringLiteral("PLAIN"));
    auto* own = new TVellum(form.get());
    own->SetReportTitle(QStringLiteral("Mine"));
    TCustomVellum* report = own;
    // A caller's report receives only columns: the heading passed in is ignored and no title or
    // footer band is added.
    VmCreateList(report, form.get(), table, QStringLiteral("Ignored"));
    EXPECT_EQ(report, own);
    EXPECT_EQ(own->ReportTitle(), QStringLiteral("Mine"));
    EXPECT_FALSE(own->Bands()->HasTitle());
    EXPECT_FALSE(own->Bands()->HasPageFooter());
    EXPECT_EQ(Captions(own).size(), 3u);
}

TEST_F(ListBuilder, WithoutDatasetNothingIsBuilt)
{
    TCustomVellum* report = nullptr;
    // With no dataset the call returns without throwing and creates nothing; no table was opened
    // here, so the form stays empty.
    VmCreateList(report, form.get(), nullptr, QStringLiteral("T"));
    EXPECT_EQ(report, nullptr);
    EXPECT_EQ(form->ComponentCount(), 0);

    auto* own = new TVellum(form.get());
    report = own;
    VmCreateList(report, form.get(), nullptr, QStringLiteral("T"));
    EXPECT_EQ(report, own);
    // A caller's report is left without bands when there is no dataset to list.
    EXPECT_TRUE(own->BandOrder().empty());
}

// The builder's own protocol: a built report is destroyed with the builder unless taken.
TEST_F(ListBuilder, BuilderDestroysOnlyAReportItStillHolds)
{
    MakePlain();
    vp::Table* table = OpenTable("tbPlain", QStringLiteral("PLAIN"));
    QPointer<TCustomVellum> held;
    {
        // Building through the builder directly, with the form as owner. `SetBuilt(true)` builds
        // the report, and `QPointer` watches whether it is still alive.
        TVmListBuilder builder(form.get());
        builder.SetSourceDataSet(table);
        builder.SetBuilt(true);
        ASSERT_TRUE(builder.IsBuilt());
        held = builder.BuiltReport();
        ASSERT_FALSE(held.isNull());
        // Unlike `VmCreateList`, the heading set after building goes into the report's title, and
        // the orientation goes straight to its page.
        builder.SetHeading(QStringLiteral("Later"));
        EXPECT_EQ(held->ReportTitle(), QStringLiteral("Later"));
        builder.SetPageOrientation(poLandscape);
        EXPECT_EQ(held->Page()->Orientation(), poLandscape);
    }
    // Leaving the scope destroys the builder, and with it the report it still held, even though
    // the form was that report's owner.
    EXPECT_TRUE(held.isNull());

    std::unique_ptr<TCustomVellum> taken;
    {
        // `TakeReport` hands the report to the caller and clears the builder's built state; a
        // second call returns null, so the report is never freed twice.
        TVmListBuilder builder(nullptr);
        builder.SetSourceDataSet(table);
        builder.SetBuilt(true);
        taken.reset(builder.TakeReport());
        EXPECT_FALSE(builder.IsBuilt());
        EXPECT_EQ(builder.TakeReport(), nullptr);
    }
    // The report taken over still holds all three columns after the builder is gone, and
    // `unique_ptr` frees it at the end of the test.
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(Captions(taken.get()).size(), 3u);
}

