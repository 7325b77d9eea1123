/*
 * Tests the paper-size and bin tables of VmPrntr by checking each table row's enum value,
 * millimetre dimensions, numeric code, display name and reverse lookup by code. One shared table,
 * kPaperCases, drives the row-by-row test and the orientation test. Default and Custom are checked
 * on their own because they have codes but no dimensions. Further tests cover the mapping of bins
 * to codes, the Qt meta-enum keys, and VmDetectPaper, which turns a page size in millimetres into
 * a paper size and an orientation.
 */
#include "library/VmPrntr/VmPrntr.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

namespace {

// One expected table row: the enum value, width and length in millimetres, the numeric paper code,
// and the UTF-8 display name.
struct PaperCase {
    TVmPaperSize size;
    // These are compared with EXPECT_EQ, so they must equal the library's values exactly, with no
    // tolerance.
    long double width, length;
    int code;
    const char* name;
};

// The whole table: order, dimensions, codes and names, irregularities included.
const PaperCase kPaperCases[] = {
    {TVmPaperSize::Letter, 215.9L, 279.4L, 1, "Letter 8 1/2 x 11 in"},
    {TVmPaperSize::LetterSmall, 215.9L, 279.4L, 2, "Letter Small 8 1/2 x 11 in"},
    {TVmPaperSize::Tabloid, 279.4L, 431.8L, 3, "Tabloid 11 x 17 in"},
    {TVmPaperSize::Ledger, 431.8L, 279.4L, 4, "Ledger 17 x 11 in"},
    {TVmPaperSize::Legal, 215.9L, 355.6L, 5, "Legal 8 1/2 x 14 in"},
    {TVmPaperSize::Statement, 139.7L, 215.9L, 6, "Statement 5 1/2 x 8 1/2 in"},
    {TVmPaperSize::Executive, 190.5L, 254.0L, 7, "Executive7 1/2 x 10 in"},
    {TVmPaperSize::A3, 297, 420, 8, "A3 297 x 420 mm"},
    {TVmPaperSize::A4, 210, 297, 9, "A4 210 x 297 mm"},
    {TVmPaperSize::A4Small, 210, 297, 10, "A4 Small 210 x 297 mm"},
    {TVmPaperSize::A5, 148, 210, 11, "A5 148 x 210 mm"},
    {TVmPaperSize::B4, 250, 354, 12, "B4 250 x 354 mm"},
    {TVmPaperSize::B5, 182, 257, 13, "B5 182 x 257 mm"},
    {TVmPaperSize::Folio, 215.9L, 330.2L, 14, "Folio 8 1/2 x 13 in"},
    {TVmPaperSize::Quarto, 215, 275, 15, "Quarto 215 x 275 mm"},
    {TVmPaperSize::vm10X14, 254.0L, 355.6L, 16, "10x14 in"},
    {TVmPaperSize::vm11X17, 279.4L, 431.8L, 17, "11x17 in"},
    {TVmPaperSize::Note, 215.9L, 279.0L, 18, "Note 8 1/2 x 11 in"},
    {TVmPaperSize::Env9, 98.43L, 225.4L, 19, "Envelope #9 3 7/8 x 8 7/8"},
    {TVmPaperSize::Env10, 104.8L, 241.3L, 20, "Envelope #10 4 1/8 x 9 1/2"},
    {TVmPaperSize::Env11, 114.3L, 263.5L, 21, "Envelope #11 4 1/2 x 10 3/8"},
    {TVmPaperSize::Env12, 101.6L, 279.4L, 22, "Envelope #12 4 \\276 x 11"},
    {TVmPaperSize::Env14, 127.0L, 292.1L, 23, "Envelope #14 4 \\276 x 11"},
    {TVmPaperSize::CSheet, 100, 100, 24, "C size sheet"},
    {TVmPaperSize::DSheet, 100, 100, 25, "D size sheet"},
    {TVmPaperSize::ESheet, 100, 100, 26, "E size sheet"},
};

TEST(PaperSizes, TableRowsInOrder)
{
    // The first row, Letter, must have enum value 1, and each later row must have the next value.
    int index = 1;
    for (const PaperCase& c : kPaperCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(int(c.size), index++);
        auto d = VmPaperDimensions(c.size);
        // ASSERT ends the whole test, not just this row, when a row has no dimensions.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Width, c.width);
        EXPECT_EQ(d->Length, c.length);
        EXPECT_EQ(VmPaperCode(c.size), c.code);
        EXPECT_EQ(VmPaperDisplayName(c.size), QString::fromUtf8(c.name));
        // Looking up a row's code must give back that same row's enum value.
        EXPECT_EQ(VmPaperSizeFromCode(c.code), c.size);
    }
    // The count is the 26 rows above plus Default and Custom.
    EXPECT_EQ(VmPaperSizeCount, 28);
}

TEST(PaperSizes, DefaultAndCustomHaveNoDimensions)
{
    // Default and Custom have no fixed sheet, so they return no dimensions, yet they still map to
    // codes 0 and 256 both ways.
    EXPECT_FALSE(VmPaperDimensions(TVmPaperSize::Default));
    EXPECT_FALSE(VmPaperDimensions(TVmPaperSize::Custom));
    EXPECT_EQ(VmPaperCode(TVmPaperSize::Default), 0);
    EXPECT_EQ(VmPaperCode(TVmPaperSize::Custom), 256);
    EXPECT_EQ(VmPaperDisplayName(TVmPaperSize::Default), QStringLiteral("Default size"));
    EXPECT_EQ(VmPaperDisplayName(TVmPaperSize::Custom), QStringLiteral("Custom Size"));
    EXPECT_EQ(VmPaperSizeFromCode(0), TVmPaperSize::Default);
    EXPECT_EQ(VmPaperSizeFromCode(256), TVmPaperSize::Custom);
    // Code 70 is in no row, so the reverse lookup comes back empty.
    EXPECT_FALSE(VmPaperSizeFromCode(70));
}

TEST(PaperSizes, LedgerIsTheOnlyWideSize)
{
    // A square row such as CSheet (100 x 100) counts as not wide, because the check is a strict
    // greater-than.
    for (const PaperCase& c : kPaperCases)
        EXPECT_EQ(c.width > c.length, c.size == TVmPaperSize::Ledger) << c.name;
}

TEST(PaperSizes, BinsReadBackAsTheFirstWithTheirCode)
{
    // Bin enum values run from 0 in this order. Several share a code: First and Upper are both 1,
    // and Cassette and Last are both 14.
    const std::pair<TVmBin, int> bins[] = {
        {TVmBin::First, 1},       {TVmBin::Upper, 1},       {TVmBin::Lower, 2},
        {TVmBin::Middle, 3},      {TVmBin::Manual, 4},      {TVmBin::Envelope, 5},
        {TVmBin::EnvManual, 6},   {TVmBin::Auto, 7},        {TVmBin::Tractor, 8},
        {TVmBin::SmallFormat, 9}, {TVmBin::LargeFormat, 10}, {TVmBin::LargeCapacity, 11},
        {TVmBin::Cassette, 14},   {TVmBin::Last, 14},
    };
    int index = 0;
    for (auto [bin, code] : bins) {
        EXPECT_EQ(int(bin), index++);
        EXPECT_EQ(VmBinCode(bin), code);
    }
    // Code 1 reads back as First and code 14 as Cassette, the earlier enumerator with each code.
    // Code 12 belongs to no bin.
    EXPECT_EQ(VmBinFromCode(1), TVmBin::First);
    EXPECT_EQ(VmBinFromCode(14), TVmBin::Cassette);
    EXPECT_FALSE(VmBinFromCode(12));
}

TEST(PaperSizes, EnumerationNamesForStoredDesigns)
{
    // Stored designs name paper sizes by their enumerator keys, so the keys must stay exactly as
    // spelled, for example "vm10X14".
    QMetaEnum e = QMetaEnum::fromType<TVmPaperSize>();
    EXPECT_STREQ(e.valueToKey(int(TVmPaperSize::vm10X14)), "vm10X14");
    EXPECT_EQ(e.keyToValue("A4Small"), int(TVmPaperSize::A4Small));
}

}  // namespace

namespace {

TEST(PaperSizes, DetectsThePaperOfAPageByItsMillimetres)
{
    // Converts 96-dpi pixels to millimetres. For example, 816 px gives 215.9 mm and 794 px gives
    // about 210.08 mm, so detection must allow some tolerance.
    auto mm = [](int px) { return px * 25.4L / 96; };
    // In each case, equal sizes resolve to the last matching row. Letter's 215.9 x 279.4 mm also
    // fits Note (279.0), and Note wins. The 1632 x 1056 px Ledger case fits Tabloid, Ledger and
    // 11X17, and 11X17 wins, reported as Landscape.
    const struct {
        const char* name;
        int widthPx, heightPx;
        std::optional<TVmPaperSize> size;
        QPageLayout::Orientation orientation;
    } cases[] = {
        {"A4 portrait", 794, 1123, TVmPaperSize::A4Small, QPageLayout::Portrait},
        {"A4 landscape", 1123, 794, TVmPaperSize::A4Small, QPageLayout::Landscape},
        {"Letter matches Note last", 816, 1056, TVmPaperSize::Note, QPageLayout::Portrait},
        {"A3", 1123, 1587, TVmPaperSize::A3, QPageLayout::Portrait},
        {"A5 landscape", 794, 559, TVmPaperSize::A5, QPageLayout::Landscape},
        // Ledger is Tabloid turned, and 11X17 comes last of the three.
        {"Ledger", 1632, 1056, TVmPaperSize::vm11X17, QPageLayout::Landscape},
        {"unknown", 500, 500, std::nullopt, QPageLayout::Portrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = VmDetectPaper(mm(c.widthPx), mm(c.heightPx));
        // A 500 px square (about 132.3 mm) matches no row, so no value is expected.
        ASSERT_EQ(d.has_value(), c.size.has_value());
        if (d) {
            EXPECT_EQ(d->PaperSize, *c.size);
            EXPECT_EQ(d->Orientation, c.orientation);
        }
    }
}

}  // namespace
