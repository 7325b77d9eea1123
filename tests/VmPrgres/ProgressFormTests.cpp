// The progress window as a run's device drives it: real widgets on the offscreen platform.

#include "library/VmPrgres/VmPrgres.h"

#include "library/VmPrntr/VmPrinter.h"
#include "library/VmPrntr/VmRunWindows.h"
#include "platform/core/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ProgressFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "vmprgres_form_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);  // lives until the process ends
    }

    // Reports `percent` as a run does: through the device, which posts to its client.
    void Report(int percent)
    {
        device.SetProgress(percent);
        QCoreApplication::processEvents();
    }

    static std::string Label(const TVmProgressForm& form) { return form.Info()->text().toStdString(); }

    TVmPrinter device;
};

TEST_F(ProgressFormTest, IsBuiltAsDescribed)
{
    TVmProgressForm form(&device);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Printing progress"));
    EXPECT_EQ(form.size(), QSize(149, 97));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const struct {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"Info", {0, 44, 145, 13}},
        {"CancelButton", {36, 60, 75, 25}},
        {"Gauge", {16, 18, 114, 16}},
    };
    for (const auto& c : controls) {
        auto* widget = form.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    }
    EXPECT_EQ(form.Info()->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(form.Info()->text().isEmpty());
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(form.Gauge()->minimum(), 0);
    EXPECT_EQ(form.Gauge()->maximum(), 100);
}

// Every value moves the window, not only multiples of five: a short report reports few values.
TEST_F(ProgressFormTest, FollowsEveryValueTheDeviceReports)
{
    TVmProgressForm form(&device);
    device.SetProgressClient(&form);
    form.show();
    for (const int percent : {7, 10, 12, 15}) {
        Report(percent);
        EXPECT_EQ(form.Gauge()->value(), percent);
        EXPECT_EQ(Label(form), std::to_string(percent) + "%  Completed");
    }
}

// A notice may wait in the queue while the run goes on: the device's current value counts.
TEST_F(ProgressFormTest, ShowsTheDevicesValueNotTheNotices)
{
    TVmProgressForm form(&device);
    device.SetProgress(42);
    vp::PostMessage(&form, vp::VM_PROGRESS, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Gauge()->value(), 42);
    EXPECT_EQ(Label(form), "42%  Completed");
}

TEST_F(ProgressFormTest, StartsAfreshForANewRun)
{
    TVmProgressForm form(&device);
    device.SetProgressClient(&form);
    const struct {
        const char* name;
        bool ended;  // the first run's end is announced before the second reports
    } cases[] = {{"after the end notice", true}, {"without one", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Report(60);
        if (c.ended) {
            device.SetRunEnded(TVmRunOutcome::Completed);
            QCoreApplication::processEvents();
            EXPECT_EQ(form.Gauge()->value(), 60) << "the end leaves the last value shown";
        }
        Report(3);
        EXPECT_EQ(form.Gauge()->value(), 3);
        EXPECT_EQ(Label(form), "3%  Completed");
        // The new run's values count from the start again.
        Report(60);
        EXPECT_EQ(Label(form), "60%  Completed");
    }
}

TEST_F(ProgressFormTest, CancelAsksTheDeviceToStop)
{
    TVmProgressForm form(&device);
    form.show();
    ASSERT_FALSE(device.Cancelled());
    QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(device.Cancelled());
}

// A run in this thread hands control to the window only through its progress notices; a click
// waiting in the queue is seen while the window updates.
TEST_F(ProgressFormTest, AClickIsSeenWhileTheRunReports)
{
    TVmProgressForm form(&device);
    device.SetProgressClient(&form);
    form.show();
    QMetaObject::invokeMethod(form.CancelButton(), &QPushButton::click, Qt::QueuedConnection);
    vp::SendMessage(&form, vp::VM_PROGRESS);  // as if delivered to a busy run
    device.SetProgress(20);
    vp::SendMessage(&form, vp::VM_PROGRESS);
    EXPECT_TRUE(device.Cancelled());
}

TEST_F(ProgressFormTest, LeavesTheDeviceWhenDestroyed)
{
    {
        TVmProgressForm form(&device);
        device.SetProgressClient(&form);
    }
    EXPECT_EQ(device.ProgressClient(), nullptr);
    // Another client the device took meanwhile stays.
    QObject other;
    {
        TVmProgressForm form(&device);
        device.SetProgressClient(&other);
    }
    EXPECT_EQ(device.ProgressClient(), &other);
}

TEST_F(ProgressFormTest, OutlivesItsDevice)
{
    auto owned = std::make_unique<TVmPrinter>();
    TVmProgressForm form(owned.get());
    owned->SetProgressClient(&form);
    owned->SetProgress(30);
    owned.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Device(), nullptr);
    form.CancelButtonClick();
}

TEST_F(ProgressFormTest, TheInstalledFactoryMakesTheDevicesClient)
{
    VmInstallProgressForm();
    for (const bool show : {false, true}) {
        std::unique_ptr<QObject> window = ProgressFormClass()(&device, show);
        auto* form = qobject_cast<TVmProgressForm*>(window.get());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(device.ProgressClient(), form);
        EXPECT_EQ(form->isVisible(), show);
        window.reset();
        EXPECT_EQ(device.ProgressClient(), nullptr);
    }
    ProgressFormClass() = nullptr;
}

}  // namespace
