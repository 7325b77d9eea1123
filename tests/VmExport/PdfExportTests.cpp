#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExport/VmExport.h"
#include "demo/build_helpers/BuildHelpers.h"
#include "platform/core/Errors.h"
#include "platform/core/Locale.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/draw/PageRender.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Standard output of a poppler tool; the test fails when it cannot run or fails.
QString Tool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Dark pixels of `a` with no dark pixel of `b` within a pixel around, as a share of a's dark
// pixels: 0 for the same drawing, whatever the two rasterisers do with edges.
double UnmatchedInk(const QImage& a, const QImage& b)
{
    const auto dark = [](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
    };
    long ink = 0, unmatched = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!dark(a, x, y))
                continue;
            ++ink;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = dark(b, x + dx, y + dy);
            if (!found)
                ++unmatched;
        }
    return ink == 0 ? 1.0 : double(unmatched) / double(ink);
}

// A grouped list on real fonts: a title, a framed column header, rows and "Page N of M".
class PdfExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qGuiApp) {
            static int argc = 1;
            static char name[] = "vmexport_pdf_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        m_savedLocale = vp::CurrentLocale();
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        ASSERT_TRUE(dir.isValid());
        NewReport();
    }

    // A fresh form with an empty report, for cases run in a loop.
    void NewReport()
    {
        form = std::make_unique<vp::Component>();
        form->SetName(QStringLiteral("Form1"));
        report = new TVellum(form.get());
        report->SetName(QStringLiteral("Report1"));
        report->SetUnits(TVmUnit::Native);
        report->SetShowProgress(false);
        report->SetReportTitle(QStringLiteral("Quarterly stock list"));
    }

    void TearDown() override
    {
        form.reset();
        vp::SetCurrentLocale(m_savedLocale);
    }

    // `rows` rows of "Bolt n" with its price, 60 to an A4 page.
    void Build(int rows)
    {
        std::vector<std::vector<QVariant>> data;
        for (int i = 1; i <= rows; ++i)
            data.push_back({QStringLiteral("Bolt %1").arg(i), i * 1.25});
        auto* stock = vmbuild::AddMemoryData(form.get(), "Stock",
                                             {{"Name", vp::FieldKind::String, 20}, {"Price", vp::FieldKind::Float}},
                                             data);
        report->SetDataSet(stock);
        TVmBand* header = vmbuild::AddBand(form.get(), report, "Header", rbPageHeader, 100);
        auto* title = vmbuild::AddPrintable<TVmSysData>(form.get(), header, "Title", 0, 0, 1200, 60);
        title->SetData(vmsReportTitle);
        auto* box = vmbuild::AddPrintable<TVmShape>(form.get(), header, "Box", 0, 70, 1500, 20);
        box->SetShape(vmsRectangle);
        TVmBand* detail = vmbuild::AddBand(form.get(), report, "Detail", rbDetail, 40);
        for (const char* field : {"Name", "Price"}) {
            auto* text = vmbuild::AddPrintable<TVmDBText>(form.get(), detail, field,
                                                         field[0] == 'N' ? 0 : 600, 0, 500, 40);
            text->SetDataSet(stock);
            text->SetDataField(QString::fromLatin1(field));
        }
        TVmBand* footer = vmbuild::AddBand(form.get(), report, "Footer", rbPageFooter, 60);
        auto* pages = vmbuild::AddPrintable<TVmSysData>(form.get(), footer, "Pages", 0, 0, 600, 50);
        pages->SetText(QStringLiteral("Page "));
        pages->SetData(vmsPageOfPages);
    }

    QString Export(const QString& name = QStringLiteral("stock.pdf"))
    {
        const QString file = dir.filePath(name);
        TVmPDFDocumentFilter filter(file);
        report->ExportReport(&filter);
        return file;
    }

    QString Info(const QString& file) { return Tool(QStringLiteral("pdfinfo"), {file}); }

    std::unique_ptr<vp::Component> form;
    TVellum* report = nullptr;
    QTemporaryDir dir;

private:
    vp::LocaleSettings m_savedLocale;
};

}  // namespace

// Title, pages and text: the text is searchable in reading order and its fonts are embedded.
TEST_F(PdfExportTest, TextIsSearchableAndFontsEmbedded)
{
    Build(130);
    const QString file = Export();
    const QString info = Info(file);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Quarterly stock list")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();

    const QString text = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    for (const char* expected : {"Quarterly stock list", "Bolt 1 ", "Bolt 130", "162.5", "Page 1 of 3", "Page 3 of 3"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;

    // Every font is embedded (as a subset); the header line is followed by one line a font.
    const QStringList fonts = Tool(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& line : fonts) {
        const QStringList columns = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7) << line.toStdString();
        EXPECT_EQ(columns.at(columns.size() - 5), QStringLiteral("yes")) << "not embedded: " << line.toStdString();
    }
}

// Each sheet has the report's paper size and orientation.
TEST_F(PdfExportTest, SheetsHaveThePapersSizeAndOrientation)
{
    struct Case {
        const char* name;
        TVmPaperSize paper;
        TPrinterOrientation orientation;
        double width, height;  // points
    };
    const Case cases[] = {
        {"A4 portrait", TVmPaperSize::A4, poPortrait, 595.3, 841.9},
        {"Letter landscape", TVmPaperSize::Letter, poLandscape, 792, 612},
        {"A5 landscape", TVmPaperSize::A5, poLandscape, 595.3, 419.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewReport();
        report->Page()->SetPaperSize(c.paper);
        report->Page()->SetOrientation(c.orientation);
        Build(150);
        const QString info = Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("99"), Export()});
        const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
        int sheets = 0;
        for (auto it = size.globalMatch(info); it.hasNext(); ++sheets) {
            const QRegularExpressionMatch m = it.next();
            EXPECT_NEAR(m.captured(1).toDouble(), c.width, 1.0);
            EXPECT_NEAR(m.captured(2).toDouble(), c.height, 1.0);
        }
        EXPECT_GT(sheets, 1);
    }
}

// The PDF shows the pages the preview shows: page 2 rendered from the PDF and from the page
// store has the same ink, within a pixel.
TEST_F(PdfExportTest, PagesLookAsInThePreview)
{
    report->Page()->SetPaperSize(TVmPaperSize::A4);
    Build(130);
    ASSERT_TRUE(report->NewOutputDevice());
    report->GeneratePages(false);
    std::optional<vp::Metafile> page = report->OutputDevice()->PageAt(2);
    ASSERT_TRUE(page.has_value());
    const QImage preview = vp::RenderPageImage(*page);

    const QString file = Export();
    const QString prefix = dir.filePath(QStringLiteral("page"));
    Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                      QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
                                      QStringLiteral("-png"), QStringLiteral("-singlefile"), file, prefix});
    const QImage pdf(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(pdf.isNull());
    ASSERT_LE(std::abs(pdf.width() - preview.width()), 1);
    ASSERT_LE(std::abs(pdf.height() - preview.height()), 1);
    EXPECT_LT(UnmatchedInk(preview, pdf), 0.02);
    EXPECT_LT(UnmatchedInk(pdf, preview), 0.02);

    // The comparison tells pages apart: page 2 is not page 1.
    const QImage first = vp::RenderPageImage(*report->OutputDevice()->PageAt(1));
    EXPECT_GT(UnmatchedInk(first, pdf), 0.1);
}

// An empty report still makes a valid document, one blank sheet of its paper; a failed or
// cancelled export leaves the file that was there, and a target that cannot be made says so.
TEST_F(PdfExportTest, EdgesOfTheExport)
{
    report->Page()->SetPaperSize(TVmPaperSize::A4);
    report->SetPrintIfEmpty(false);
    Build(0);
    const QString empty = Export(QStringLiteral("empty.pdf"));
    EXPECT_TRUE(Info(empty).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

    NewReport();
    Build(200);
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier file");
    }
    report->OnEndPage = [](QObject* sender) {
        auto* r = static_cast<TCustomVellum*>(sender);
        if (r->DrawPass() && r->PageCounter() == 2)
            r->CancelRun();
    };
    Export(QStringLiteral("kept.pdf"));
    QFile check(kept);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("earlier file"));
    EXPECT_FALSE(report->Busy());

    report->OnEndPage = nullptr;
    const QString missing = dir.filePath(QStringLiteral("no/such/dir/x.pdf"));
    TVmPDFDocumentFilter filter(missing);
    try {
        report->ExportReport(&filter);
        ADD_FAILURE() << "no error for " << missing.toStdString();
    } catch (const vp::EFileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(missing)) << e.what();
    }
    EXPECT_FALSE(report->Busy());
    EXPECT_FALSE(QFile::exists(missing));
}

// The component offers the format in every save dialog while it exists.
TEST_F(PdfExportTest, ComponentRegistersTheFilter)
{
    TVmExportFilterLibrary& library = ExportFilterLibrary();
    const int before = library.Count();
    {
        TVmPDFFilter component(form.get());
        ASSERT_EQ(library.Count(), before + 1);
        EXPECT_EQ(library.Entry(before).FilterName(), QStringLiteral("PDF document"));
        EXPECT_EQ(library.Entry(before).FilterExtension(), QStringLiteral("PDF"));
        EXPECT_TRUE(library.DialogFilterText().endsWith(QStringLiteral("|PDF document (*.PDF)|*.PDF")));
    }
    EXPECT_EQ(library.Count(), before);
}
