// Saving designs: a report built in code saves, loads and saves again to the same text; a value
// is written only while it differs from its default; what a design cannot hold is refused.
#include "demo/build_helpers/BuildHelpers.h"
#include "library/Vellum/Vellum.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmDesign/VmDesign.h"
#include "library/VmExport/VmCSVFilter.h"
#include "platform/core/Locale.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"

#include <QColor>
#include <QDate>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using vp::design::DesignError;
using vp::design::Form;
using vp::design::Handlers;

namespace {

// Fixture shared by the save tests: one application object for the whole process, the design
// classes registered before any test runs, and US English as the current locale for each test,
// with the previous locale put back afterwards.
class DesignSave : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Only one application object may exist, so one is made only when none is already running.
        if (!qGuiApp) {
            // These are static because the application keeps using argc and argv for as long as it
            // lives.
            static int argc = 1;
            static char name[] = "vmdesign_save_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives until the process ends
        }
        // Registration comes before any test, so that the loads and saves below can use the design
        // classes.
        VmRegisterDesignClasses();
    }
    void SetUp() override
    {
        // The locale in force is kept before it is replaced, so that TearDown can restore it.
        m_savedLocale = vp::CurrentLocale();
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
    }
    void TearDown() override { vp::SetCurrentLocale(m_savedLocale); }

private:
    vp::LocaleSettings m_savedLocale;
};

// Sets a published property through the property system, "Font.Size" reaching into the
// sub-object as a design does.
void Set(QObject* object, const char* path, const QVariant& value)
{
    // For "Font.Size" the split gives {"Font", "Size"}. The loop runs once and replaces object
    // with the Font sub-object, and the last part is then set on that sub-object.
    const QList<QByteArray> parts = QByteArray(path).split('.');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        object = object->property(parts[i].constData()).value<QObject*>();
    // A middle part that does not name an object property yields a null object, and this catches
    // it. A failed ASSERT ends only this helper, not the calling test.
    ASSERT_TRUE(object) << path;
    // setProperty returns false for a name that is not a declared property, so a misspelt path
    // fails here instead of quietly adding a dynamic property.
    ASSERT_TRUE(object->setProperty(parts.back().constData(), value)) << path;
}

QVariant Get(const QObject* object, const char* path)
{
    const QList<QByteArray> parts = QByteArray(path).split('.');
    // Unlike Set, the walk stops at a null sub-object, and an invalid QVariant comes back instead
    // of a failure.
    for (qsizetype i = 0; object && i + 1 < parts.size(); ++i)
        object = object->property(parts[i].constData()).value<QObject*>();
    return object ? object->property(parts.back().constData()) : QVariant();
}

QString SavedText(const vp::Component* root) { return QString::fromUtf8(VmSaveDesignText(root)); }

// The lines of `after` that `before` does not have, trimmed, in order.
QStringList AddedLines(const QString& before, const QString& after)
{
    // Each line of before can cancel only one equal line of after, and lines are compared
    // untrimmed, so indentation counts. For example, before "a\nb" and after "a\nb\nb" give {"b"}.
    QStringList remaining = before.split(QLatin1Char('\n'));
    QStringList added;
    for (const QString& line : after.split(QLatin1Char('\n'))) {
        // removeOne drops the first equal line, so a repeated line in after is reported once for
        // each extra copy.
        if (!remaining.removeOne(line))
            added << line.trimmed();
    }
    return added;
}

}  // namespace

TEST_F(DesignSave, ReportBuiltInCodeSavesLoadsAndSavesTheSameText)
{
    Form form;
    form.SetName(QStringLiteral("frmOrders"));
    form.SetFormClass(QStringLiteral("TfrmOrders"));
    // The second record has an empty Qty and Sold, and a customer with an apostrophe, é and a
    // trailing newline. This gives the saver nulls and characters to escape, which the fragments
    // checked at the end look for.
    vp::MemoryDataSet* orders = vmbuild::AddMemoryData(
        &form, "Orders",
        {{"Customer", vp::FieldKind::String, 30}, {"Qty", vp::FieldKind::Integer}, {"Price", vp::FieldKind::Float},
         {"Sold", vp::FieldKind::Date}, {"Paid", vp::FieldKind::Boolean}},
        {{QStringLiteral("Kauai Dive Shoppe"), 3, 12.5, QDate(2026, 1, 2), true},
         {QStringLiteral(u"Caf\u00e9 'Unisco'\n"), QVariant(), -0.125, QVariant(), false}});
    auto* customers = new vp::Table(&form);
    customers->SetName(QStringLiteral("tbCustomer"));
    customers->SetDatabaseName(QStringLiteral("DBDEMOS"));
    customers->SetTableName(QStringLiteral("customer"));
    auto* source = new vp::DataSource(&form);
    source->SetName(QStringLiteral("dsCustomer"));
    source->SetDataSet(customers);
    auto* query = new vp::Query(&form);
    query->SetName(QStringLiteral("qryOrders"));
    query->SetDatabaseName(QStringLiteral("DBDEMOS"));
    query->SetSQL(QStringList{QStringLiteral("select * from orders"), QStringLiteral("where CustNo = :CustNo")});
    query->SetDataSource(source);
    // The parameter exists only after SetSQL has been given the text containing :CustNo, so this
    // line must follow it. The type set here is what "DataType = ftFloat" checks.
    query->FindParam(QStringLiteral("CustNo"))->SetDataType(vp::FieldKind::Float);

    auto* report = new TVellum(&form);
    report->SetName(QStringLiteral("Report1"));
    report->SetReportTitle(QStringLiteral("Orders"));
    report->SetDescription({QStringLiteral("Built in code"), QStringLiteral("second line")});
    report->SetOptions(TVellumOptions(FirstPageHeader) | Compression);
    report->SetDataSet(orders);
    TVmBand* header = vmbuild::AddBand(&form, report, "PageHeaderBand1", rbPageHeader, 80);
    auto* title = vmbuild::AddPrintable<TVmSysData>(&form, header, "VmSysData1", 0, 0, 600, 50);
    Set(title, "Data", QVariant::fromValue(VmCtrls::vmsReportTitle));
    Set(title, "Font.Size", 14.0);
    auto* group = vmbuild::NewBand<TVmGroup>(&form, report, "Group1");
    Set(group, "Expression", QStringLiteral("Orders.Customer"));
    TVmBand* detail = vmbuild::AddBand(&form, report, "DetailBand1", rbDetail, 45);
    // The event is stored by handler name. Loading it back needs a handler registered under that
    // name, which is done below.
    vp::design::SetBoundHandler(detail, QStringLiteral("BeforePrint"), QStringLiteral("DetailBeforePrint"));
    auto* customer = vmbuild::AddPrintable<TVmDBText>(&form, detail, "VmDBText1", 0, 0, 700, 40);
    Set(customer, "DataSet", QVariant::fromValue(static_cast<vp::DataSet*>(orders)));
    Set(customer, "DataField", QStringLiteral("Customer"));
    // This style is expected in the saved text as "Font.Style = [fsBold, fsItalic]".
    customer->Font()->SetStyle(vp::FontStyle::Bold | vp::FontStyle::Italic);
    auto* amount = vmbuild::AddPrintable<TVmExpr>(&form, detail, "VmExpr1", 800, 0, 300, 40);
    Set(amount, "Expression", QStringLiteral("Qty * Price"));
    // The colour is saved in blue, green, red byte order. Red 0x12, green 0x34 and blue 0x56
    // appear as $00563412.
    Set(amount, "Color", QColor(0x12, 0x34, 0x56));
    // A label whose caption was cleared keeps none: its stored form holds the empty caption.
    auto* blank = vmbuild::AddPrintable<TVmLabel>(&form, detail, "VmLabel1", 1200, 0, 100, 40);
    Set(blank, "Caption", QString());
    auto* child = vmbuild::NewBand<TVmChildBand>(&form, report, "ChildBand1");
    // The reference to the detail band is saved by the band's name, as "ParentBand = DetailBand1".
    child->SetParentBand(detail);
    auto* memo = vmbuild::AddPrintable<TVmMemo>(&form, child, "VmMemo1", 0, 0, 1000, 40);
    // The list holds an empty line and a character outside the 16-bit range. That character is
    // expected as the single code #128512, not as two halves.
    Set(memo, "Lines", QStringList{QStringLiteral("one"), QString(), QStringLiteral(u"\U0001F600 three")});
    TVmBand* summary = vmbuild::AddBand(&form, report, "SummaryBand1", rbSummary, 60);
    vmbuild::AddPrintable<TVmShape>(&form, summary, "VmShape1", 0, 0, 1000, 5);
    auto* csv = new TVmCSVFilter(&form);
    csv->SetName(QStringLiteral("VmCSVFilter1"));
    Set(csv, "Separator", QChar(QLatin1Char(';')));

    const QByteArray saved = VmSaveDesignText(&form);
    Handlers handlers;
    // The handler does nothing; only its name has to match the one bound to the detail band.
    handlers.Add<TVmBandBeforePrintEvent>(QStringLiteral("DetailBeforePrint"), [](TVmCustomBand*, bool&) {});
    std::unique_ptr<Form> loaded;
    // The catch reports the error together with the text that failed to load. FAIL() then ends
    // this test, since loaded would be empty.
    try {
        loaded = VmLoadDesignText(saved, QStringLiteral("saved.vmd"), handlers);
    } catch (const DesignError& error) {
        FAIL() << error.what() << "\n" << saved.constData();
    }
    // Comparing as std::string makes a mismatch print both texts. The second save must equal the
    // first one byte for byte.
    EXPECT_EQ(VmSaveDesignText(loaded.get()).toStdString(), saved.toStdString());

    const QString text = QString::fromUtf8(saved);
    // These fragments are checked against the first save only; the round trip above covers the
    // reloaded form.
    for (const char* line : {"object frmOrders: TfrmOrders", "object Orders: TMemoryDataSet", "Values = (",
                             "'Caf'#233' ''Unisco'''#10", "-0.125", "'2026-01-02'", "nil", "BandType = rbPageHeader",
                             "Data = vmsReportTitle", "Font.Style = [fsBold, fsItalic]", "Color = $00563412",
                             "ParentBand = DetailBand1", "BeforePrint = DetailBeforePrint", "Options = [FirstPageHeader, Compression]",
                             "DataSource = dsCustomer", "DataType = ftFloat", "Separator = ';'", "#128512' three'"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << saved.constData();
}

// A value is stored while it differs from its default, and only then: a fresh component saves
// without the property, the changed one with exactly the expected lines, and the value put back
// saves as the fresh one did.
TEST_F(DesignSave, WritesOnlyValuesThatDifferFromTheirDefaults)
{
    // Each case gives a component factory, a property path, a value that differs from the default,
    // and the exact saved lines that value should add.
    struct Case {
        const char* name;
        std::function<vp::Component*(Form*)> create;
        const char* property;
        QVariant value;
        QStringList lines;
    };
    auto band = [](Form* form) -> vp::Component* { return new TVmBand(form); };
    auto group = [](Form* form) -> vp::Component* { return new TVmGroup(form); };
    auto composite = [](Form* form) -> vp::Component* { return new TVmCompositeReport(form); };
    auto report = [](Form* form) -> vp::Component* { return new TVellum(form); };
    auto table = [](Form* form) -> vp::Component* { return new vp::Table(form); };
    auto subDetail = [](Form* form) -> vp::Component* { return new TVmSubDetail(form); };
    // Enabled defaults to true, so it is stored only as False. PrinterSettings.Copies is set
    // through a sub-object, and a string list adds three lines.
    const Case cases[] = {
        {"integer", band, "Tag", 5, {QStringLiteral("Tag = 5")}},
        {"truth", band, "ForceNewPage", true, {QStringLiteral("ForceNewPage = True")}},
        {"truth defaulting to true", band, "Enabled", false, {QStringLiteral("Enabled = False")}},
        {"enumeration", band, "BandType", QVariant::fromValue(rbDetail), {QStringLiteral("BandType = rbDetail")}},
        {"string", group, "Expression", QStringLiteral("it's"), {QStringLiteral("Expression = 'it''s'")}},
        {"sub-object integer", composite, "PrinterSettings.Copies", 2, {QStringLiteral("PrinterSettings.Copies = 2")}},
        {"string list", report, "Description", QStringList{QStringLiteral("a"), QStringLiteral("b")},
         {QStringLiteral("Description = ("), QStringLiteral("'a'"), QStringLiteral("'b')")}},
        {"report string", report, "ReportTitle", QStringLiteral("T"), {QStringLiteral("ReportTitle = 'T'")}},
        {"dataset truth", table, "ReadOnly", true, {QStringLiteral("ReadOnly = True")}},
        {"dataset string", table, "TableName", QStringLiteral("orders"), {QStringLiteral("TableName = 'orders'")}},
        {"sub-detail truth", subDetail, "PrintIfEmpty", false, {QStringLiteral("PrintIfEmpty = False")}},
    };
    // Each case gets its own form, so components and values never carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        form.SetName(QStringLiteral("Form1"));
        vp::Component* component = c.create(&form);
        component->SetName(QStringLiteral("C1"));
        // The starting value is read before the change, so that the same value can be set back
        // afterwards.
        const QVariant original = Get(component, c.property);
        const QString fresh = SavedText(&form);
        // Matching on the name followed by " = " keeps other mentions of the name from counting as
        // a stored value.
        EXPECT_FALSE(fresh.contains(QLatin1String(c.property) + QStringLiteral(" = "))) << fresh.toStdString();
        Set(component, c.property, c.value);
        // The lines must match exactly: the changed value adds these lines and nothing else in the
        // text may change.
        EXPECT_EQ(AddedLines(fresh, SavedText(&form)), c.lines);
        Set(component, c.property, original);
        // With the default put back, the whole text must equal the fresh save, not just lack the
        // property line.
        EXPECT_EQ(SavedText(&form), fresh);
    }
}

// What a stored design states survives a load and a save, whatever order its properties come
// in: a label sizes itself to its text when changed, not while it is read.
TEST_F(DesignSave, LoadedDesignSavesWhatItStates)
{
    // Wraps a printable's text, with its own six-space indent, inside Form1, Report1 and band B1.
    auto inBand = [](const QByteArray& printable) {
        return "object Form1: TForm1\n  object Report1: TVellum\n    object B1: TVmBand\n" + printable +
               "\n    end\n  end\nend\n";
    };
    struct Case {
        const char* name;
        QByteArray design;
        const char* kept;
    };
    // The kept fragment need not match the input. For example, a stored paper width of 2159.2 on
    // Letter paper is expected to come back as 2159.0.
    const Case cases[] = {
        // A label read without a caption shows its name.
        {"label stored without a caption", inBand("      object L1: TVmLabel\n        Width = 72\n      end"),
         "Caption = 'L1'"},
        {"text lower than a line, not sized to it",
         inBand("      object E1: TVmExpr\n        Size.Values = (10.0 20.0 30.0 100.0)\n        AutoSize = False\n      end"),
         "Size.Values = (10.0 20.0 30.0 100.0)"},
        {"caption read before the width",
         inBand("      object L1: TVmLabel\n        Caption = 'A rather long caption'\n"
                "        Size.Values = (44.979166666666664 0.0 0.0 52.916666666666664)\n      end"),
         "Width = 20"},
        {"font size differing from the band's",
         "object Form1: TForm1\n  object Report1: TVellum\n    object B1: TVmBand\n      Font.Size = 20.0\n"
         "      ParentFont = False\n      object S1: TVmSysData\n"
         "        Size.Values = (87.3125 740.8333333333334 0.0 423.3333333333333)\n        Data = vmsReportTitle\n"
         "        Font.Size = 10.0\n      end\n    end\n  end\nend\n",
         "Width = 160"},
        // Left out as defaults, the label's own font would come back as the band's.
        {"own font equal to the defaults",
         "object Form1: TForm1\n  object Report1: TVellum\n    object B1: TVmBand\n      Font.Size = 20.0\n"
         "      ParentFont = False\n      object L1: TVmLabel\n        Font.Size = 10.0\n        ParentFont = False\n"
         "      end\n    end\n  end\nend\n",
         "        Font.Name = 'Arial'\n        Font.Size = 10.0\n        Font.Style = []\n"},
        {"page values of another width than the paper's",
         "object Form1: TForm1\n  object Report1: TVellum\n    Page.PaperSize = Letter\n"
         "    Page.Values = (127.0 2794.0 127.0 2159.2 127.0 127.0 0.0)\n  end\nend\n",
         "Page.Values = (127.0 2794.0 127.0 2159.0 127.0 127.0 0.0)"},
        {"custom page",
         "object Form1: TForm1\n  object Report1: TVellum\n    Page.Values = (100.0 1000.0 100.0 800.0 100.0 100.0 0.0)\n"
         "    Page.PaperSize = Custom\n  end\nend\n",
         "Page.Values = (100.0 1000.0 100.0 800.0 100.0 100.0 0.0)"},
        {"page of pages",
         inBand("      object S1: TVmSysData\n        Data = vmsPageOfPages\n        Text = 'Page '\n      end"),
         "Data = vmsPageOfPages"},
    };
    // Each case is loaded, saved, checked for its fragment, then loaded and saved again. The
    // second cycle must change nothing, so the saved form is stable after one pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // No handlers are passed, because none of these designs bind events.
            const QByteArray saved = VmSaveDesignText(VmLoadDesignText(c.design, QStringLiteral("t.vmd")).get());
            EXPECT_TRUE(saved.contains(c.kept)) << saved.constData();
            EXPECT_EQ(VmSaveDesignText(VmLoadDesignText(saved, QStringLiteral("saved.vmd")).get()).toStdString(),
                      saved.toStdString());
        } catch (const DesignError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(DesignSave, RefusesWhatADesignCannotHold)
{
    struct Case {
        const char* name;
        // build receives a dataset that no form owns, for the case that needs a reference leading
        // out of the design.
        std::function<void(Form*, vp::Component* outside)> build;
        const char* fragment;
    };
    const Case cases[] = {
        {"component of an unregistered class",
         [](Form* form, vp::Component*) { (new vp::Component(form))->SetName(QStringLiteral("Plain1")); },
         "Plain1 is of class vp::Component, which designs do not hold"},
        {"reference out of the design",
         [](Form* form, vp::Component* outside) {
             auto* report = new TVellum(form);
             report->SetName(QStringLiteral("Report1"));
             // The report now refers to a dataset that is not a child of the form.
             report->SetDataSet(static_cast<vp::DataSet*>(outside));
         },
         "DataSet refers to a component the design does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // outside is declared before form, so it is destroyed after it, and the report's pointer
        // never refers to a destroyed dataset while the form lives.
        vp::MemoryDataSet outside;
        outside.SetName(QStringLiteral("Elsewhere"));
        Form form;
        form.SetName(QStringLiteral("Form1"));
        c.build(&form, &outside);
        try {
            // Reaching the next line means the save did not throw, which counts as a failure.
            VmSaveDesignText(&form);
            ADD_FAILURE() << "saved";
        } catch (const DesignError& error) {
            // Only a fragment of Message() is matched, so surrounding wording in the error may
            // change freely.
            EXPECT_TRUE(error.Message().contains(QLatin1String(c.fragment))) << error.what();
        }
    }
}
