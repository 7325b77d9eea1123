#pragma once

// The printable controls' enumerations and the label print event.

#include <QObject>
#include <QString>

#include <functional>

namespace vp {
class DataSet;
class Field;
}  // namespace vp

namespace VmCtrls {
Q_NAMESPACE

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
Q_ENUM_NS(TBiDiMode)

// The order is the stored ordinal: never reorder.
enum TVmSysDataType {
    vmsTime,
    vmsDate,
    vmsDateTime,
    vmsPageNumber,
    vmsReportTitle,
    vmsDetailCount,
    vmsDetailNo,
    // "Page N of M": the page number and the document's total number of pages.
    vmsPageOfPages,
};
Q_ENUM_NS(TVmSysDataType)

// The order is the stored ordinal: never reorder.
enum TVmShapeType {
    vmsRectangle,
    vmsCircle,
    vmsVertLine,
    vmsHorLine,
    vmsTopAndBottom,
    vmsRightAndLeft,
};
Q_ENUM_NS(TVmShapeType)

enum TBrushStyle { bsSolid, bsClear };
Q_ENUM_NS(TBrushStyle)

}  // namespace VmCtrls

using VmCtrls::TBiDiMode;
using VmCtrls::TVmSysDataType;
using VmCtrls::TVmShapeType;
using VmCtrls::TBrushStyle;
// The bd.., vms.. and bs.. tags read as plain names, as designs use them.
using enum VmCtrls::TBiDiMode;
using enum VmCtrls::TVmSysDataType;
using enum VmCtrls::TVmShapeType;
using enum VmCtrls::TBrushStyle;

class TVmCustomLabel;

// The handler receives the text about to be printed and may replace it for this print.
using TVmLabelOnPrintEvent = std::function<void(TVmCustomLabel* Sender, QString& Value)>;
