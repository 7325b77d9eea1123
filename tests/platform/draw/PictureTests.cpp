/*
 * Checks that Picture::FromBytes tells bitmaps from metafiles in each encoding it accepts, keeps
 * their size and colour, and raises EGraphicError on bytes it cannot read; and that a transparent
 * bitmap drawn on a page leaves the page white.
 */
#include "tests/platform/draw/DrawTestSupport.h"

#include "platform/core/Errors.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/PageRender.h"
#include "platform/draw/Picture.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace vp;
using namespace vp::test;

namespace {

QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

TEST(Picture, LoadsEveryKindFromBytes)
{
    QImage image = SolidImage(30, 20, QColor(200, 40, 40));
    QByteArray bmp = Encode(image, "BMP");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool metafile;
    };
    const Case cases[] = {{"png", Encode(image, "PNG"), false},
                          {"jpeg", Encode(image, "JPEG"), false},
                          {"bmp", bmp, false},
                          {"dib", bmp.mid(14), false},
                          {"emf", Metafile(30, 20).SaveToBytes(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p = Picture::FromBytes(c.bytes);
        EXPECT_EQ(p.IsMetafile(), c.metafile);
        EXPECT_EQ(p.Width(), 30);
        EXPECT_EQ(p.Height(), 20);
        // The tolerance of 8 allows for JPEG's lossy colour.
        if (!c.metafile) {
            QColor centre = p.Image().pixelColor(15, 10);
            EXPECT_NEAR(centre.red(), 200, 8);
            EXPECT_NEAR(centre.green(), 40, 8);
        }
    }
    EXPECT_THROW(Picture::FromBytes(QByteArray("definitely not a picture")), EGraphicError);
    EXPECT_THROW(Picture::FromBytes(QByteArray()), EGraphicError);
    // Sixty bytes keep the headers but cut off the pixels, so a truncated bitmap must fail rather
    // than load short.
    EXPECT_THROW(Picture::FromBytes(bmp.left(60)), EGraphicError);
}

TEST(Picture, TransparentBitmapsLieOnWhiteInPages)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    Metafile page(20, 20);
    {
        MetafileCanvas canvas(page, 96);
        // With a black brush selected, a white centre shows that the transparent pixels were not
        // filled with the brush colour.
        canvas.SetBrush(Brush{Qt::black, BrushStyle::Solid});
        canvas.StretchDraw(QRect(0, 0, 20, 20), Picture(image));
    }
    EXPECT_EQ(RenderPageImage(page).pixelColor(10, 10), QColor(Qt::white));
}
