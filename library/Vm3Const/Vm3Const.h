#pragma once

// The one table of replaceable user-visible texts. Every message, paper name, band name, filter
// name and function description the user can see is a member here, so that an application can
// translate or reword it before it is used:
//
//     Vm3Const().printer.NotReady = QObject::tr("Printer not ready");
//
// Each area keeps its texts in a struct of its own below (one per module).

#include "library/Vm3Const/VmExportTexts.h"
#include "library/Vm3Const/VmEngineTexts.h"
#include "library/Vm3Const/VmPrinterTexts.h"
#include "library/Vm3Const/VmExprTexts.h"
#include "library/Vm3Const/VmCtrlsTexts.h"
#include "library/Vm3Const/VmPreviewTexts.h"
#include "library/Vm3Const/VmProgressTexts.h"
#include "library/Vm3Const/VmDesignViewTexts.h"

#include <QString>

struct VmCommonTexts {
    QString ProductName = QStringLiteral("Vellum");
    QString ProductVersion = QStringLiteral("Vellum 3.0.9");
    QString CircularLinking = QStringLiteral("Circular linking not allowed");
};

struct VmTexts {
    VmCommonTexts common;
    VmPrinterTexts printer;
    VmEngineTexts engine;
    VmExprTexts expr;
    VmExportTexts export_;
    VmCtrlsTexts ctrls;
    VmPreviewTexts preview;
    VmProgressTexts progress;
    VmDesignViewTexts designView;
};

// The process-wide table. Change it before reports run; it is not synchronised.
VmTexts& Vm3Const();
