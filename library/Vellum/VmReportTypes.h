#pragma once

// The report engine's enumerations, option flags and event types, and the names of its classes
// for headers that only point at them.

#include <QFlags>
#include <QObject>

#include <functional>

namespace VmEngine {
Q_NAMESPACE

// The order is the stored ordinal: never reorder.
enum class TVmUnit { MM, Inches, Pixels, Characters, Native };
Q_ENUM_NS(TVmUnit)

enum TVmBandType {
    rbTitle,
    rbPageHeader,
    rbDetail,
    rbPageFooter,
    rbSummary,
    rbGroupHeader,
    rbGroupFooter,
    rbSubDetail,
    rbColumnHeader,
    rbOverlay,
    rbChild,
};
Q_ENUM_NS(TVmBandType)

enum TVellumOption {
    FirstPageHeader = 0x1,
    LastPageFooter = 0x2,
    Compression = 0x4,
};
Q_DECLARE_FLAGS(TVellumOptions, TVellumOption)
Q_FLAG_NS(TVellumOptions)

enum TPrinterOrientation { poPortrait, poLandscape };
Q_ENUM_NS(TPrinterOrientation)

// Pen styles of frames, with the drawing surface's values.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
Q_ENUM_NS(TPenStyle)

}  // namespace VmEngine

Q_DECLARE_OPERATORS_FOR_FLAGS(VmEngine::TVellumOptions)

using VmEngine::TPenStyle;
using VmEngine::TPrinterOrientation;
using VmEngine::TVellumOption;
using VmEngine::TVellumOptions;
using VmEngine::TVmBandType;
using VmEngine::TVmUnit;
// The rb.., po.., ps.. and option tags read as plain names, as designs use them.
using enum VmEngine::TVmBandType;
using enum VmEngine::TPrinterOrientation;
using enum VmEngine::TPenStyle;
using enum VmEngine::TVellumOption;

class TCustomVellum;
class TVmCustomBand;
class TVmChildBand;
class TVmCustomController;
class TVmController;
class TVmPrintable;

// ---------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TVmNotifyEvent = std::function<void(TCustomVellum* Sender)>;
using TVmAfterPrintEvent = std::function<void(QObject* Sender)>;
using TVmAfterPreviewEvent = std::function<void(QObject* Sender)>;
using TVmReportBeforePrintEvent = std::function<void(TCustomVellum* Sender, bool& PrintReport)>;
using TVmOnNeedDataEvent = std::function<void(QObject* Sender, bool& MoreData)>;
using TVmBandBeforePrintEvent = std::function<void(TVmCustomBand* Sender, bool& PrintBand)>;
using TVmBandAfterPrintEvent = std::function<void(TVmCustomBand* Sender, bool BandPrinted)>;
