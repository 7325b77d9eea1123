// Reading designs into the library's classes: every fault a design can hold is refused with an
// error naming the file, the line and what was wrong, and leaves no component behind; links
// that would close a circle are refused at their line instead of being followed.
#include "library/Vellum/Vellum.h"
#include "library/VmDesign/VmDesign.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using vp::design::DesignError;
using vp::design::Handlers;

namespace {

// Fixture for every design load test: before the suite's first test it makes sure a
// QGuiApplication exists and registers the design classes, and each test shares that process-wide
// state.
class DesignLoad : public ::testing::Test {
protected:
    // Runs once per suite, before any of its tests, so every case below finds the application and
    // the registered classes already in place.
    static void SetUpTestSuite()
    {
        // qGuiApp is null while no QGuiApplication exists; the check stops a second application
        // being created when one is already running in the process.
        if (!qGuiApp) {
            // Qt keeps references to argc and argv for the application's whole life, so both must
            // outlive it; function-local statics give them that lifetime.
            static int argc = 1;
            static char name[] = "vmdesign_load_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives until the process ends
        }
        // Called after the application check on every suite start, so registration always happens
        // with a QGuiApplication present.
        VmRegisterDesignClasses();
    }
};

// A form holding one report: `body` starts on line 3, inside the report's block.
QByteArray InReport(const QByteArray& body)
{
    return "object Form1: TForm1\n  object Report1: TVellum\n" + body + "\n  end\nend\n";
}

// A form holding `body` directly, from line 2.
QByteArray InForm(const QByteArray& body) { return "object Form1: TForm1\n" + body + "\nend\n"; }

}  // namespace

// Each case loads one design holding a single fault and checks the exact line, a fragment of the
// message and the "file:line: " prefix of the full text.
TEST_F(DesignLoad, RefusesFaultsNamingFileLineAndReason)
{
    // line is the 1-based file line the error must point at; fragment only has to appear somewhere
    // in the message.
    struct Case {
        const char* name;
        QByteArray design;
        int line;
        const char* fragment;
    };
    const Case cases[] = {
        // Classes, properties and values.
        {"unknown class", InReport("    object X1: TNoSuch\n    end"), 3, "unknown class TNoSuch"},
        {"unknown property", InReport("    Colour = 1"), 3, "TVellum has no property Colour"},
        {"unknown sub-object", InReport("    Paper.Width = 1"), 3, "TVellum has no sub-object Paper"},
        {"sub-object set whole", InReport("    Page = 1"), 3, "Page is a sub-object"},
        {"property not stored", InReport("    object B1: TVmBand\n      HasChild = True\n    end"), 4,
         "the property HasChild is not stored"},
        {"name as a property", InReport("    Name = 'Other'"), 3, "TVellum has no property Name"},
        {"path too deep", InReport("    Page.A.B.C.D = 1"), 3, "the property path Page.A.B.C.D is too deep"},
        {"string given a number", InReport("    ReportTitle = 5"), 3, "ReportTitle: expected a string, found an integer"},
        {"truth given a number", InReport("    PrintIfEmpty = 1"), 3, "PrintIfEmpty: expected True or False, found an integer"},
        {"integer out of range", InReport("    Zoom = 2147483648"), 3, "Zoom: 2147483648 is out of range"},
        {"integer given a float", InReport("    Zoom = 1.5"), 3, "Zoom: expected an integer, found a number"},
        {"unknown enumeration key", InReport("    Units = Furlongs"), 3, "Units: 'Furlongs' is not one of TVmUnit"},
        {"enumeration by number", InReport("    Units = 1"), 3, "Units: expected a name, found an integer"},
        {"unknown set element", InReport("    Options = [FirstPageHeader, Sideways]"), 3, "Options: 'Sideways' is not one of"},
        {"set given a name", InReport("    Options = FirstPageHeader"), 3, "Options: expected a set [a, b], found a name"},
        {"unknown font style", InReport("    Font.Style = [fsBold, fsWide]"), 3, "Font.Style: 'fsWide' is not a font style"},
        {"colour out of range",
         InReport("    object B1: TVmBand\n      object L1: TVmLabel\n        Color = $01000000\n      end\n    end"), 5,
         "Color: a colour is $000000 to $FFFFFF"},
        {"unknown colour name",
         InReport("    object B1: TVmBand\n      object L1: TVmLabel\n        Color = clPink\n      end\n    end"), 5,
         "Color: 'clPink' is not a colour name"},
        {"character given two", InForm("  object F1: TVmCSVFilter\n    Separator = ';;'\n  end"), 3,
         "Separator: expected a string of one character"},

        // Component references.
        {"reference to a missing component", InReport("    DataSet = qryNone"), 3,
         "DataSet refers to qryNone, which the design does not hold"},
        {"reference to the wrong class", InReport("    DataSet = B1\n    object B1: TVmBand\n    end"), 3,
         "DataSet refers to B1, a TVmBand, where a vp::DataSet belongs"},
        {"reference by a string", InReport("    DataSet = 'qry'"), 3, "DataSet refers to a component by its name, found a string"},
        {"second component of a name", InReport("    object B1: TVmBand\n    end\n    object b1: TVmLabel\n    end"), 5,
         "a second component is named b1"},
        {"component named as the form", InReport("    object FORM1: TVmBand\n    end"), 3, "a second component is named FORM1"},

        // Values stored beside the published properties.
        {"page values short", InReport("    Page.Values = (127.0 2794.0)"), 3, "Page.Values: expected 7 numbers, found 2"},
        {"band values long", InReport("    object B1: TVmBand\n      Size.Values = (1.0 2.0 3.0)\n    end"), 4,
         "Size.Values: expected 2 numbers, found 3"},
        {"values out of range", InReport("    Page.Values = (1e8 0 0 0 0 0 0)"), 3, "expected numbers of tenths of a millimetre"},
        {"values of strings", InReport("    Page.Values = ('a' 0 0 0 0 0 0)"), 3, "expected numbers of tenths of a millimetre"},
        {"expressions fewer than names", InReport("    Functions.Strings = (\n      'A'\n      'B')\n    Functions.DATA = (\n      '1')"),
         6, "Functions.DATA: 1 expressions for 2 names in Strings"},
        {"expressions more than names", InReport("    Functions.Strings = ('A')\n    Functions.DATA = ('1' '2')"), 4,
         "Functions.DATA: 2 expressions for 1 names in Strings"},
        {"field definition unknown attribute",
         InForm("  object T1: TMemoryDataSet\n    FieldDefs = <\n      item\n        Name = 'a'\n        Colour = 1\n      end>\n  end"), 3,
         "FieldDefs: an item has an unknown or repeated attribute Colour (line 6)"},
        {"field defined twice", InForm("  object T1: TMemoryDataSet\n    FieldDefs = <item Name = 'a' end item Name = 'A' end>\n  end"),
         3, "FieldDefs: the field A is defined twice"},
        {"field of no name", InForm("  object T1: TMemoryDataSet\n    FieldDefs = <item DataType = ftString end>\n  end"), 3,
         "FieldDefs: an item has no Name"},
        {"unknown field type", InForm("  object T1: TMemoryDataSet\n    FieldDefs = <item Name = 'a' DataType = ftNope end>\n  end"), 3,
         "FieldDefs: 'ftNope' is not a field type"},
        {"field definitions not a collection", InForm("  object T1: TMemoryDataSet\n    FieldDefs = ('a')\n  end"), 3,
         "FieldDefs: expected a collection <item ... end>"},
        {"parameter the SQL lacks",
         InForm("  object Q1: TQuery\n    SQL = ('select * from t where a = :A')\n    Params = <item Name = 'B' DataType = ftInteger end>\n  end"),
         4, "Params: the SQL has no parameter :B"},
        {"row longer than the columns",
         InForm("  object T1: TMemoryDataSet\n    Columns = <item Name = 'a' DataType = ftInteger end>\n"
                "    Rows = <item Values = (1 2) end>\n  end"),
         4, "Rows: T1: row has 2 values but the dataset has 1 columns"},
        {"row cell of a name", InForm("  object T1: TMemoryDataSet\n    Columns = <item Name = 'a' end>\n    Rows = <item Values = (x) end>\n  end"),
         4, "Rows: a row holds numbers, strings, True, False or nil"},
        {"row values not a list", InForm("  object T1: TMemoryDataSet\n    Rows = <item Values = 1 end>\n  end"), 3,
         "Rows: Values of an item must be a list of values"},

        // Links that would close a circle.
        {"band linked to itself", InReport("    object B1: TVmBand\n      LinkBand = B1\n    end"), 4,
         "LinkBand = B1 was refused: the link would lead back to B1"},
        {"linked bands in a circle",
         InReport("    object B1: TVmBand\n      LinkBand = B2\n    end\n    object B2: TVmBand\n      LinkBand = B3\n    end\n"
                  "    object B3: TVmBand\n      LinkBand = B1\n    end"),
         10, "LinkBand = B1 was refused: the link would lead back to B3"},
        {"child bands in a circle",
         InReport("    object C1: TVmChildBand\n      ParentBand = C2\n    end\n    object C2: TVmChildBand\n      ParentBand = C1\n    end"),
         7, "ParentBand = C1 was refused: the link would lead back to C2"},
        {"sub-details in a circle",
         InReport("    object S1: TVmSubDetail\n      Master = S2\n    end\n    object S2: TVmSubDetail\n      Master = S1\n    end"), 7,
         "Master = S1 was refused: the link would lead back to S2"},
        {"sub-detail its own master", InReport("    object S1: TVmSubDetail\n      Master = S1\n    end"), 4,
         "Master = S1 was refused"},
        {"group master of another kind", InReport("    object G1: TVmGroup\n      Master = B1\n    end\n    object B1: TVmBand\n    end"),
         4, "Master = B1 was refused: the link would lead back to G1, or G1 does not link to a TVmBand"},

        // Events.
        {"unknown event handler", InReport("    object B1: TVmBand\n      BeforePrint = B1BeforePrint\n    end"), 4,
         "unknown event handler B1BeforePrint for B1.BeforePrint"},
        {"handler of another event type", InReport("    object B1: TVmBand\n      BeforePrint = ReportStarts\n    end"), 4,
         "the handler ReportStarts does not fit the event BeforePrint of TVmBand"},
        {"handler named by a string", InReport("    object B1: TVmBand\n      BeforePrint = 'B1BeforePrint'\n    end"), 4,
         "BeforePrint names an event handler, found a string"},
        {"unknown form handler", InForm("  OnCreate = FormCreate"), 2, "unknown event handler FormCreate for Form1.OnCreate"},

        // Opening what the design stores open.
        {"dataset of an unknown database",
         InForm("  object Q1: TQuery\n    DatabaseName = 'NOSUCHALIAS'\n    SQL = ('select 1')\n    Active = True\n  end"), 2,
         "Q1: unknown database alias 'NOSUCHALIAS'"},
    };
    // Only ReportStarts is registered, and as a TVmNotifyEvent, so one case finds a known name of
    // the wrong event type while B1BeforePrint stays unknown.
    Handlers handlers;
    handlers.Add<TVmNotifyEvent>(QStringLiteral("ReportStarts"), [](TCustomVellum*) {});
    // The same handlers serve every case, and each design is loaded from scratch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // A load that returns counts as a failure; only DesignError is caught, so any other
            // exception also fails the test.
            VmLoadDesignText(c.design, QStringLiteral("bad.vmd"), handlers);
            ADD_FAILURE() << "loaded";
        } catch (const DesignError& error) {
            EXPECT_EQ(error.File(), QStringLiteral("bad.vmd"));
            // error.what() is streamed on mismatch so the whole message shows in the test output.
            EXPECT_EQ(error.Line(), c.line) << error.what();
            EXPECT_TRUE(error.Message().contains(QLatin1String(c.fragment))) << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("bad.vmd:%1: ").arg(c.line))) << error.what();
            // Matches a word repeated as its own prefix, such as "Rows: Rows:", through the \1
            // backreference; "Rows: T1: row has" passes because the two names differ. Static, so
            // the pattern is compiled once.
            static const QRegularExpression repeatedName(QStringLiteral("\\b(\\w+): \\1:"));
            EXPECT_FALSE(repeatedName.match(error.Message()).hasMatch()) << error.what();
        }
    }
}

// A refused design leaves the form as it was: what the load created is destroyed again, both
// when a link fails and when a dataset stored open fails to open once everything was read.
TEST_F(DesignLoad, RefusedDesignLeavesTheFormEmpty)
{
    // Only the line is checked here; the point of each case is what is left on the form
    // afterwards.
    struct Case {
        const char* name;
        QByteArray design;
        int line;
    };
    const Case cases[] = {
        {"link to a missing band",
         InReport("    object B1: TVmBand\n      BandType = rbDetail\n      LinkBand = B2\n    end\n"
                  "    object B2: TVmBand\n      LinkBand = Missing\n    end"),
         8},
        {"dataset that cannot open",
         InForm("  object T1: TMemoryDataSet\n    Active = True\n  end\n  object Report1: TVellum\n    DataSet = Q1\n  end\n"
                "  object Q1: TQuery\n    DatabaseName = 'NOSUCHALIAS'\n    Active = True\n  end"),
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for each case, so the counts checked below start from zero.
        vp::design::Form form;
        try {
            // Parse and Load are called directly, with no handlers, so the test keeps hold of the
            // form it passed in and can inspect it after the throw.
            vp::design::Load(vp::design::Parse(c.design, QStringLiteral("bad.vmd")), &form, {}, QStringLiteral("bad.vmd"));
            ADD_FAILURE() << "loaded";
        } catch (const DesignError& error) {
            EXPECT_EQ(error.Line(), c.line) << error.what();
        }
        // No registered component, no QObject child and no loading flag may survive the failed
        // load, even though Load left by an exception.
        EXPECT_EQ(form.ComponentCount(), 0);
        EXPECT_TRUE(form.children().isEmpty());
        EXPECT_FALSE(form.IsLoading());
    }
}

// Handler names bind without regard to case, and OnCreate runs only after the whole design has
// been read.
TEST_F(DesignLoad, BindsHandlersByNameAndRunsOnCreateLast)
{
    int printed = 0;
    QString reportAtCreate;
    Handlers handlers;
    // Counts calls so the test can prove the bound handler is the very lambda given here.
    handlers.Add<TVmBandBeforePrintEvent>(QStringLiteral("DetailBeforePrint"), [&](TVmCustomBand*, bool&) { ++printed; });
    // "none" marks a sender for which no report was found, so that outcome differs from any title.
    handlers.Add<vp::design::Form::CreateEvent>(QStringLiteral("FormCreate"), [&](vp::Component* sender) {
        TCustomVellum* report = VmFindDesignReport(sender);
        reportAtCreate = report ? report->ReportTitle() : QStringLiteral("none");
    });
    // OnCreate stands before Report1 in the text, yet the handler must already see ReportTitle
    // 'Ready', which shows it ran after the rest of the design.
    const auto form = VmLoadDesignText(InForm("  OnCreate = formcreate\n  object Report1: TVellum\n    ReportTitle = 'Ready'\n"
                                              "    object B1: TVmBand\n      BeforePrint = DetailBeforePrint\n    end\n  end"),
                                       QStringLiteral("good.vmd"), handlers);
    EXPECT_EQ(reportAtCreate, QStringLiteral("Ready"));
    auto* band = qobject_cast<TVmCustomBand*>(form->FindComponent(QStringLiteral("B1")));
    ASSERT_TRUE(band);
    // BeforePrint is a callable member; it is checked for a target before being invoked directly.
    ASSERT_TRUE(band->BeforePrint);
    bool print = true;
    // The print flag goes by reference; the counter proves the call reached the registered lambda.
    band->BeforePrint(band, print);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(vp::design::BoundHandler(band, QStringLiteral("BeforePrint")), QStringLiteral("DetailBeforePrint"));
    // The bound name is kept as the design wrote it: "formcreate" stays lower case although it
    // bound to FormCreate.
    EXPECT_EQ(vp::design::BoundHandler(form.get(), QStringLiteral("OnCreate")), QStringLiteral("formcreate"));
}

TEST_F(DesignLoad, FileErrorsNameTheFile)
{
    try {
        VmLoadDesign(QStringLiteral("/nonexistent/missing.vmd"));
        // FAIL ends the test at once if the load returns, leaving the checks below unreached.
        FAIL() << "loaded";
    } catch (const DesignError& error) {
        EXPECT_EQ(error.File(), QStringLiteral("/nonexistent/missing.vmd"));
        EXPECT_EQ(error.Line(), 0);
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("cannot open the file"))) << error.what();
    }
}
