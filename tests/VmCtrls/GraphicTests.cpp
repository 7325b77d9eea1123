#include "tests/VmCtrls/CtrlsFixture.h"

#include "platform/data/MemoryDataSet.h"
#include "platform/draw/PageRender.h"
#include "library/VmPrntr/VmPrntr.h"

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
        std::optional<vp::Metafile> page = report->OutputDevice()->PageAt(n);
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
    auto* pictures = vmbuild::AddMemoryData(form.get(), "Pictures", {{"Image", vp::FieldKind::Graphic}},
                                            {{Png(20, 10, Qt::red)}});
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

// An auto-sized field moves its box with each value (keeping its right edge or its centre):
// its background goes with the text, and a value wider than the last one does not paint over
// the label beside it.
TEST_F(Graphics, AutoSizedFieldPaintsItsBackgroundWhereItsTextIs)
{
    const QStringList values{QStringLiteral("a"), QStringLiteral("a much longer name here"),
                             QStringLiteral("mid")};
    std::vector<std::vector<QVariant>> rows;
    for (const QString& value : values)
        rows.push_back({value});
    auto* items =
        vmbuild::AddMemoryData(form.get(), "Items", {{"Name", vp::FieldKind::String, 40}}, rows);
    report->SetDataSet(items);
    TVmBand* detail = AddBand("Detail", rbDetail, 120);
    auto* price = AddLabel<TVmLabel>(detail, "Price", 820, 0, 300, 80);
    price->SetCaption(QStringLiteral("PRICE"));
    auto* field = AddLabel<TVmDBText>(detail, "Name", 300, 0, 500, 80);
    field->SetDataSet(items);
    field->SetDataField(QStringLiteral("Name"));
    field->SetColor(QColor(255, 255, 0));
    const QColor yellow(255, 255, 0);

    struct Case {
        const char* name;
        TAlignment alignment;
    };
    const Case cases[] = {{"right", taRightJustify}, {"centre", taCenter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->SetAlignment(c.alignment);
        field->Size()->SetLeft(300);
        field->Size()->SetWidth(500);
        Run();
        const QImage page = RenderedPage();
        ASSERT_FALSE(page.isNull());
        for (int r = 0; r < int(values.size()); ++r) {
            SCOPED_TRACE(values[r].toStdString());
            const long double top = 100 + 120 * r;
            const long double width = field->MeasureText(values[r]) * 254.0L / 96;
            const long double left = c.alignment == taRightJustify ? 100 + 800 - width
                                                                   : 100 + 550 - width / 2;
            const int y = Px(top + 70);  // below the text, inside the box
            EXPECT_EQ(page.pixelColor(Px(left) + 3, y), yellow);
            EXPECT_EQ(page.pixelColor(Px(left + width) - 3, y), yellow);
            EXPECT_EQ(page.pixelColor(Px(left) - 3, y), QColor(Qt::white));
            EXPECT_EQ(page.pixelColor(Px(left + width) + 3, y), QColor(Qt::white));
            int ink = 0;  // of PRICE, printed before the field
            for (int x = Px(100 + 820); x < Px(100 + 1120); ++x)
                for (int yy = Px(top); yy < Px(top + 60); ++yy)
                    ink += page.pixelColor(x, yy).lightness() < 100;
            EXPECT_GT(ink, 10);
        }
    }
}

// Text has no background of its own: a transparent label over a shaded bar leaves the bar
// showing around its letters, whatever brush the printable before it left on the canvas.
TEST_F(Graphics, TransparentLabelLeavesTheBarUnderItsLetters)
{
    TVmBand* title = AddBand("Title", rbTitle, 600);
    auto* bar = AddLabel<TVmShape>(title, "Bar", 0, 0, 1500, 100);
    bar->Pen()->SetStyle(psClear);
    bar->Brush()->SetColor(QColor(192, 192, 192));
    auto* opaque = AddLabel<TVmLabel>(title, "Opaque", 0, 300, 600, 60);  // leaves a white brush
    opaque->SetCaption(QStringLiteral("opaque below the bar"));
    auto* over = AddLabel<TVmLabel>(title, "Over", 50, 20, 1200, 60);
    over->SetTransparent(true);
    over->SetCaption(QStringLiteral("WIDE LETTERS MMM over the shaded bar"));

    Run();
    const QImage page = RenderedPage();
    ASSERT_FALSE(page.isNull());

    int white = 0, ink = 0;
    for (int x = Px(100); x < Px(100 + 1500) - 1; ++x)
        for (int y = Px(100); y < Px(100 + 100) - 1; ++y) {
            const QColor c = page.pixelColor(x, y);
            white += c == QColor(Qt::white);
            ink += c.lightness() < 100;
        }
    EXPECT_EQ(white, 0);
    EXPECT_GT(ink, 50);
}

// A field image looks its field up at each print: a dataset that reopens with other columns
// replaces its field objects, and the picture comes from the new one.
TEST_F(Graphics, FieldPictureFollowsItsDatasetThroughAReopen)
{
    auto* rows =
        vmbuild::AddMemoryData(form.get(), "Rows", {{"No", vp::FieldKind::Integer}}, {{1}, {2}});
    report->SetDataSet(rows);
    auto* pictures = vmbuild::AddMemoryData(form.get(), "Pictures", {{"Image", vp::FieldKind::Graphic}},
                                            {{Png(20, 10, Qt::red)}});
    TVmBand* detail = AddBand("Detail", rbDetail, 500);
    auto* image = AddLabel<TVmDBImage>(detail, "Image", 0, 0, 400, 400);
    image->SetStretch(true);
    image->SetDataSet(pictures);
    image->SetDataField(QStringLiteral("Image"));
    int prints = 0;
    detail->BeforePrint = [&](TVmCustomBand*, bool&) {
        if (++prints != 2)
            return;
        pictures->Close();
        pictures->ClearColumns();
        pictures->ClearRows();
        pictures->AddColumn(QStringLiteral("Note"), vp::FieldKind::String, 10);
        pictures->AddColumn(QStringLiteral("Image"), vp::FieldKind::Graphic);
        pictures->AppendRow({QStringLiteral("blue"), Png(20, 10, Qt::blue)});
        pictures->Open();
    };

    Run();
    const QImage page = RenderedPage();
    ASSERT_FALSE(page.isNull());

    EXPECT_EQ(prints, 2);
    EXPECT_EQ(page.pixelColor(Px(100 + 200), Px(100 + 200)), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(Px(100 + 200), Px(100 + 500 + 200)), QColor(Qt::blue));
}
