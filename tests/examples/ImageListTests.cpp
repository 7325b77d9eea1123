// The image list example: the fish in the order of their species numbers, eight to a page, each
// name beside its picture stretched into the image box.
#include "tests/examples/ExampleFixture.h"

#include "platform/draw/Metafile.h"

#include <QSet>
#include <QtEndian>

namespace {

// A bitmap a recorded page draws: an EMR_STRETCHDIBITS record's bounds (in page pixels) and
// the rest of the record, which holds the bitmap.
struct Drawn {
    QRect box;
    QByteArray bitmap;
};

std::vector<Drawn> PicturesOf(const vp::Metafile& page)
{
    constexpr quint32 kStretchDibits = 81;
    const QByteArray emf = page.SaveToBytes();
    const auto u32 = [&emf](qsizetype at) { return qFromLittleEndian<quint32>(emf.constData() + at); };
    const auto i32 = [&emf](qsizetype at) { return qFromLittleEndian<qint32>(emf.constData() + at); };
    std::vector<Drawn> pictures;
    for (qsizetype at = 0; at + 8 <= emf.size();) {
        const quint32 size = u32(at + 4);
        if (size < 8 || at + size > emf.size())
            break;
        if (u32(at) == kStretchDibits && size >= 24)
            pictures.push_back({QRect(QPoint(i32(at + 8), i32(at + 12)), QPoint(i32(at + 16), i32(at + 20))),
                                emf.mid(at + 24, size - 24)});
        at += size;
    }
    return pictures;
}

}  // namespace

class ImageList : public ExampleFixture {};

TEST_F(ImageList, EightFishToAPageEachWithItsPicture)
{
    TVellum* report = Load("imagelist");
    RecordingFilter filter;
    Run(report, &filter);
    const std::vector<QString> names =
        SqlColumn(QStringLiteral("SELECT Common_Name FROM BIOLIFE ORDER BY \"Species No\""));
    ASSERT_EQ(names.size(), 25u);
    ASSERT_EQ(filter.pages, 4);

    size_t next = 0;
    for (int page = 1; page <= filter.pages; ++page) {
        SCOPED_TRACE(page);
        std::vector<QString> expected{QStringLiteral("Common Name"), QStringLiteral("Image")};
        const size_t fish = std::min<size_t>(8, names.size() - next);
        expected.insert(expected.end(), names.begin() + long(next), names.begin() + long(next + fish));
        EXPECT_EQ(filter.TextsOn(page), expected);

        const std::optional<vp::Metafile> recorded = report->OutputDevice()->PageAt(page);
        ASSERT_TRUE(recorded.has_value());
        const std::vector<Drawn> pictures = PicturesOf(*recorded);
        ASSERT_EQ(pictures.size(), fish);
        // 48 pixels of margin, the 40 pixel column header, then a 113 pixel band per fish, each
        // with a picture of its own.
        QSet<QByteArray> distinct;
        for (size_t i = 0; i < fish; ++i) {
            EXPECT_EQ(pictures[i].box, QRect(48 + 216, 48 + 40 + 113 * int(i), 105, 105)) << i;
            distinct.insert(pictures[i].bitmap);
        }
        EXPECT_EQ(size_t(distinct.size()), fish);
        next += fish;
    }
    EXPECT_EQ(next, names.size());
}
