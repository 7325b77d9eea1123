// Runs the fuzz target over a bounded, reproducible set of inputs with any compiler, so that
// every test run exercises the player on damaged metafiles: real recorded pages, then
// mutations of them (bit flips, boundary values written into fields, truncation, records
// duplicated, dropped or spliced, record sizes tampered with).
//
//   emf_fuzz_driver [COUNT] [--write-corpus DIR]
//
// --write-corpus saves the seed pages as a starting corpus for the real fuzzer (see
// CMakeLists.txt in this folder for how to build and run it).
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/Picture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

// Supplied by the target this driver is linked with; every seed and mutation goes straight to it,
// so a finding aborts the driver at the input that caused it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Draws one small page whose details all follow from `variant`, so the six seeds differ. For
// variant 3: a 230 by 150 page, font size 11 in bold and underline, pen red 30 with width 1,
// left-aligned text, an opaque background and the text clipped to `clip`.
QByteArray RecordSeed(int variant)
{
    vp::Metafile page(200 + variant * 10, 150);
    vp::MetafileCanvas canvas(page, 96);
    vp::FontSpec font;
    font.size = 8 + variant;
    font.style = variant % 2 ? vp::FontStyles(vp::FontStyle::Bold | vp::FontStyle::Underline) : vp::FontStyles();
    canvas.SetFont(font);
    canvas.SetPen(vp::Pen{QColor(10 * variant, 0, 0), 1 + variant % 3, vp::PenStyle(variant % 5)});
    canvas.MoveTo(5, 5);
    canvas.LineTo(190, 5 + variant);
    canvas.SetBrush(vp::Brush{QColor(200, 220, 240), vp::BrushStyle(variant % 2)});
    canvas.Rectangle(10, 20, 90, 60);
    canvas.Ellipse(100, 20, 180, 60);
    canvas.FillRect(QRect(10, 70, 50, 10));
    canvas.SetTextAlign(variant % 3 == 0 ? vp::TA_LEFT : variant % 3 == 1 ? vp::TA_RIGHT : vp::TA_CENTER);
    canvas.SetTransparentBackground(variant % 2 == 0);
    QRect clip(10, 90, 80, 12);
    // Non-ASCII characters in the text; the clip rectangle is passed only on odd variants.
    canvas.ExtTextOut(100, 90, QStringLiteral("Seed text %1 \u00e9\u20ac").arg(variant), variant % 2 ? &clip : nullptr);
    canvas.IntersectClipRect(QRect(0, 100, 120, 40));
    QImage image(8 + variant, 6, QImage::Format_RGB32);
    image.fill(QColor(0, 120, 20 * variant));
    canvas.StretchDraw(QRect(10, 105, 60, 30), vp::Picture(image));
    canvas.RemoveClip();
    canvas.Finish();
    return page.SaveToBytes();
}

// Writes `v` little-endian, and writes nothing when the four bytes would not all fit. For a
// 10-byte buffer, `at` 7 needs bytes up to 11 and is skipped, so mutations aimed past a truncated
// end do nothing.
void Put32(QByteArray& b, qsizetype at, uint32_t v)
{
    if (at < 0 || at + 4 > b.size())
        return;
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Reads little-endian and gives 0 out of range, which `RecordOffsets` then takes as a bad size and
// stops at.
uint32_t Get32(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

// Walks records by the 32-bit size at offset 4 of each and stops at the first size under 8, not a
// multiple of 4, or running past the end. For sizes 108, 20 and then 3, it finds offsets 0 and 108
// only.
std::vector<qsizetype> RecordOffsets(const QByteArray& b)
{
    std::vector<qsizetype> out;
    qsizetype at = 0;
    while (at + 8 <= b.size()) {
        uint32_t size = Get32(b, at + 4);
        if (size < 8 || size % 4 || at + size > b.size())
            break;
        out.push_back(at);
        at += size;
    }
    return out;
}

QByteArray Mutate(const QByteArray& seed, std::mt19937& random)
{
    static const uint32_t interesting[] = {0, 1, 2, 4, 8, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u,
                                           0xFFFFFFFFu, 0x80000005u, 0x10000};
    QByteArray b = seed;
    std::vector<qsizetype> records = RecordOffsets(b);
    int steps = 1 + int(random() % 4);
    // Stops once the buffer is empty, since the bit flip and the truncation take a modulo of its
    // size.
    for (int s = 0; s < steps && !b.isEmpty(); ++s) {
        switch (random() % 6) {
        case 0:  // flip bits
            for (int i = 0, n = 1 + int(random() % 6); i < n; ++i)
                b[qsizetype(random() % uint32_t(b.size()))] ^= char(1 << (random() % 8));
            break;
        case 1: {  // a boundary value into a field of a record
            // With no records found, this writes into the start of the buffer. Otherwise it writes
            // one of the eight words after offsets 0 and 4: a record at 108 with a draw of 2 gets
            // its word at 124 replaced.
            qsizetype at = records.empty() ? 0 : records[random() % records.size()];
            Put32(b, at + 8 + 4 * qsizetype(random() % 8), interesting[random() % std::size(interesting)]);
            break;
        }
        case 2:  // truncate
            // Always shortens the buffer by at least one byte, down to as little as nothing.
            b.truncate(qsizetype(random() % uint32_t(b.size())));
            break;
        case 3:  // tamper with a record size
            if (!records.empty())
                Put32(b, records[random() % records.size()] + 4, interesting[random() % std::size(interesting)]);
            break;
        case 4:  // duplicate or drop a record
            if (records.size() > 2) {
                // Picks neither the first nor the last record found: with 5 records, the index is
                // 1 to 3.
                qsizetype at = records[1 + random() % (records.size() - 2)];
                qsizetype size = qsizetype(Get32(b, at + 4));
                if (at + size <= b.size()) {
                    if (random() % 2)
                        b.insert(at, b.mid(at, size));
                    else
                        b.remove(at, size);
                }
            }
            break;
        default:  // splice a record of another type in
            if (records.size() > 2) {
                qsizetype at = records[1 + random() % (records.size() - 2)];
                // Overwrites the word at offset 0 of the record with a value from 0 to 124.
                Put32(b, at, uint32_t(random() % 125));
            }
            break;
        }
        // Inserts, removals and truncation shift or drop records, so the offsets are found again
        // before the next step.
        records = RecordOffsets(b);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform set just above lets the driver draw where no display is set.
    QGuiApplication app(argc, argv);
    int count = 3000;
    QString corpus;
    QStringList args = app.arguments().mid(1);
    // `--write-corpus` takes the next argument. Any other argument sets the count, and a later one
    // wins; a non-number reads as 0 and is raised to 1.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--write-corpus") && i + 1 < args.size())
            corpus = args[++i];
        else
            count = std::max(1, args[i].toInt());
    }

    std::vector<QByteArray> seeds;
    for (int v = 0; v < 6; ++v)
        seeds.push_back(RecordSeed(v));
    if (!corpus.isEmpty()) {
        QDir().mkpath(corpus);
        for (size_t i = 0; i < seeds.size(); ++i) {
            QFile f(QDir(corpus).filePath(QStringLiteral("seed%1.emf").arg(i)));
            if (f.open(QIODevice::WriteOnly))
                f.write(seeds[i]);
        }
    }
    for (const QByteArray& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.constData()), size_t(s.size()));
    // A fixed seed gives the same mutations on every run, so a finding reproduces.
    std::mt19937 random(0x56454c4c);
    for (int i = 0; i < count; ++i) {
        // Seeds are taken in turn: input `i` mutates seed `i % 6`.
        QByteArray input = Mutate(seeds[size_t(i) % seeds.size()], random);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    }
    // The count leaves out the six unmutated seeds played before.
    std::printf("emf_fuzz_driver: %d mutated inputs played\n", count);
    return 0;
}
