/*
 * Exercises a single TVmPrintable against a RunFixture report in native units: when it counts as
 * print-enabled, how placing it on a band or report attaches it and converts its size, how band
 * alignment tracks the band width, what state it exposes during a run, and how it paints at design
 * time.
 */
#include "tests/Vellum/RunFixture.h"

#include "platform/draw/PainterCanvas.h"

#include <QImage>

TEST_F(RunFixture, PrintEnabledUnlessVisibleAndDisabled)
{
    struct Case {
        bool enabled, visible, expected;
    };
    // Of the four enabled/visible combinations, only enabled but invisible... no: only disabled
    // and visible gives false; a hidden printable reports print-enabled whatever its own flag.
    for (const Case c : {Case{true, true, true}, Case{false, true, false},
                         Case{false, false, true}, Case{true, false, true}}) {
        TVmPrintable p(nullptr);
        p.SetEnabled(c.enabled);
        p.SetVisible(c.visible);
        EXPECT_EQ(p.IsPrintEnabled(), c.expected) << c.enabled << c.visible;
    }
}

TEST_F(RunFixture, PlacingOnABandAttachesToTheReportAndKeepsTheSize)
{
    TVmBand* band = Band("D", rbDetail, 100);
    auto* p = new TVmPrintable(form.get());
    p->SetParent(band);
    EXPECT_EQ(p->OwnerReport(), report);
    EXPECT_EQ(p->Size()->Units(), TVmUnit::Native);
    // The 20-unit width is kept as it was after the printable joins the band.
    EXPECT_DOUBLE_EQ(double(p->Size()->Width()), 20.0);

    // A move on the design surface reaches the size object in tenths of a millimetre.
    p->SetLeft(96);
    // 96 design units are one inch at 96 per inch, so 96 * 254 / 96 = 254 tenths of a millimetre;
    // the SetTop below converts back the other way.
    EXPECT_NEAR(double(p->Size()->Left()), 254.0, 1e-9);
    p->Size()->SetTop(254);
    EXPECT_EQ(p->Top(), 96);

    auto* onReport = new TVmPrintable(form.get());
    onReport->SetParent(report);
    EXPECT_EQ(onReport->OwnerReport(), report);
    // Only the printable placed straight on the report is listed; the one on the band is not.
    EXPECT_EQ(report->ReportPrintables(), std::vector<TVmPrintable*>{onReport});
}

TEST_F(RunFixture, AlignmentToTheBandFollowsTheBandWidth)
{
    TVmBand* band = Band("D", rbDetail, 100);
    auto* p = new TVmPrintable(form.get());
    p->SetParent(band);
    p->SetWidth(100);
    p->SetLeft(37);
    p->SetAlignment(taCenter);
    p->SetAlignToBand(true);
    // Alignment overrides the earlier SetLeft(37): centred means left = (band width - 100) / 2.
    EXPECT_EQ(p->Left(), (band->Width() - 100) / 2);
    p->SetAlignment(taRightJustify);
    EXPECT_EQ(p->Left(), band->Width() - 100);

    // A narrower page narrows the band, which realigns what it holds.
    const int before = band->Width();
    // Two columns make each column, and so the band, narrower.
    report->Page()->SetColumns(2);
    ASSERT_LT(band->Width(), before);
    EXPECT_EQ(p->Left(), band->Width() - 100);
    // The realigned left also reaches the size object, converted as pixels * 254 / 96.
    EXPECT_NEAR(double(p->Size()->Left()), (band->Width() - 100) * 254.0 / 96, 1e-6);

    p->SetAlignment(taLeftJustify);
    EXPECT_EQ(p->Left(), 0);
}

TEST_F(RunFixture, PrintingStateFollowsTheRun)
{
    TVmBand* band = Band("D", rbDetail, 100);
    auto* p = new TVmPrintable(form.get());
    p->SetParent(band);
    bool activeDuringRun = false;
    TVmPrinter* deviceDuringRun = nullptr;
    // AfterPrint runs inside the run, so it sees the printable's state mid-print.
    band->AfterPrint = [&](TVmCustomBand*, bool) {
        activeDuringRun = p->PrintActive();
        deviceDuringRun = p->OutputDevice();
    };
    report->SetDataSet(Numbers("Data", 1));
    Run();
    EXPECT_TRUE(activeDuringRun);
    EXPECT_EQ(deviceDuringRun, device.get());
    // Once the run has ended the printable is no longer active.
    EXPECT_FALSE(p->PrintActive());
}

TEST_F(RunFixture, DesignLookIsAWhiteBoxWithCornerMarks)
{
    TVmBand* band = Band("D", rbDetail, 300);
    auto* p = new TVmPrintable(form.get());
    p->SetParent(band);
    // Bounds match the 20 by 12 image, so every edge pixel belongs to the printable.
    p->SetBounds(0, 0, 20, 12);
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        p->SetTransparent(transparent);
        QImage image(20, 12, QImage::Format_RGB32);
        image.fill(Qt::gray);
        {
            vp::PainterCanvas canvas(image, vp::DeviceInfo{});
            p->PaintDesign(canvas);
        }
        // These four points lie on the corner marks at the top-left, top and right edges.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(2, 0), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(0, 9), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(19, 2), QColor(Qt::black));
        // The middle is filled white only when opaque; a transparent printable leaves the gray
        // background.
        EXPECT_EQ(image.pixelColor(10, 6), transparent ? QColor(Qt::gray) : QColor(Qt::white));
    }
}
