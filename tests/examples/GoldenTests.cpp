// The text, CSV and HTML exports of the example reports on the demo database, compared byte
// for byte with the files in tests/data/examples.
//
// After a deliberate change of the output, regenerate the files with
//   VELLUM_UPDATE_GOLDEN=1 ctest -R examples_tests
// (or run build/tests/examples/examples_tests with the variable set and VELLUM_SOURCE_DIR
// pointing at the checkout), then read the diff before committing it. The form letter prints the
// date the program started; the files hold a marker in its place, so they stay valid on any day.
// Nothing else prints the current date or time (the sale and hire dates are data).
#include "tests/examples/ExampleFixture.h"

#include "library/VmExport/VmExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

struct Format {
    const char* extension;
    std::function<std::unique_ptr<TVmExportFilter>(const QString&)> make;
};

const Format kFormats[] = {
    {"txt", [](const QString& f) { return std::make_unique<TVmAsciiExportFilter>(f); }},
    {"csv", [](const QString& f) { return std::make_unique<TVmCommaSeparatedFilter>(f); }},
    {"htm", [](const QString& f) { return std::make_unique<TVmHTMLDocumentFilter>(f); }},
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ExampleGolden : public ExampleFixture {};

TEST_F(ExampleGolden, ExportsMatchTheGoldenFiles)
{
    const QString goldenDir =
        qEnvironmentVariable("VELLUM_SOURCE_DIR") + QStringLiteral("/tests/data/examples/");
    const bool update = qEnvironmentVariable("VELLUM_UPDATE_GOLDEN") == QStringLiteral("1");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray today = AppStartDateText().toUtf8();
    ASSERT_FALSE(today.isEmpty());
    for (const Example& example : kExamples) {
        form = std::make_unique<vp::design::Form>();
        TVellum* report = Load(example);
        for (const Format& format : kFormats) {
            const QString file =
                QStringLiteral("%1.%2").arg(QLatin1String(example.name), QLatin1String(format.extension));
            SCOPED_TRACE(file.toStdString());
            const QString written = dir.filePath(file);
            {
                std::unique_ptr<TVmExportFilter> filter = format.make(written);
                report->ExportReport(filter.get());
            }
            const QByteArray output = ReadAll(written).replace(today, "{APPSTARTDATE}");
            ASSERT_FALSE(output.isEmpty());
            if (update) {
                QFile golden(goldenDir + file);
                ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
                golden.write(output);
                continue;
            }
            const QByteArray expected = ReadAll(goldenDir + file);
            ASSERT_FALSE(expected.isEmpty()) << "no golden file " << (goldenDir + file).toStdString();
            EXPECT_EQ(output, expected);
        }
    }
}

// The designs carry their own paper: a machine whose locale chooses A4 still gets Letter.
TEST_F(ExampleGolden, ExamplesRecordLetterPagesWhateverTheLocale)
{
    vp::LocaleSettings metric = vp::LocaleSettings::UsEnglish();
    metric.measurement = vp::MeasurementSystem::Metric;
    vp::SetCurrentLocale(metric);
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.name);
        form = std::make_unique<vp::design::Form>();
        TVellum* report = Load(example);
        Run(report, nullptr);
        EXPECT_EQ(report->OutputDevice()->PaperSize(), TVmPaperSize::Letter);
        report->SetUnits(TVmUnit::Native);
        EXPECT_EQ(report->Page()->Width(), 2159);
        EXPECT_EQ(report->Page()->Length(), 2794);
        for (long double margin : {report->Page()->TopMargin(), report->Page()->BottomMargin(),
                                   report->Page()->LeftMargin(), report->Page()->RightMargin()})
            EXPECT_EQ(margin, 127);
    }
}
