// A program without a QApplication keeps running its reports, without progress windows.

#include "library/VmPrgres/VmPrgres.h"

#include "library/VmPrntr/VmPrinter.h"
#include "library/VmPrntr/VmRunWindows.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Asks the progress-form factory for a shown window twice, with no application and then with a
// QGuiApplication. Neither is a QApplication, so no window is made and the device keeps no client.
TEST(ProgressFormHeadless, TheFactoryMakesNoWindowWithoutAWidgetApplication)
{
    VmInstallProgressForm();
    TVmPrinter device;
    // This process makes no application before this point.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(ProgressFormClass()(&device, true), nullptr);
    EXPECT_EQ(device.ProgressClient(), nullptr);

    int argc = 1;
    char name[] = "vmprgres_headless_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    EXPECT_EQ(ProgressFormClass()(&device, true), nullptr);
    EXPECT_EQ(device.ProgressClient(), nullptr);
}
