#pragma once

// Widget tests run in a QApplication of their own on the offscreen platform (the test
// environment sets it): the other suites make a QGuiApplication, which cannot show widgets.

#include "tests/VmPrntr/DevicePages.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vmtest {

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "widget_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // lives until the process ends
        }
    }
};

// Runs the notices the device has posted.
inline void Deliver()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A device holding `pages` complete A4 portrait pages.
inline std::unique_ptr<TVmPrinter> DeviceWithPages(int pages)
{
    auto device = std::make_unique<TVmPrinter>();
    device->SetPaperSize(TVmPaperSize::A4);
    device->SetOrientation(QPageLayout::Portrait);
    RunDocument(*device, pages);
    return device;
}

}  // namespace vmtest
