#pragma once

// Runs of a report (or a composite) printed on a private spooler with a cups-pdf queue, one per
// test program; the tests skip with the reason when the spooler is not installed.

#include "tests/VmPrntr/CupsSandbox.h"
#include "platform/print/QtPrinter.h"

#include <gtest/gtest.h>

template <class Base>
class CupsRunFixture : public Base {
protected:
    // `queue`: the queue's name, unique to the program.
    static void StartSpooler(const QString& queue)
    {
        s_missing = vmtest::CupsSandbox::Missing();
        if (!s_missing.isEmpty())
            return;
        s_cups = new vmtest::CupsSandbox;
        QString why;
        s_queue = queue + QString::number(QCoreApplication::applicationPid());
        if (!s_cups->Start(&why) || !s_cups->AddQueue(s_queue, false, &why))
            s_failure = why;
        Base::SetUpTestSuite();
        vp::InstallQtPrinters();
    }
    static void TearDownTestSuite()
    {
        delete s_cups;
        s_cups = nullptr;
        vp::SetPrinterDeviceFactory(nullptr);
    }
    void SetUp() override
    {
        Base::SetUp();
        if (!s_missing.isEmpty())
            GTEST_SKIP() << "no print spooler here: " << s_missing.toStdString();
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        s_cups->ClearOutput();
    }

    static inline vmtest::CupsSandbox* s_cups = nullptr;
    static inline QString s_missing, s_failure, s_queue;
};
