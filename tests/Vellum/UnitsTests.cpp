/*
 * Checks how report sizes convert between native page units and the shown units (mm, inches,
 * pixels at the zoom, character cells). It also checks how zoom, columns and margins reject or
 * clear bad values, and which paper a new report starts with from the locale, the static
 * DefaultPaper hook or the default printer. Each test builds reports through the ReportFixture
 * helpers NewReport, NewBand and UseMetric, then reads results back through the band and page size
 * objects. Replacing the DefaultPaper hook or the printer device factory changes state seen by
 * every report created afterwards, so the printer test sets the factory back to null at its end.
 */
#include "tests/Vellum/Fixtures.h"

#include "platform/gui/Printer.h"
#include "tests/support/FakePrinter.h"

#include <QMetaProperty>

#include <cmath>

namespace {

using Units = ReportFixture;

// Copies the stored native values into a std::vector so EXPECT_EQ can compare them with a braced
// literal in one check.
std::vector<double> Native(const TVmUnitBase& size)
{
    std::vector<double> out;
    for (double v : size.Values())
        out.push_back(v);
    return out;
}

TEST(CharacterCell, GrowsWithTheFont)
{
    // A size-10 cell is 3.1496 mm wide and 5.7205 mm high, and size 20 doubles the width, so the
    // cell scales linearly with the size.
    EXPECT_NEAR(double(CharacterWidthMM(10)), 3.1496, 1e-4);
    EXPECT_NEAR(double(CharacterHeightMM(10)), 5.7205, 1e-4);
    EXPECT_NEAR(double(CharacterWidthMM(20)), 2 * 3.1496, 1e-3);
    EXPECT_NEAR(double(CharacterHeightMM(-10)), -5.7205, 1e-4);  // callers pass the absolute size
}

TEST_F(Units, ConversionsOfEveryUnitBothWays)
{
    TVellum* report = NewReport();
    TVmBand* band = NewBand(report, "DetailBand1", rbDetail);
    const TVmBandSize& size = *band->Size();
    struct Case {
        const char* name;
        TVmUnit unit;
        bool horizontal;
        long double native;
        double shown;
        double tolerance;
    };
    // Native units are tenths of a millimetre: 254 native is 25.4 mm, one inch, and 96 pixels at
    // 100 % zoom. The character rows divide by the size-10 cell: 1905 native is 190.5 mm, and
    // 190.5 / 3.1496 gives 60.48 characters; 44.979 native is 4.4979 mm, and 4.4979 / 5.7205 gives
    // 0.7863 lines.
    const Case cases[] = {
        {"mm", TVmUnit::MM, true, 254, 25.4, 1e-12},
        {"inches", TVmUnit::Inches, false, 254, 1.0, 1e-12},
        {"pixels at 96 ppi", TVmUnit::Pixels, true, 254, 96.0, 1e-9},
        {"characters across", TVmUnit::Characters, true, 1905, 60.48, 0.005},
        {"character lines", TVmUnit::Characters, false, 44.979166666666664L, 0.7863, 0.0001},
        {"native", TVmUnit::Native, true, 123.25L, 123.25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long double shown = size.FromNative(c.unit, c.horizontal, c.native);
        EXPECT_NEAR(double(shown), c.shown, c.tolerance);
        // Converting the shown value back must give the native value to 1e-9, so the two
        // conversions of each unit are inverses, even for the rounded character rows.
        EXPECT_NEAR(double(size.ToNative(c.unit, c.horizontal, shown)), double(c.native), 1e-9);
    }
}

TEST_F(Units, PixelsFollowTheZoom)
{
    TVellum* report = NewReport();
    TVmBand* band = NewBand(report, "DetailBand1", rbDetail);
    // At 200 % one inch, 254 native, becomes 192 pixels instead of 96.
    report->SetZoom(200);
    EXPECT_DOUBLE_EQ(double(band->Size()->FromNative(TVmUnit::Pixels, true, 254)), 192.0);
    // The report's pixel size follows its paper at the zoom: Letter is 816 by 1056 at 100 %.
    EXPECT_EQ(report->Width(), 1632);
    EXPECT_EQ(report->Height(), 2112);
    EXPECT_EQ(band->Size()->Zoom(), 200);
}

TEST_F(Units, ZoomOutsideItsRangeIsIgnored)
{
    TVellum* report = NewReport();
    // Zoom accepts only 1 to 300; a value outside that range is not clamped but dropped, leaving
    // the default of 100.
    for (int bad : {0, -5, 301, 1000}) {
        report->SetZoom(bad);
        EXPECT_EQ(report->Zoom(), 100) << bad;
    }
    report->SetZoom(300);
    EXPECT_EQ(report->Zoom(), 300);
    report->SetZoom(1);
    EXPECT_EQ(report->Zoom(), 1);
    EXPECT_EQ(report->Page()->Zoom(), 1);
}

TEST_F(Units, BandHeightDrawnInPixelsReadsInCharacters)
{
    TVellum* report = NewReport();
    report->SetUnits(TVmUnit::Characters);
    TVmBand* band = NewBand(report, "DetailBand1", rbDetail);
    // 17 pixels is 17 × 254 / 96 ≈ 44.979 native, which is 0.7863 lines of the character cell.
    band->SetHeight(17);  // resized on the design surface
    EXPECT_NEAR(double(band->Size()->NativeValue(TVmBandSize::IndexHeight)), 44.979166666666664,
                1e-9);
    EXPECT_NEAR(double(band->Size()->Height()), 0.7863, 1e-4);
    EXPECT_EQ(band->Size()->Units(), TVmUnit::Characters);
}

TEST_F(Units, SizeWritesPushPixelBoundsAndPixelWritesComeBack)
{
    TVellum* report = NewReport();
    report->SetUnits(TVmUnit::MM);
    TVmBand* band = NewBand(report, "DetailBand1", rbDetail);
    // 25.4 mm is 254 native, one inch, so the band's pixel height becomes 96 at 100 % zoom.
    band->Size()->SetHeight(25.4);
    EXPECT_EQ(band->Height(), 96);
    // A new width from the surface is not taken: widths come from the arrangement.
    const int width = band->Width();
    band->SetWidth(width + 50);
    EXPECT_EQ(band->Width(), width);
    // A band moved on the surface goes back to its place.
    const int top = band->Top();
    band->SetTop(top + 30);
    EXPECT_EQ(band->Top(), top);
}

TEST_F(Units, InitialUnitsAndPaperFollowTheLocale)
{
    // The fixture starts in the US locale: inches and Letter, with 127-native (0.5 inch) margins
    // around an 11 by 8.5 inch sheet of 2794 by 2159 native.
    TVellum* us = NewReport();
    EXPECT_EQ(us->Units(), TVmUnit::Inches);
    EXPECT_EQ(us->Page()->PaperSize(), TVmPaperSize::Letter);
    EXPECT_EQ(Native(*us->Page()), (std::vector<double>{127.0, 2794.0, 127.0, 2159.0, 127.0, 127.0, 0}));

    // After the switch to the metric locale, a new report takes mm and A4, with 100-native (10 mm)
    // margins around 2970 by 2100.
    UseMetric();
    TVellum* metric = NewReport();
    EXPECT_EQ(metric->Units(), TVmUnit::MM);
    EXPECT_EQ(metric->Page()->PaperSize(), TVmPaperSize::A4);
    EXPECT_EQ(Native(*metric->Page()), (std::vector<double>{100, 2970, 100, 2100, 100, 100, 0}));
}

TEST_F(Units, NewReportTakesThePaperOfTheDefaultPrinter)
{
    // Replaces the static hook a new report asks for its default paper, so the page starts as
    // Legal, 14 inches long.
    TCustomVellum::DefaultPaper = [] { return TVmDefaultPaper{TVmPaperSize::Legal, poPortrait}; };
    TVellum* report = NewReport();
    EXPECT_EQ(report->Page()->PaperSize(), TVmPaperSize::Legal);
    EXPECT_NEAR(double(report->Page()->Length()), 14.0, 1e-9);  // inches: the US locale
}

// A default printer whose driver reports the paper and orientation a case gives it.
std::unique_ptr<vp::PrinterDevice> DefaultPrinter(int paper, int orientation)
{
    auto printer = std::make_unique<vmtest::FakePrinter>();
    // Marks both the paper size and the orientation fields as set in the device mode, so both
    // values given by the case are present when the mode is read.
    printer->mode.Fields = vp::DM_PAPERSIZE | vp::DM_ORIENTATION;
    printer->mode.PaperSize = paper;
    printer->mode.Orientation = orientation;
    printer->metrics = {600, 600, 5100, 8400, 100, 100, 4900, 8200};
    printer->papers = {1, 5, 9};
    return printer;
}

TEST_F(Units, NewReportAsksTheDefaultPrinterWhenPrintersAreInstalled)
{
    struct Case {
        const char* name;
        bool printers;
        int paper, orientation;
        TVmPaperSize size;
        TPrinterOrientation expected;
    };
    // The rows show that a printer paper the table knows (1 Letter, 5 Legal) is taken, while code
    // 70 falls back to the locale's A4; every row expects portrait, so the printer's landscape
    // setting is not taken.
    const Case cases[] = {
        {"no printers: the locale's paper", false, 0, 0, TVmPaperSize::A4, poPortrait},
        {"Legal, a landscape printer: portrait", true, 5, vp::DMORIENT_LANDSCAPE, TVmPaperSize::Legal, poPortrait},
        {"Letter, portrait", true, 1, vp::DMORIENT_PORTRAIT, TVmPaperSize::Letter, poPortrait},
        {"a paper with no table entry: the locale's", true, 70, vp::DMORIENT_LANDSCAPE, TVmPaperSize::A4, poPortrait},
    };
    UseMetric();
    // Uses the library's own default-paper hook, so each new report's paper depends on the printer
    // factory the case installs.
    TCustomVellum::DefaultPaper = LibraryDefaultPaper();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.printers)
            vp::SetPrinterDeviceFactory([&c] { return DefaultPrinter(c.paper, c.orientation); });
        else
            vp::SetPrinterDeviceFactory(nullptr);
        TVellum* report = NewReport();
        EXPECT_EQ(report->Page()->PaperSize(), c.size);
        EXPECT_EQ(report->Page()->Orientation(), c.expected);
    }
    // Leaves no printer factory behind for later tests in the same process.
    vp::SetPrinterDeviceFactory(nullptr);
}

TEST_F(Units, PaperSizeAndOrientation)
{
    TVellum* report = NewReport();
    TVmPage* page = report->Page();
    report->SetUnits(TVmUnit::MM);
    // A4 in landscape reads 297 wide by 210 long, and switching to portrait swaps the two.
    page->SetOrientation(poLandscape);
    page->SetPaperSize(TVmPaperSize::A4);
    EXPECT_DOUBLE_EQ(double(page->Width()), 297.0);
    EXPECT_DOUBLE_EQ(double(page->Length()), 210.0);
    EXPECT_EQ(page->PaperSize(), TVmPaperSize::A4);
    EXPECT_EQ(page->Units(), TVmUnit::MM);

    page->SetOrientation(poPortrait);
    EXPECT_DOUBLE_EQ(double(page->Width()), 210.0);
    EXPECT_DOUBLE_EQ(double(page->Length()), 297.0);

    // Default keeps the dimensions it had.
    page->SetPaperSize(TVmPaperSize::Default);
    EXPECT_DOUBLE_EQ(double(page->Width()), 210.0);
}

TEST_F(Units, WritesToTheSizeOfAStandardPaperAreIgnored)
{
    TVellum* report = NewReport();
    TVmPage* page = report->Page();
    report->SetUnits(TVmUnit::MM);
    page->SetPaperSize(TVmPaperSize::A4);
    // A4 is a standard size, so writes to its width and length are dropped and the page keeps 210
    // by 297 mm.
    page->SetWidth(100);
    page->SetLength(100);
    EXPECT_DOUBLE_EQ(double(page->Width()), 210.0);
    EXPECT_DOUBLE_EQ(double(page->Length()), 297.0);

    // Only a Custom paper accepts a width and a length.
    page->SetPaperSize(TVmPaperSize::Custom);
    page->SetWidth(100);
    page->SetLength(150);
    EXPECT_DOUBLE_EQ(double(page->Width()), 100.0);
    EXPECT_DOUBLE_EQ(double(page->Length()), 150.0);
    // A custom page keeps its printed width and height whatever the orientation.
    page->SetOrientation(poLandscape);
    EXPECT_DOUBLE_EQ(double(page->Width()), 100.0);
    EXPECT_DOUBLE_EQ(double(page->Length()), 150.0);
    // 100 mm is 1000 native, and 1000 / (254 / 96) ≈ 377.95, which rounds to 378 pixels for the
    // report's width.
    EXPECT_EQ(report->Width(), int(std::nearbyint(1000 / (254.0 / 96))));

    // A custom report resized on the surface takes its new pixel size as its paper.
    report->SetBounds(0, 0, 96, 192);
    // After SetBounds gives 96 by 192 pixels, SwitchToPixels takes them as the paper: at 96 pixels
    // an inch that is 1 by 2 inches.
    page->SwitchToPixels();
    page->SetUnits(TVmUnit::Inches);
    EXPECT_DOUBLE_EQ(double(page->Width()), 1.0);
    EXPECT_DOUBLE_EQ(double(page->Length()), 2.0);
}

TEST_F(Units, ColumnsOutOfRangeAreIgnored)
{
    TVellum* report = NewReport();
    TVmPage* page = report->Page();
    for (int bad : {0, -1, -100}) {
        page->SetColumns(bad);
        // A count below 1 is dropped, so the default of 1 stays.
        EXPECT_EQ(page->Columns(), 1) << bad;
    }
    page->SetColumns(3);
    EXPECT_EQ(page->Columns(), 3);
}

TEST_F(Units, MarginsThatLeaveNoRoomAreClearedBeforeARun)
{
    TVellum* report = NewReport();
    TVmPage* page = report->Page();
    report->SetUnits(TVmUnit::MM);
    page->SetLeftMargin(150);
    page->SetRightMargin(100);  // 250 mm on a 215.9 mm page
    page->SetTopMargin(20);
    // Left plus right, 250 mm, exceeds the 215.9 mm width, so CheckMargins zeroes that pair. Top
    // 20 plus the default bottom of 12.7 fits the length, so that pair stays.
    page->CheckMargins();
    EXPECT_EQ(page->LeftMargin(), 0);
    EXPECT_EQ(page->RightMargin(), 0);
    EXPECT_DOUBLE_EQ(double(page->TopMargin()), 20.0);
    EXPECT_DOUBLE_EQ(double(page->BottomMargin()), 12.7);

    // 200 + 100 mm exceeds the Letter length of 279.4 mm, so this time the top and bottom pair is
    // zeroed.
    page->SetTopMargin(200);
    page->SetBottomMargin(100);
    page->CheckMargins();
    EXPECT_EQ(page->TopMargin(), 0);
    EXPECT_EQ(page->BottomMargin(), 0);
}

TEST_F(Units, PageGeometryForComposition)
{
    UseMetric();
    TVellum* report = NewReport();
    TVmPage* page = report->Page();
    page->SetColumns(2);
    page->SetColumnSpace(5);
    // A4's 2100 native less two 100 margins leaves 1900 printable, and 2970 less 200 leaves 2770
    // usable. The 5 mm column space is 50 native between neighbouring columns.
    EXPECT_DOUBLE_EQ(double(page->PrintableWidth()), 1900.0);
    EXPECT_DOUBLE_EQ(double(page->UsableHeight()), 2770.0);
    EXPECT_EQ(page->ColumnWidth(), 925);  // (1900 - 50) div 2
    page->SetColumns(3);
    EXPECT_EQ(page->ColumnWidth(), 600);  // (1900 - 100) div 3
}

TEST_F(Units, StoredValuesGoThroughTheGenericProperties)
{
    TVellum* report = NewReport();
    TVmPage* page = report->Page();
    const QList<double> values{100, 2970, 100, 2100, 100, 100, 50};
    // Values passes through the Qt property system as a QList<double> holding the page's seven
    // native values.
    ASSERT_TRUE(page->setProperty("Values", QVariant::fromValue(values)));
    EXPECT_EQ(page->property("Values").value<QList<double>>(), values);
    EXPECT_EQ(report->property("Units").toInt(), int(TVmUnit::Inches));
    // Malformed lists take what fits and leave the rest.
    page->SetValues({1, 2});
    // A two-item list replaces only the first two values.
    EXPECT_EQ(Native(*page), (std::vector<double>{1, 2, 100, 2100, 100, 100, 50}));
    // The NaN leaves the stored 1 in its slot, 5 to 10 fill the other six slots, and 11 and 12
    // beyond the seven slots are dropped.
    page->SetValues({std::nan(""), 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(Native(*page), (std::vector<double>{1, 5, 6, 7, 8, 9, 10}));

    const QMetaObject* meta = report->metaObject();
    EXPECT_GE(meta->indexOfClassInfo("default:Zoom"), 0);
    QMetaProperty units = meta->property(meta->indexOfProperty("Units"));
    EXPECT_STREQ(units.enumerator().valueToKey(int(TVmUnit::Characters)), "Characters");
    QMetaProperty options = meta->property(meta->indexOfProperty("Options"));
    // Options is registered as a flag type, so its value prints as the keys of its set bits joined
    // by |; a new report has just FirstPageHeader and LastPageFooter set.
    EXPECT_TRUE(options.isFlagType());
    EXPECT_EQ(options.enumerator().valueToKeys(int(report->Options())),
              QByteArray("FirstPageHeader|LastPageFooter"));
}

}  // namespace
