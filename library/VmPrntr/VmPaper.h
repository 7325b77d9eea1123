#pragma once

#include <QObject>
#include <QPageLayout>
#include <QString>

#include <optional>

namespace VmPaper {
Q_NAMESPACE

// The order is the stored ordinal: never reorder.
enum class TVmPaperSize {
    Default,
    Letter,
    LetterSmall,
    Tabloid,
    Ledger,
    Legal,
    Statement,
    Executive,
    A3,
    A4,
    A4Small,
    A5,
    B4,
    B5,
    Folio,
    Quarto,
    vm10X14,
    vm11X17,
    Note,
    Env9,
    Env10,
    Env11,
    Env12,
    Env14,
    CSheet,
    DSheet,
    ESheet,
    Custom,
};
Q_ENUM_NS(TVmPaperSize)

// Paper sources, in stored order. Several share a device code; reading a code back gives the
// first of them.
enum class TVmBin {
    First,
    Upper,
    Lower,
    Middle,
    Manual,
    Envelope,
    EnvManual,
    Auto,
    Tractor,
    SmallFormat,
    LargeFormat,
    LargeCapacity,
    Cassette,
    Last,
};
Q_ENUM_NS(TVmBin)

}  // namespace VmPaper

using VmPaper::TVmBin;
using VmPaper::TVmPaperSize;

inline constexpr int VmPaperSizeCount = int(TVmPaperSize::Custom) + 1;
inline constexpr int VmBinCount = int(TVmBin::Last) + 1;

// Portrait width and length of a sheet in millimetres.
struct TVmPaperDimensions {
    long double Width;
    long double Length;
};

// Dimensions of `Letter` to `ESheet`; `Default` and `Custom` have none (the printer or the
// user gives them).
std::optional<TVmPaperDimensions> VmPaperDimensions(TVmPaperSize size);
// The platform's standard paper number (256 for a user-defined size).
int VmPaperCode(TVmPaperSize size);
// The first size in table order with that paper number.
std::optional<TVmPaperSize> VmPaperSizeFromCode(int code);
int VmBinCode(TVmBin bin);
// The first bin in table order with that code (1 reads as `First`, 14 as `Cassette`).
std::optional<TVmBin> VmBinFromCode(int code);
// The display name from the text table.
QString VmPaperDisplayName(TVmPaperSize size);

struct TVmDetectedPaper {
    TVmPaperSize PaperSize;
    QPageLayout::Orientation Orientation;
};

// The table size of a page measured in millimetres: a size matches within 1 mm, upright or
// turned, and of several matches the last in table order wins (a Letter page reads as `Note`,
// an A4 page as `A4Small`). None when no size matches.
std::optional<TVmDetectedPaper> VmDetectPaper(long double widthMM, long double lengthMM);
