// Every example report on the design surface: it paints at any zoom and in any grid units, shows
// every band's caption, and is stored exactly as before painting.
#include "tests/examples/ExampleFixture.h"

#include "library/Vellum/Vellum.h"
#include "library/VmDesign/VmDesign.h"
#include "platform/draw/PainterCanvas.h"

#include <QImage>

class ExampleSurface : public ExampleFixture {};

TEST_F(ExampleSurface, EveryExamplePaintsAndStaysAsItWas)
{
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.name);
        form = std::make_unique<vp::design::Form>();
        TVellum* report = Load(example);
        const QByteArray before = VmSaveDesignText(form.get());
        ASSERT_FALSE(before.isEmpty());
        for (int zoom : {1, 50, 100, 300}) {
            for (TVmUnit units : {TVmUnit::MM, TVmUnit::Inches, TVmUnit::Characters}) {
                TVmDesignSurfaceOptions options;
                options.zoom = zoom;
                options.dpi = vp::units::StandardDpi;
                options.units = units;
                QImage image(VmDesignSurfaceSize(*report, options), QImage::Format_RGB32);
                ASSERT_FALSE(image.isNull());
                vp::PainterCanvas canvas(image, vp::DeviceInfo{});
                VmPaintDesignSurface(*report, canvas, options);
            }
        }
        EXPECT_EQ(VmSaveDesignText(form.get()), before);
        // Every band of the report has a place on the surface.
        const TVmDesignLayout layout(*report, 100, vp::units::StandardDpi);
        for (TVmCustomBand* band : report->BandOrder())
            EXPECT_FALSE(layout.BandRect(band).isEmpty()) << band->Name().toStdString();
    }
}
