#include "tests/VmCtrls/CtrlsFixture.h"

#include "library/VmDesign/VmDesign.h"
#include "library/VmExtra/VmExtra.h"
#include "library/VmPrntr/VmPrntr.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/draw/PageRender.h"
#include "platform/draw/PainterCanvas.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zint.h>

#include <algorithm>
#include <cstring>

// Barcodes are checked the way a scanner sees them: the recorded page is rendered to a PNG and
// read by zbarimg. zbar has no Data Matrix reader; that symbology's drawn modules are compared
// with libzint's own bitmap of the same data instead.

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// What zbarimg read on an image, as "SYMBOLOGY:data" lines, sorted.
QStringList Decode(const QImage& image)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    EXPECT_TRUE(image.save(png, "PNG"));
    QProcess zbar;
    // UPC-A would otherwise be reported as EAN-13 with a leading zero.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--quiet"), QStringLiteral("-Supca.enable"), png});
    if (!zbar.waitForFinished(60000)) {
        zbar.kill();
        zbar.waitForFinished();
        ADD_FAILURE() << "zbarimg did not finish";
        return {};
    }
    QStringList lines = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

}  // namespace

class Barcodes : public CtrlsFixture {
protected:
    static void SetUpTestSuite()
    {
        CtrlsFixture::SetUpTestSuite();
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            GTEST_FAIL() << "zbarimg (zbar-tools) is needed: tools/bootstrap.sh installs it";
    }

    TVmBarcode* AddBarcode(TVmCustomBand* band, const char* name, TVmBarcodeType type,
                           const QString& text, long double left, long double top,
                           long double width, long double height)
    {
        auto* code = AddLabel<TVmBarcode>(band, name, left, top, width, height);
        code->SetBarcodeType(type);
        code->SetText(text);
        return code;
    }

    // The top of the first page, down to `bottom` (page units), at 3 x 96 dpi: the recorded
    // page's pixels, each 3 pixels wide. Only what the test drew goes to the reader.
    QImage Page(long double bottom = 3000)
    {
        std::optional<vp::Metafile> page = report->OutputDevice()->PageAt(1);
        EXPECT_TRUE(page.has_value());
        if (!page)
            return QImage();
        const QImage image = vp::RenderPageImage(*page, 3 * 96);
        return image.copy(0, 0, image.width(), std::min(image.height(), int(bottom * 3 * 96 / 254) + 1));
    }

    // Dark pixels of the page rendered at 96 dpi inside the box (page units, paper origin).
    int Ink(const QImage& page96, long double left, long double top, long double width,
            long double height, QColor near = Qt::black)
    {
        int count = 0;
        auto px = [](long double v) { return int(std::lround(double(v * 96 / 254))); };
        for (int x = px(left); x < px(left + width); ++x)
            for (int y = px(top); y < px(top + height); ++y) {
                const QColor c = page96.pixelColor(x, y);
                count += std::abs(c.red() - near.red()) + std::abs(c.green() - near.green()) +
                             std::abs(c.blue() - near.blue()) < 120;
            }
        return count;
    }
};

// Every scannable symbology at every quarter turn, several on one page, read back by zbar.
TEST_F(Barcodes, EverySymbologyDecodesAtEveryRotation)
{
    struct Symbol {
        const char* name;
        TVmBarcodeType type;
        const char* data;
        const char* decoded;  // as zbarimg reports it
    };
    const Symbol symbols[] = {
        {"code128", bcCode128, "Order-4711/a", "CODE-128:Order-4711/a"},
        {"ean13", bcEAN13, "590123412345", "EAN-13:5901234123457"},  // check digit added
        {"ean13-with-check", bcEAN13, "4006381333931", "EAN-13:4006381333931"},
        {"upca", bcUPCA, "03600029145", "UPC-A:036000291452"},
        {"code39", bcCode39, "VELLUM-39 $", "CODE-39:VELLUM-39 $"},
        {"qr", bcQRCode, "https://example.org/order?id=4711&x=\u00e9", "QR-Code:https://example.org/order?id=4711&x=\u00e9"},
    };
    struct Turn {
        const char* name;
        TVmBarcodeRotation rotation;
    };
    const Turn turns[] = {{"0", br0}, {"90", br90}, {"180", br180}, {"270", br270}};

    TVmBand* title = AddBand("Title", rbTitle, 2700);
    std::vector<TVmBarcode*> codes;
    int i = 0;
    for (const Symbol& s : symbols) {
        const QString name = QStringLiteral("Code%1").arg(i);
        // Two columns of boxes 900 x 800 (0.1 mm), turned or not.
        codes.push_back(AddBarcode(title, name.toLatin1().constData(), s.type,
                                   QString::fromUtf8(s.data), (i % 2) * 950, (i / 2) * 880, 900, 800));
        ++i;
    }
    QStringList expected;
    for (const Symbol& s : symbols)
        expected << QString::fromUtf8(s.decoded);

    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.name);
        for (TVmBarcode* code : codes) {
            code->SetRotation(turn.rotation);
            code->SetModuleSize(3.5);
        }
        Run();
        for (TVmBarcode* code : codes)
            EXPECT_EQ(code->LastError(), QString()) << code->Name().toStdString();
        EXPECT_EQ(Decode(Page(100 + 2700)), Sorted(expected));
    }
}

// Bars and modules are whole device pixels wide: the same module size gives the same symbol
// width however the box is placed, and the quiet zones are left light.
TEST_F(Barcodes, ModulesAreWholeDevicePixelsWithQuietZones)
{
    TVmBand* title = AddBand("Title", rbTitle, 1200);
    auto* quiet = AddBarcode(title, "Quiet", bcQRCode, QStringLiteral("QZ"), 0, 0, 600, 600);
    auto* bare = AddBarcode(title, "Bare", bcQRCode, QStringLiteral("QZ"), 701.3L, 0, 600, 600);
    bare->SetQuietZones(false);
    for (TVmBarcode* code : {quiet, bare})
        code->SetModuleSize(2 * 254.0 / 96);  // two pixels of the recorded page
    Run();
    std::optional<vp::Metafile> page = report->OutputDevice()->PageAt(1);
    ASSERT_TRUE(page);
    const QImage image = vp::RenderPageImage(*page, 96);
    auto px = [](long double v) { return int(std::lround(double(v * 96 / 254))); };

    // A 21-module QR symbol: 4 light modules, then the finder pattern's dark corner.
    const int qx = px(100), qy = px(100);
    EXPECT_EQ(image.pixelColor(qx + 7, qy + 7), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(qx + 8, qy + 8), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(qx + 8 + 2 * 7 - 1, qy + 8), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(qx + 8 + 2 * 7, qy + 8), QColor(Qt::white));
    const int bx = px(100 + 701.3L);
    EXPECT_EQ(image.pixelColor(bx, qy), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(bx + 2 * 21 - 1, qy), QColor(Qt::black));  // other finder
    EXPECT_EQ(image.pixelColor(bx + 2 * 21, qy), QColor(Qt::white));
}

// zbar has no Data Matrix reader: the drawn modules, sampled at their centres, must be
// libzint's own bitmap of the same data, at every rotation.
TEST_F(Barcodes, DataMatrixModulesMatchTheEncodersBitmap)
{
    const QByteArray data = "Vellum DM 2026-12-15";
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> reference(ZBarcode_Create(), ZBarcode_Delete);
    reference->symbology = BARCODE_DATAMATRIX;
    reference->option_3 = DM_SQUARE;
    reference->scale = 0.5f;  // one bitmap pixel per module
    reference->input_mode = UNICODE_MODE;
    ASSERT_LT(ZBarcode_Encode_and_Buffer(reference.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                         int(data.size()), 0),
              ZINT_ERROR)
        << reference->errtxt;
    const int n = reference->rows;
    ASSERT_EQ(reference->bitmap_width, n);
    ASSERT_EQ(reference->bitmap_height, n);
    auto dark = [&](int row, int column) {
        const unsigned char* p = reference->bitmap + 3 * (size_t(row) * size_t(n) + size_t(column));
        return p[0] < 128;
    };

    TVmBand* title = AddBand("Title", rbTitle, 1200);
    auto* code = AddBarcode(title, "DM", bcDataMatrix, QString::fromLatin1(data), 0, 0, 800, 800);
    const int module = 3;  // recorded-page pixels
    code->SetModuleSize(module * 254.0 / 96);
    struct Turn {
        const char* name;
        TVmBarcodeRotation rotation;
    };
    const Turn turns[] = {{"0", br0}, {"90", br90}, {"180", br180}, {"270", br270}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.name);
        code->SetRotation(turn.rotation);
        Run();
        std::optional<vp::Metafile> page = report->OutputDevice()->PageAt(1);
        ASSERT_TRUE(page);
        const QImage image = vp::RenderPageImage(*page, 96);
        const int origin = int(std::lround(100 * 96 / 254.0)) + module;  // past the quiet zone
        int mismatches = 0;
        for (int row = 0; row < n; ++row)
            for (int column = 0; column < n; ++column) {
                // Where module (row, column) of the unturned symbol lands when turned clockwise.
                int r = row, c = column;
                switch (turn.rotation) {
                case br0: break;
                case br90: r = column; c = n - 1 - row; break;
                case br180: r = n - 1 - row; c = n - 1 - column; break;
                case br270: r = n - 1 - column; c = row; break;
                }
                const QColor pixel = image.pixelColor(origin + c * module + 1, origin + r * module + 1);
                mismatches += (pixel == QColor(Qt::black)) != dark(row, column);
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// A field barcode encodes each record's value; a null value prints nothing.
TEST_F(Barcodes, FieldBarcodeEncodesEachRecord)
{
    auto* orders = vmbuild::AddMemoryData(form.get(), "Orders", {{"Code", vp::FieldKind::String, 20}},
                                          {{QStringLiteral("ORD-1001")}, {QVariant()}, {QStringLiteral("ORD-1003")}});
    report->SetDataSet(orders);
    TVmBand* detail = AddBand("Detail", rbDetail, 500);
    auto* code = AddLabel<TVmDBBarcode>(detail, "OrderCode", 0, 0, 1200, 400);
    code->SetDataSet(orders);
    code->SetDataField(QStringLiteral("Code"));
    Run();
    EXPECT_EQ(code->LastError(), QString());
    EXPECT_EQ(Decode(Page(100 + 1500)),
              (QStringList{QStringLiteral("CODE-128:ORD-1001"), QStringLiteral("CODE-128:ORD-1003")}));
    const QImage page96 = vp::RenderPageImage(*report->OutputDevice()->PageAt(1), 96);
    EXPECT_EQ(Ink(page96, 100, 600, 1200, 400), 0);  // the null record's box
}

// The human-readable line is drawn under the bars when asked for, and nothing is drawn there
// without it.
TEST_F(Barcodes, HumanReadableTextUnderTheBars)
{
    TVmBand* title = AddBand("Title", rbTitle, 1000);
    auto* with = AddBarcode(title, "With", bcEAN13, QStringLiteral("590123412345"), 0, 0, 500, 400);
    auto* without = AddBarcode(title, "Without", bcEAN13, QStringLiteral("400638133393"), 600, 0, 500, 400);
    without->SetShowText(false);
    for (TVmBarcode* code : {with, without})
        code->SetAlignment(taCenter);
    Run();
    const QImage page96 = vp::RenderPageImage(*report->OutputDevice()->PageAt(1), 96);
    const long double line = LineHeight();
    EXPECT_GT(Ink(page96, 100, 100 + 400 - line, 500, line), 20);
    // Without text the bars run to the bottom of the box.
    EXPECT_GT(Ink(page96, 700, 100 + 400 - 20, 500, 15), 100);
    EXPECT_EQ(Decode(Page(600)), (QStringList{QStringLiteral("EAN-13:4006381333931"),
                                              QStringLiteral("EAN-13:5901234123457")}));
}

// Data a symbology cannot hold prints a red message naming the symbology instead of a symbol:
// never a code for other data. No data prints nothing.
TEST_F(Barcodes, InvalidDataPrintsAnErrorNotACode)
{
    struct Case {
        const char* name;
        TVmBarcodeType type;
        QString data;
        const char* message;  // a piece of the printed error
    };
    const Case cases[] = {
        {"ean13-short", bcEAN13, QStringLiteral("12345678901"), "EAN-13 takes 12 digits"},
        {"ean13-letter", bcEAN13, QStringLiteral("59012341234X"), "EAN-13 takes 12 digits"},
        {"ean13-bad-check", bcEAN13, QStringLiteral("5901234123458"), "check digit"},
        {"ean13-addon", bcEAN13, QStringLiteral("590123412345+12"), "EAN-13 takes 12 digits"},
        {"upca-short", bcUPCA, QStringLiteral("1234"), "UPC-A takes 11 digits"},
        {"upca-bad-check", bcUPCA, QStringLiteral("036000291453"), "check digit"},
        {"code39-lowercase", bcCode39, QStringLiteral("abc"), "Code 39 takes only"},
        {"code39-star", bcCode39, QStringLiteral("A*B"), "Code 39 takes only"},
        {"code128-outside-latin1", bcCode128, QStringLiteral("price \u20ac5"), "Invalid Code 128 data"},
        {"qr-too-long", bcQRCode, QString(8000, u'x'), "Invalid QR Code data"},
        {"datamatrix-huge", bcDataMatrix, QString(100000, u'9'), "too long"},
    };
    TVmBand* title = AddBand("Title", rbTitle, 1000);
    auto* code = AddBarcode(title, "Bad", bcCode128, QString(), 0, 0, 1500, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        code->SetBarcodeType(c.type);
        code->SetText(c.data);
        Run();
        EXPECT_TRUE(code->LastError().contains(QString::fromUtf8(c.message))) << code->LastError().toStdString();
        EXPECT_TRUE(code->LastError().contains(VmBarcodeTypeName(c.type)));
        const QImage page96 = vp::RenderPageImage(*report->OutputDevice()->PageAt(1), 96);
        EXPECT_GT(Ink(page96, 100, 100, 1500, 100, Qt::red), 10);
        EXPECT_EQ(Decode(Page(800)), QStringList());
    }

    code->SetText(QString());
    Run();
    EXPECT_EQ(code->LastError(), QString());
    const QImage page96 = vp::RenderPageImage(*report->OutputDevice()->PageAt(1), 96);
    EXPECT_EQ(Ink(page96, 100, 100, 1500, 600), 0);
    EXPECT_EQ(Ink(page96, 100, 100, 1500, 600, Qt::red), 0);
}

// A symbol larger than its box is not cut: the box says so instead.
TEST_F(Barcodes, SymbolLargerThanItsBoxIsRefused)
{
    struct Case {
        const char* name;
        TVmBarcodeType type;
        TVmBarcodeRotation rotation;
        double module;
        long double width, height;
        bool fits;
    };
    // Code 128 of "FIT" with quiet zones: 20 + 68 = 88 modules of 2 pixels of the recorded page;
    // QR: 21 + 8 = 29 modules of 4 pixels. The boxes are 10 units (about 4 pixels) too small or
    // large enough.
    const double bar = 2 * 254.0 / 96, dot = 4 * 254.0 / 96;
    const Case cases[] = {
        {"linear-fits", bcCode128, br0, bar, 88 * bar + 10, 200, true},
        {"linear-too-wide", bcCode128, br0, bar, 88 * bar - 10, 200, false},
        {"linear-turned-too-high", bcCode128, br90, bar, 300, 88 * bar - 10, false},
        {"linear-turned-fits", bcCode128, br270, bar, 300, 88 * bar + 10, true},
        {"qr-fits", bcQRCode, br0, dot, 29 * dot + 10, 29 * dot + 10, true},
        {"qr-too-low", bcQRCode, br180, dot, 400, 29 * dot - 10, false},
    };
    TVmBand* title = AddBand("Title", rbTitle, 1000);
    auto* code = AddBarcode(title, "Fit", bcCode128, QStringLiteral("FIT"), 0, 0, 100, 100);
    code->SetShowText(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        code->SetBarcodeType(c.type);
        code->SetRotation(c.rotation);
        code->SetModuleSize(c.module);
        code->Size()->SetWidth(c.width);
        code->Size()->SetHeight(c.height);
        Run();
        EXPECT_EQ(code->LastError().isEmpty(), c.fits) << code->LastError().toStdString();
        if (!c.fits) {
            EXPECT_TRUE(code->LastError().contains(QStringLiteral("does not fit")));
        }
    }
}

// The design surface shows the symbol a fixed text prints, and the error a bad one gives.
TEST_F(Barcodes, DesignSurfaceShowsTheSymbol)
{
    TVmBand* title = AddBand("Title", rbTitle, 1000);
    auto* code = AddBarcode(title, "Qr", bcQRCode, QStringLiteral("on the design"), 0, 0, 400, 400);
    code->SetModuleSize(2 * 254.0 / 96);
    auto paint = [&] {
        QImage image(code->Width(), code->Height(), QImage::Format_RGB32);
        image.fill(Qt::gray);
        vp::PainterCanvas canvas(image, vp::DeviceInfo{});
        code->PaintDesign(canvas);
        return image;
    };
    const QImage look = paint();
    EXPECT_EQ(Decode(look.scaled(look.size() * 3)), QStringList{QStringLiteral("QR-Code:on the design")});

    code->SetBarcodeType(bcEAN13);
    const QImage refused = paint();
    EXPECT_EQ(Decode(refused.scaled(refused.size() * 3)), QStringList());
    int red = 0;
    for (int x = 0; x < refused.width(); ++x)
        for (int y = 0; y < 20; ++y)
            red += refused.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 5);
}

// Stored designs hold both printables with their settings.
TEST_F(Barcodes, DesignsHoldBarcodes)
{
    VmRegisterDesignClasses();
    const QByteArray design = QByteArrayLiteral(R"(object Form1: TForm
  object Report1: TVellum
    Units = Native
    Page.PaperSize = A4
    object Title: TVmBand
      Size.Values = (900.0 1900.0)
      BandType = rbTitle
      object Qr: TVmBarcode
        Size.Values = (600.0 0.0 0.0 600.0)
        BarcodeType = bcQRCode
        ModuleSize = 8.0
        Rotation = br90
        ErrorLevel = qrHigh
        Text = 'stored QR'
      end
      object Field: TVmDBBarcode
        Size.Values = (300.0 700.0 0.0 1000.0)
        BarcodeType = bcCode39
        QuietZones = False
        ShowText = False
        DataField = 'Code'
      end
    end
  end
end
)");
    const auto loaded = VmLoadDesignText(design, QStringLiteral("barcodes.vmd"));
    ASSERT_TRUE(loaded);
    auto* qr = qobject_cast<TVmBarcode*>(loaded->FindComponent(QStringLiteral("Qr")));
    auto* field = qobject_cast<TVmDBBarcode*>(loaded->FindComponent(QStringLiteral("Field")));
    ASSERT_TRUE(qr && field);
    EXPECT_EQ(qr->BarcodeType(), bcQRCode);
    EXPECT_EQ(qr->ModuleSize(), 8.0);
    EXPECT_EQ(qr->Rotation(), br90);
    EXPECT_EQ(qr->ErrorLevel(), qrHigh);
    EXPECT_EQ(qr->Text(), QStringLiteral("stored QR"));
    EXPECT_EQ(field->BarcodeType(), bcCode39);
    EXPECT_FALSE(field->QuietZones());
    EXPECT_FALSE(field->ShowText());
    EXPECT_EQ(field->DataField(), QStringLiteral("Code"));

    const QString saved = QString::fromUtf8(VmSaveDesignText(loaded.get()));
    EXPECT_TRUE(saved.contains(QStringLiteral("BarcodeType = bcQRCode")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Text = 'stored QR'")));
    EXPECT_FALSE(saved.contains(QStringLiteral("ShowText = True")));  // defaults stay out
}
