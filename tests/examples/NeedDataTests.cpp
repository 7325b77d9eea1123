// The data on demand example: a report without a dataset whose lines come from OnNeedData, the
// handler keeping the device's progress.
#include "tests/examples/ExampleFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class NeedData : public ExampleFixture {};

// "Line 0" to "Line 500" once each over ten pages under the title on the first, the progress
// rising with them to 100; a second run of the same report starts again at "Line 0".
TEST_F(NeedData, EveryLineOnceOverTenPagesOnEachRun)
{
    TVellum* report = Load("needdata");
    std::vector<QString> expected;
    for (int i = 0; i <= 500; ++i)
        expected.push_back(QStringLiteral("Line %1").arg(i));
    std::vector<int> progress;
    const TVmOnNeedDataEvent handler = report->OnNeedData;
    ASSERT_TRUE(handler);
    report->OnNeedData = [&progress, handler, report](QObject* sender, bool& more) {
        handler(sender, more);
        progress.push_back(report->RunDevice()->Progress());
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        RecordingFilter filter;
        progress.clear();
        Run(report, &filter);
        EXPECT_EQ(filter.pages, 10);
        ASSERT_FALSE(filter.texts.empty());
        EXPECT_EQ(filter.texts.front().text, QStringLiteral("OnNeedData Example"));
        std::vector<QString> lines;
        for (size_t i = 1; i < filter.texts.size(); ++i)
            lines.push_back(filter.texts[i].text);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(filter.TextsOn(10).back(), QStringLiteral("Line 500"));

        // One answer per line and the final "no more".
        ASSERT_EQ(progress.size(), expected.size() + 1);
        EXPECT_EQ(progress.front(), 0);
        EXPECT_EQ(progress[250], 250 * 100 / 501);
        EXPECT_EQ(progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}

// A design of this form without the label the handler fills: the run fails naming the label.
TEST_F(NeedData, ADesignWithoutTheLabelFailsTheRunNamingIt)
{
    QFile original(QDir(VmExampleDesignDir()).filePath(QStringLiteral("needdata.vmd")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    ASSERT_TRUE(text.contains("object VmLabel1: TVmLabel"));
    text.replace("object VmLabel1: TVmLabel", "object VmLabel9: TVmLabel");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("needdata.vmd"));
    QFile changed(path);
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write(text);
    changed.close();

    VmLoadDesignWithExampleHandlers(path, form.get());
    auto* report = qobject_cast<TVellum*>(form->FindComponent(QStringLiteral("Vellum1")));
    ASSERT_TRUE(report);
    try {
        Run(report, nullptr);
        FAIL() << "the run went through";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("VmLabel1"), std::string::npos) << error.what();
    }
}
