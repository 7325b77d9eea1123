#include "CtrlsFixture.h"

#include "MemoryDataSet.h"
#include "PageRender.h"
#include "VmPrntr.h"

#include <QBuffer>
#include <QImage>

#include <cmath>

namespace {

QByteArray Png(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Page units to pixels of a page rendered at 96 dpi.
int Px(long double native)
{
    return int(std::lround(double(native * 96 / 254)));
}

}  // namespace

// Shapes and pictures, checked on the replayed image of the recorded page.
class Graphics : public CtrlsFixture {
protected:
    QImage RenderedPage(int n = 1)
    {
        std::optional<vp::Metafile> page = report->OutputDevice->PageAt(n);
        EXPECT_TRUE(page.has_value());
        return page ? vp::RenderPageImage(*page) : QImage();
    }
};

TEST_F(Graphics, ShapesDrawInsideTheirBox)
{
    TVmBand* title = AddBand("Title", rbTitle, 1000);
    auto* bar = AddLabel<TVmShape>(title, "Bar", 0, 0, 1000, 100);
    bar->Pen()->SetStyle(psClear);
    bar->Brush()->SetColor(QColor(192, 192, 192));
    auto* line = AddLabel<TVmShape>(title, "Line", 0, 300, 1000, 45);  // 17 pixels high
    line->SetShape(vmsHorLine);
    auto* edges = AddLabel<TVmShape>(title, "Edges", 0, 500, 1000, 200);
    edges->SetShape(vmsTopAndBottom);

    Run();
    const QImage page = RenderedPage();
    ASSERT_FALSE(page.isNull());

    const int x = Px(100 + 500);
    EXPECT_EQ(page.pixelColor(x, Px(100 + 50)), QColor(192, 192, 192));
    EXPECT_EQ(page.pixelColor(x, Px(100 + 300 + 22.5L)), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(x, Px(100 + 300) + 2), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(x, Px(100 + 500)), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(x, Px(100 + 700)), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(x, Px(100 + 600)), QColor(Qt::white));
}

TEST_F(Graphics, FieldPicturesStretchedAndCentred)
{
    auto* pictures = new vp::MemoryDataSet(form.get());
    pictures->SetName(QStringLiteral("Pictures"));
    pictures->AddColumn(QStringLiteral("Image"), vp::FieldKind::Graphic);
    pictures->AppendRow({Png(20, 10, Qt::red)});
    pictures->Open();
    report->SetDataSet(pictures);
    TVmBand* detail = AddBand("Detail", rbDetail, 1000);
    auto* stretched = AddLabel<TVmDBImage>(detail, "Stretched", 0, 0, 400, 400);
    stretched->SetStretch(true);
    auto* centred = AddLabel<TVmDBImage>(detail, "Centred", 500, 0, 400, 400);
    for (TVmDBImage* image : {stretched, centred}) {
        image->SetDataSet(pictures);
        image->SetDataField(QStringLiteral("Image"));
    }

    Run();
    const QImage page = RenderedPage();
    ASSERT_FALSE(page.isNull());

    // Stretched: the whole box, aspect ratio lost.
    EXPECT_EQ(page.pixelColor(Px(100) + 3, Px(100) + 3), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(Px(500) - 3, Px(500) - 3), QColor(Qt::red));
    // Centred at natural size (20 x 10 screen pixels): the middle is red, the corners are not.
    const int cx = Px(600 + 200), cy = Px(100 + 200);
    EXPECT_EQ(page.pixelColor(cx, cy), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(cx + 12, cy), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(cx, cy + 7), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(Px(600) + 3, Px(100) + 3), QColor(Qt::white));
}

// The background follows the band as it grows, and the lines are drawn inside it.
TEST_F(Graphics, StretchedLabelFillsItsGrownStrip)
{
    const long double lh = LineHeight();
    TVmBand* title = AddBand("Title", rbTitle, 2 * lh);
    auto* memo = AddLabel<TVmMemo>(title, "Memo1", 0, 0, 800, 2 * lh);
    memo->SetAutoSize(false);
    memo->SetAutoStretch(true);
    memo->SetColor(QColor(255, 255, 0));
    memo->SetLines(QStringList{QStringLiteral("WWWW"), QStringLiteral("WWWW"),
                               QStringLiteral("WWWW"), QStringLiteral("WWWW")});

    Run();
    const QImage page = RenderedPage();
    ASSERT_FALSE(page.isNull());

    const int right = Px(100 + 800) - 3;
    EXPECT_EQ(page.pixelColor(right, Px(100 + lh)), QColor(255, 255, 0));
    EXPECT_EQ(page.pixelColor(right, Px(100 + 3.5L * lh)), QColor(255, 255, 0));
    EXPECT_EQ(page.pixelColor(right, Px(100 + 4 * lh) + 3), QColor(Qt::white));
    int dark = 0;  // ink of the fourth line, below the designed box
    for (int x = Px(100); x < Px(100 + 300); ++x)
        for (int y = Px(100 + 3 * lh); y < Px(100 + 4 * lh); ++y)
            dark += page.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 10);
}
