/*
 * Maps the program's paper sizes and output bins to driver codes and back, gives paper dimensions
 * in millimetres and localized names, and recognizes a sheet from its measured size. Two constant
 * tables, indexed by enum value, drive the lookups: each paper row holds a width, a length and a
 * driver code, and the bin table holds one driver code per bin. Lookups by enum check the range
 * first and fall back to 0 or an empty result. Lookups by code scan the table and take the first
 * match.
 */
#include "library/VmPrntr/VmPaper.h"

#include "library/Vm3Const/Vm3Const.h"

#include <array>

namespace {

struct PaperRow {
    long double width;
    long double length;
    int code;
};

// Indexed by TVmPaperSize; the dimensions of Default and Custom are unused.
constexpr std::array<PaperRow, VmPaperSizeCount> kPapers = {{
    {0, 0, 0},              // Default
    {215.9L, 279.4L, 1},    // Letter
    {215.9L, 279.4L, 2},    // LetterSmall
    {279.4L, 431.8L, 3},    // Tabloid
    {431.8L, 279.4L, 4},    // Ledger
    {215.9L, 355.6L, 5},    // Legal
    {139.7L, 215.9L, 6},    // Statement
    {190.5L, 254.0L, 7},    // Executive
    {297, 420, 8},          // A3
    {210, 297, 9},          // A4
    {210, 297, 10},         // A4Small
    {148, 210, 11},         // A5
    {250, 354, 12},         // B4
    {182, 257, 13},         // B5
    {215.9L, 330.2L, 14},   // Folio
    {215, 275, 15},         // Quarto
    {254.0L, 355.6L, 16},   // 10X14
    {279.4L, 431.8L, 17},   // 11X17
    {215.9L, 279.0L, 18},   // Note
    {98.43L, 225.4L, 19},   // Env9
    {104.8L, 241.3L, 20},   // Env10
    {114.3L, 263.5L, 21},   // Env11
    {101.6L, 279.4L, 22},   // Env12
    {127.0L, 292.1L, 23},   // Env14
    {100, 100, 24},         // CSheet
    {100, 100, 25},         // DSheet
    {100, 100, 26},         // ESheet
    {0, 0, 256},            // Custom
}};

// Indexed by TVmBin.
constexpr std::array<int, VmBinCount> kBinCodes = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 14};

// Casting to int rejects any value outside the table before it is used as an index.
bool InRange(TVmPaperSize size)
{
    return int(size) >= 0 && int(size) < VmPaperSizeCount;
}

}  // namespace

std::optional<TVmPaperDimensions> VmPaperDimensions(TVmPaperSize size)
{
    // The Default and Custom rows hold zeros, so these sizes give no dimensions rather than 0 x 0.
    if (!InRange(size) || size == TVmPaperSize::Default || size == TVmPaperSize::Custom)
        return std::nullopt;
    const PaperRow& row = kPapers[size_t(size)];
    return TVmPaperDimensions{row.width, row.length};
}

int VmPaperCode(TVmPaperSize size)
{
    // Out-of-range sizes give 0, the same code the Default row holds.
    return InRange(size) ? kPapers[size_t(size)].code : 0;
}

std::optional<TVmPaperSize> VmPaperSizeFromCode(int code)
{
    // The codes in the paper table are distinct, so the scan order does not matter; code 0 maps
    // back to Default and 256 to Custom.
    for (int i = 0; i < VmPaperSizeCount; ++i)
        if (kPapers[size_t(i)].code == code)
            return TVmPaperSize(i);
    return std::nullopt;
}

int VmBinCode(TVmBin bin)
{
    int i = int(bin);
    return i >= 0 && i < VmBinCount ? kBinCodes[size_t(i)] : 0;
}

std::optional<TVmBin> VmBinFromCode(int code)
{
    // The bin table repeats codes 1 and 14, so the lowest index wins: code 1 gives bin 0 and code
    // 14 gives bin 12, and bins 1 and 13 are never returned.
    for (int i = 0; i < VmBinCount; ++i)
        if (kBinCodes[size_t(i)] == code)
            return TVmBin(i);
    return std::nullopt;
}

QString VmPaperDisplayName(TVmPaperSize size)
{
    const VmPrinterTexts& t = Vm3Const().printer;
    switch (size) {
    case TVmPaperSize::Default: return t.PaperDefault;
    case TVmPaperSize::Letter: return t.PaperLetter;
    case TVmPaperSize::LetterSmall: return t.PaperLetterSmall;
    case TVmPaperSize::Tabloid: return t.PaperTabloid;
    case TVmPaperSize::Ledger: return t.PaperLedger;
    case TVmPaperSize::Legal: return t.PaperLegal;
    case TVmPaperSize::Statement: return t.PaperStatement;
    case TVmPaperSize::Executive: return t.PaperExecutive;
    case TVmPaperSize::A3: return t.PaperA3;
    case TVmPaperSize::A4: return t.PaperA4;
    case TVmPaperSize::A4Small: return t.PaperA4Small;
    case TVmPaperSize::A5: return t.PaperA5;
    case TVmPaperSize::B4: return t.PaperB4;
    case TVmPaperSize::B5: return t.PaperB5;
    case TVmPaperSize::Folio: return t.PaperFolio;
    case TVmPaperSize::Quarto: return t.PaperQuarto;
    case TVmPaperSize::vm10X14: return t.Paper10X14;
    case TVmPaperSize::vm11X17: return t.Paper11X17;
    case TVmPaperSize::Note: return t.PaperNote;
    case TVmPaperSize::Env9: return t.PaperEnv9;
    case TVmPaperSize::Env10: return t.PaperEnv10;
    case TVmPaperSize::Env11: return t.PaperEnv11;
    case TVmPaperSize::Env12: return t.PaperEnv12;
    case TVmPaperSize::Env14: return t.PaperEnv14;
    case TVmPaperSize::CSheet: return t.PaperCSheet;
    case TVmPaperSize::DSheet: return t.PaperDSheet;
    case TVmPaperSize::ESheet: return t.PaperESheet;
    case TVmPaperSize::Custom: return t.PaperCustom;
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return QString();
}

std::optional<TVmDetectedPaper> VmDetectPaper(long double widthMM, long double lengthMM)
{
    // Within 1 mm either way, inclusive.
    auto near = [](long double a, long double b) { return a - b <= 1.0L && b - a <= 1.0L; };
    std::optional<TVmDetectedPaper> found;
    // Default and Custom are skipped. Each match overwrites the one before, so the last matching
    // row in table order wins, and for a square sheet the landscape test, which runs second, wins.
    // For example, 215.9 x 279.2 matches Letter, LetterSmall and Note and gives Note in portrait,
    // while 100 x 100 gives ESheet in landscape.
    for (int i = int(TVmPaperSize::Letter); i <= int(TVmPaperSize::ESheet); ++i) {
        const PaperRow& row = kPapers[size_t(i)];
        if (near(row.width, widthMM) && near(row.length, lengthMM))
            found = TVmDetectedPaper{TVmPaperSize(i), QPageLayout::Portrait};
        if (near(row.width, lengthMM) && near(row.length, widthMM))
            found = TVmDetectedPaper{TVmPaperSize(i), QPageLayout::Landscape};
    }
    return found;
}
