// A program without a QApplication gets no print dialog: print setup answers as cancelled.

#include "library/VmPrnSu/VmPrnSu.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(PrintDialogHeadless, AnswersCancelledWithoutAWidgetApplication)
{
    VmInstallPrintDialog();
    TVmPrintSetupRequest request;
    request.Copies = 3;
    const struct {
        const char* name;
        bool guiApplication;
    } cases[] = {{"no application", false}, {"a QGuiApplication", true}};
    int argc = 1;
    char name[] = "vmprnsu_headless_tests";
    char* argv[] = {name, nullptr};
    // Kept outside the loop, so the second case runs with the QGuiApplication the loop creates.
    // The case order puts "no application" first.
    std::unique_ptr<QGuiApplication> app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.guiApplication)
            app = std::make_unique<QGuiApplication>(argc, argv);
        // With no widget application, print setup answers false and leaves the request untouched:
        // Copies is still 3.
        EXPECT_FALSE(PrintSetupDialogClass()(request));
        EXPECT_EQ(request.Copies, 3);
        TVmPrintDialog dialog;
        dialog.SetCopies(2);
        // The component's Execute also answers false, and the copy count it was given stays as
        // set.
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(dialog.Copies(), 2);
    }
}
