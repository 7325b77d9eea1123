/*
 * Tests TPrinterSettings against fake printers whose device-mode field mask and offered paper
 * codes are set per test. Without a printer, every setter is ignored except a request for the
 * Default paper size. SetPrinter reads the driver's fields and converts pixel metrics into tenths
 * of a millimetre. The setters only accept what the driver offers, and ApplyToPrinter writes a
 * full device mode into the fake's applied record. The last test checks the report-level
 * TVmPrinterSettings defaults and Assign.
 */
#include "library/VmPrntr/VmPrntr.h"

#include "platform/gui/Printer.h"
#include "tests/support/FakePrinter.h"

#include <gtest/gtest.h>

namespace {

// An A4 printer at 600 dpi offering Letter, A4, a paper without a table entry and custom sizes.
struct TablePrinter : vmtest::FakePrinter {
    TablePrinter()
    {
        name = QStringLiteral("Table");
        // At 600 dpi, 4960 x 7016 px comes to 2100 x 2970 tenths of a millimetre (A4). The 100 and
        // 50 px offsets read back as unprintable margins of 42 and 21.
        metrics = {600, 600, 4960, 7016, 100, 50, 4760, 6916};
        // The offered codes are Letter (1), A4 (9), code 70 (which has no table row) and Custom
        // (256).
        papers = {1, 9, 70, 256};
    }
};

// All seven fields, meaning the driver reports every setting.
constexpr unsigned kAllFields = vp::DM_ORIENTATION | vp::DM_PAPERSIZE | vp::DM_PAPERLENGTH | vp::DM_PAPERWIDTH |
                                vp::DM_COPIES | vp::DM_DEFAULTSOURCE | vp::DM_DUPLEX;

TEST(PrinterSettings, WithoutAPrinterNothingChangesButDefault)
{
    // With no printer, the settings report A4 and an A4 sheet in tenths of a millimetre.
    TPrinterSettings s;
    EXPECT_EQ(s.PaperSize(), TVmPaperSize::A4);
    EXPECT_EQ(s.SheetWidth(), 2100);
    EXPECT_EQ(s.SheetLength(), 2970);
    s.SetPaperSize(TVmPaperSize::Letter);
    s.SetOrientation(QPageLayout::Landscape);
    s.SetCopies(3);
    s.SetOutputBin(TVmBin::Manual);
    EXPECT_EQ(s.PaperSize(), TVmPaperSize::A4);
    EXPECT_EQ(s.Orientation(), QPageLayout::Portrait);
    // Copies reads 0 here, whereas a printer without a copies field reads 1.
    EXPECT_EQ(s.Copies(), 0);
    EXPECT_EQ(s.OutputBin(), TVmBin::First);
    EXPECT_FALSE(s.FieldSupported(vp::DM_COPIES));
    s.SetPaperSize(TVmPaperSize::Default);
    EXPECT_EQ(s.PaperSize(), TVmPaperSize::Default);
}

TEST(PrinterSettings, SheetSizesComeFromTheTableRounded)
{
    TablePrinter p;
    p.mode.Fields = kAllFields;
    // The offered list is replaced so that Env9 (code 19) becomes selectable; a paper that is not
    // offered is refused, as Legal is later.
    p.papers = {9, 19};
    TPrinterSettings s;
    s.SetPrinter(&p);
    s.SetPaperSize(TVmPaperSize::Env9);
    // Env9's 98.43 x 225.4 mm becomes 984.3 and 2254 tenths, rounded to 984 and 2254.
    EXPECT_EQ(s.SheetWidth(), 984);
    EXPECT_EQ(s.SheetLength(), 2254);
    s.SetSheetWidth(1);  // only for a custom size
    EXPECT_EQ(s.SheetWidth(), 984);
}

TEST(PrinterSettings, ReadsTheDriversFields)
{
    const struct {
        const char* name;
        unsigned fields;
        int paper, source, duplex, copies;
        TVmPaperSize size;
        TVmBin bin;
        bool twoSided;
        int readCopies;
    } cases[] = {
        {"A4, first bin", kAllFields, 9, 1, vp::DMDUP_VERTICAL, 2, TVmPaperSize::A4, TVmBin::First, true, 2},
        {"custom, cassette", kAllFields, 256, 14, vp::DMDUP_SIMPLEX, 1, TVmPaperSize::Custom, TVmBin::Cassette, false, 1},
        {"unknown codes", kAllFields, 70, 12, vp::DMDUP_SIMPLEX, 1, TVmPaperSize::Default, TVmBin::First, false, 1},
        {"nothing supported", 0, 9, 4, vp::DMDUP_HORIZONTAL, 5, TVmPaperSize::Default, TVmBin::First, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TablePrinter p;
        p.mode.Fields = c.fields;
        p.mode.PaperSize = c.paper;
        p.mode.DefaultSource = c.source;
        p.mode.Duplex = c.duplex;
        p.mode.Copies = c.copies;
        TPrinterSettings s;
        s.SetPrinter(&p);
        EXPECT_EQ(s.PaperSize(), c.size);
        EXPECT_EQ(s.OutputBin(), c.bin);
        // A vertical duplex reads as two-sided and simplex as one-sided.
        EXPECT_EQ(s.Duplex(), c.twoSided);
        EXPECT_EQ(s.Copies(), c.readCopies);
        EXPECT_EQ(s.DotsPerInchX(), 600);
        EXPECT_EQ(s.UnprintableLeft(), 42);  // 100 px at 600 dpi = 42.33 tenths of a mm
        EXPECT_EQ(s.UnprintableTop(), 21);
        if (c.size == TVmPaperSize::Default) {
            // Default has no table dimensions, so the sheet comes from the printer's physical page
            // metrics.
            EXPECT_EQ(s.SheetWidth(), 2100);   // the physical sheet
            EXPECT_EQ(s.SheetLength(), 2970);
        }
        // Offered: Letter, A4 and Custom (always); 70 and 256 name nothing else.
        EXPECT_TRUE(s.PaperSupported(TVmPaperSize::Letter));
        EXPECT_TRUE(s.PaperSupported(TVmPaperSize::A4));
        EXPECT_TRUE(s.PaperSupported(TVmPaperSize::Custom));
        EXPECT_FALSE(s.PaperSupported(TVmPaperSize::Legal));
        // Support goes by offered code, not by size: LetterSmall has Letter's dimensions but code
        // 2, which is not offered.
        EXPECT_FALSE(s.PaperSupported(TVmPaperSize::LetterSmall));
    }
}

TEST(PrinterSettings, SettersKeepToWhatThePrinterOffers)
{
    TablePrinter p;
    // The driver reports only its paper size, so the setters below for copies, orientation and bin
    // keep their fallback values.
    p.mode.Fields = vp::DM_PAPERSIZE;  // no copies, bin or orientation field
    p.mode.PaperSize = 9;
    TPrinterSettings s;
    s.SetPrinter(&p);
    s.SetPaperSize(TVmPaperSize::Legal);
    // Legal (code 5) is not offered, so the paper stays at the driver's A4.
    EXPECT_EQ(s.PaperSize(), TVmPaperSize::A4);
    s.SetCopies(4);
    s.SetOrientation(QPageLayout::Landscape);
    s.SetOutputBin(TVmBin::Lower);
    EXPECT_EQ(s.Copies(), 1);
    EXPECT_EQ(s.Orientation(), QPageLayout::Portrait);
    EXPECT_EQ(s.OutputBin(), TVmBin::First);
    // Custom is offered (code 256), and only in Custom do the sheet setters take effect. Values
    // are in tenths of a millimetre.
    s.SetPaperSize(TVmPaperSize::Custom);
    s.SetSheetWidth(1000);
    s.SetSheetLength(1500);
    EXPECT_EQ(s.PaperSize(), TVmPaperSize::Custom);
    EXPECT_EQ(s.SheetWidth(), 1000);
    EXPECT_EQ(s.SheetLength(), 1500);
}

TEST(PrinterSettings, AppliesTheChosenValues)
{
    TablePrinter p;
    p.mode.Fields = vp::DM_ORIENTATION | vp::DM_PAPERSIZE | vp::DM_COPIES | vp::DM_DEFAULTSOURCE |
                    vp::DM_PAPERLENGTH | vp::DM_PAPERWIDTH;  // no duplex
    p.mode.PaperSize = 1;
    // The bit 256 is kept when the bin is written back: only the low part is replaced with Upper's
    // code 1.
    p.mode.DefaultSource = 256 | 3;  // a driver-specific bin
    TPrinterSettings s;
    s.SetPrinter(&p);
    s.SetPaperSize(TVmPaperSize::Custom);
    s.SetSheetWidth(1000);
    s.SetSheetLength(1500);
    s.SetCopies(2);
    s.SetOutputBin(TVmBin::Upper);
    s.SetOrientation(QPageLayout::Landscape);
    // Duplex is requested even though the driver lacks a duplex field.
    s.SetDuplex(true);
    s.ApplyToPrinter();
    const vp::DeviceMode& a = p.applied;
    // Every field is marked as set, DM_DUPLEX included.
    EXPECT_EQ(a.Fields, vp::DM_PAPERLENGTH | vp::DM_PAPERWIDTH | vp::DM_DUPLEX | vp::DM_PAPERSIZE | vp::DM_COPIES |
                            vp::DM_DEFAULTSOURCE | vp::DM_ORIENTATION);
    EXPECT_EQ(a.PaperSize, 256);
    EXPECT_EQ(a.PaperWidth, 1000);
    EXPECT_EQ(a.PaperLength, 1500);
    // With Landscape orientation, the two-sided request is written as horizontal duplex.
    EXPECT_EQ(a.Duplex, vp::DMDUP_HORIZONTAL);  // asked for though the driver has no field
    EXPECT_EQ(a.Copies, 2);
    EXPECT_EQ(a.DefaultSource, 256 | 1);  // Upper is bin 1; the driver's own-bin bit stays
    EXPECT_EQ(a.Orientation, vp::DMORIENT_LANDSCAPE);
}

TEST(PrinterSettings, ReportSettingsStartWithTheirDefaults)
{
    TVmPrinterSettings s;
    EXPECT_EQ(s.Copies(), 1);
    EXPECT_FALSE(s.Duplex());
    EXPECT_EQ(s.Orientation(), QPageLayout::Portrait);
    EXPECT_EQ(s.OutputBin(), TVmBin::Auto);
    EXPECT_EQ(s.PaperSize(), TVmPaperSize::Letter);
    // A new report setting has one copy, Auto bin, Letter paper, printer number -1, an empty title
    // and a page range of 0 to 0.
    EXPECT_EQ(s.PrinterNumber(), -1);
    EXPECT_TRUE(s.Title().isEmpty());
    EXPECT_EQ(s.FirstPage(), 0);
    EXPECT_EQ(s.LastPage(), 0);
    TVmPrinterSettings other;
    other.SetCopies(3);
    other.SetLastPage(4);
    other.SetTitle(QStringLiteral("Orders"));
    // Assign takes over the copies, last page and title set on the other object.
    s.Assign(other);
    EXPECT_EQ(s.Copies(), 3);
    EXPECT_EQ(s.LastPage(), 4);
    EXPECT_EQ(s.Title(), QStringLiteral("Orders"));
}

}  // namespace
