#pragma once

#include <QObject>

// Horizontal alignment of a text, as controls publish it ("Alignment = taRightJustify"). The
// values keep their stored order.
namespace VmAlignment {
Q_NAMESPACE

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

}  // namespace VmAlignment

using VmAlignment::TAlignment;
using VmAlignment::taCenter;
using VmAlignment::taLeftJustify;
using VmAlignment::taRightJustify;
