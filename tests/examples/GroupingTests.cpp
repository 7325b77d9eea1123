#include "tests/examples/ExampleFixture.h"

#include "platform/draw/PageRender.h"

#include <QImage>

namespace {

// The texts the filter received in `color`, in print order, apart from the column caption
// `caption` the column header repeats on every page.
std::vector<QString> InColor(const std::vector<RecordingFilter::Text>& texts,
                             const std::vector<QColor>& colors, const QColor& color,
                             const char* caption)
{
    std::vector<QString> out;
    int captions = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (colors[i] != color)
            continue;
        if (texts[i].text == QLatin1String(caption))
            ++captions;
        else
            out.push_back(texts[i].text);
    }
    EXPECT_GE(captions, 1) << caption;
    return out;
}

// Keeps the font colour of every text as well, which tells the three totals apart.
class ColorRecordingFilter : public RecordingFilter {
public:
    void PlaceText(long double x, long double y, const vp::FontSpec& font, const QColor& color,
                   TAlignment alignment, const QString& text) override
    {
        RecordingFilter::PlaceText(x, y, font, color, alignment, text);
        colors.push_back(font.color);
    }
    std::vector<QColor> colors;
};

}  // namespace

class GroupingExample : public ExampleFixture {};

// Item quantities totalled per order (blue), per customer (green) and overall (navy) equal
// what SQL computes over the same orders.
TEST_F(GroupingExample, TotalsEqualSql)
{
    TVellum* report = Load("grouping");
    ColorRecordingFilter filter;
    Run(report, &filter);

    const QString join = QStringLiteral(
        " from orders o join customer c on o.custno=c.custno join items i on i.orderno=o.orderno "
        "where c.company LIKE 'A%' ");
    const auto perOrder = SqlColumn(QStringLiteral("select sum(i.qty)") + join +
                                    QStringLiteral("group by o.orderno order by c.company, o.orderno"));
    const auto perCustomer = SqlColumn(QStringLiteral("select sum(i.qty)") + join +
                                       QStringLiteral("group by c.company, c.custno order by c.company"));
    const auto overall = SqlColumn(QStringLiteral("select sum(i.qty)") + join);
    ASSERT_GT(perOrder.size(), perCustomer.size());
    ASSERT_GT(perCustomer.size(), 2u);

    EXPECT_EQ(InColor(filter.texts, filter.colors, Qt::blue, "Total Qty/Order"), perOrder);
    EXPECT_EQ(InColor(filter.texts, filter.colors, QColor(0, 128, 0), "Total Qty/Customer"),
              perCustomer);
    EXPECT_EQ(InColor(filter.texts, filter.colors, QColor(0, 0, 128), "Total Qty/All"), overall);
}

// The column header draws its frame line along its bottom edge, black and 2 points thick, on
// every page, across the band's whole width.
TEST_F(GroupingExample, ColumnHeaderHasItsBottomLine)
{
    TVellum* report = Load("grouping");
    Run(report, nullptr);
    const int pages = report->OutputDevice()->PageTotal();
    ASSERT_GT(pages, 1);
    for (int n : {1, pages}) {
        SCOPED_TRACE(n);
        std::optional<vp::Metafile> page = report->OutputDevice()->PageAt(n);
        ASSERT_TRUE(page);
        const QImage image = vp::RenderPageImage(*page);
        ASSERT_EQ(image.size(), QSize(816, 1056));  // Letter at 96 pixels per inch
        // Below the page header (40 pixels) the column header (24 pixels) starts at 48 + 40.
        const int bandTop = 48 + 40, bandBottom = bandTop + 24;
        for (int x : {49, 400, 766}) {
            int dark = 0, lowest = 0;
            // Below the captions, which are 17 pixels high.
            for (int y = bandTop + 17; y < bandBottom + 4; ++y) {
                const QRgb pixel = image.pixel(x, y);
                if (qRed(pixel) < 64 && qGreen(pixel) < 64 && qBlue(pixel) < 64) {
                    ++dark;
                    lowest = y;
                }
            }
            EXPECT_EQ(dark, 3) << "x " << x;  // 2 points at 96 pixels per inch
            EXPECT_EQ(lowest, bandBottom - 1) << "x " << x;
        }
    }
}

// The queries carry the design's field definitions over what the driver reports.
TEST_F(GroupingExample, QueriesKeepTheirFieldDefinitions)
{
    Load("grouping");
    struct Expected {
        const char* dataSet;
        const char* field;
        vp::FieldKind kind;
        int size;
    };
    const Expected fields[] = {
        {"MasterQry", "company", vp::FieldKind::String, 30},
        {"MasterQry", "orderno", vp::FieldKind::Float, 0},
        {"MasterQry", "custno", vp::FieldKind::Float, 0},
        {"MasterQry", "ItemsTotal", vp::FieldKind::Currency, 0},
        {"DetailQry", "OrderNo", vp::FieldKind::Float, 0},
        {"DetailQry", "Qty", vp::FieldKind::Integer, 0},
        {"DetailQry", "ItemNo", vp::FieldKind::Float, 0},
    };
    for (const Expected& e : fields) {
        SCOPED_TRACE(std::string(e.dataSet) + "." + e.field);
        auto* dataSet = form->findChild<vp::DataSet*>(QString::fromLatin1(e.dataSet));
        ASSERT_TRUE(dataSet && dataSet->Active());
        EXPECT_FALSE(dataSet->DefaultFields());
        vp::Field* field = dataSet->FindField(QString::fromLatin1(e.field));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->FieldName(), QString::fromLatin1(e.field));
        EXPECT_EQ(field->Kind(), e.kind);
        if (e.size) {
            EXPECT_EQ(field->Size(), e.size);
        }
    }
    auto* master = form->findChild<vp::DataSet*>(QStringLiteral("MasterQry"));
    EXPECT_EQ(master->FieldCount(), 4);
    master->First();
    EXPECT_GT(master->FieldByName(QStringLiteral("ItemsTotal"))->AsFloat(), 0);
}
