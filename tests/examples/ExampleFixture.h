#pragma once

#include "tests/VmCtrls/CtrlsFixture.h"

#include "platform/data/DatabaseAliases.h"
#include "demo/examples/Examples.h"
#include "library/VmExpr/VmEvEnvironment.h"
#include "platform/data/Query.h"
#include "platform/core/LengthUnits.h"

#include <memory>
#include <stdexcept>

// Page units (tenths of a millimetre) of a length the designs give in pixels at 96 per inch.
inline long double Px(long double pixels)
{
    return vp::units::PixelsToTenthsMM<long double>(pixels, vp::units::StandardDpi);
}

// The example reports, by the names their output files take.
using Example = VmExampleReport;
inline constexpr const auto& kExamples = kExampleReports;

// One form for an example report, run on the build's demo database under fixed U.S. locale
// settings, so that what the examples print does not depend on the machine.
class ExampleFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qGuiApp) {
            static int argc = 1;
            static char name[] = "examples_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives until the process ends
        }
        // A VELLUM_ALIAS_DBDEMOS of the developer's would otherwise win.
        vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), vp::DemoDatabasePath());
    }

    void SetUp() override
    {
        m_savedLocale = vp::CurrentLocale();
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        form = std::make_unique<vp::design::Form>();
    }

    void TearDown() override
    {
        form.reset();
        vp::SetCurrentLocale(m_savedLocale);
    }

    // One run of `report` into the page store with `filter` attached.
    static void Run(TVellum* report, TVmExportFilter* filter)
    {
        ASSERT_TRUE(report->NewOutputDevice());
        TVmRunOptions options;
        options.ExportTarget = filter;
        report->GeneratePages(options);
    }

    // The first column of `sql` on the demo database, as display texts.
    static std::vector<QString> SqlColumn(const QString& sql)
    {
        vp::Query query;
        query.SetDatabaseName(QStringLiteral("DBDEMOS"));
        query.SetSQL(sql);
        query.Open();
        std::vector<QString> out;
        for (query.First(); !query.Eof(); query.Next())
            out.push_back(query.Fields(0)->AsString());
        return out;
    }

    // The date a report shows for APPSTARTDATE: the text the shared expression environment
    // took when the program started.
    static QString AppStartDateText()
    {
        TVmEvEnvironment& shared = SharedEnvironment();
        const int index = shared.IndexOf(QStringLiteral("APPSTARTDATE"));
        if (index < 0)
            throw std::logic_error("the shared environment has no APPSTARTDATE");
        QString text = shared.Data().at(index);
        return text.mid(1, text.size() - 2);  // stored as a quoted literal
    }

    // Loads the example called `name` into `form` and returns its report.
    TVellum* Load(const char* name)
    {
        const VmExampleReport* example = VmFindExample(QString::fromLatin1(name));
        if (!example)
            throw std::invalid_argument(name);
        return VmLoadExample(*example, form.get());
    }
    TVellum* Load(const Example& example) { return VmLoadExample(example, form.get()); }

    std::unique_ptr<vp::design::Form> form;

private:
    vp::LocaleSettings m_savedLocale;
};
