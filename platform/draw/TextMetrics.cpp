/*
 * Measures and draws text from unhinted font design metrics. Each family, weight and slant
 * resolves, through a per-thread cache, to a shared Face that caches glyph lookups, em advances
 * and raw-font copies at each pixel size used. A TextMetrics pairs the requested face with a
 * DejaVu Sans fallback at one pixel size. Draw and DrawGlyphs place glyphs one by one at given or
 * measured advances, grouping consecutive glyphs of one face into runs. Runs go to a GlyphRunSink
 * when the painter's engine is one, and decorations are painted afterwards as filled rectangles.
 */
#include "platform/draw/TextMetrics.h"

#include "platform/draw/GlyphRunSink_p.h"
#include "platform/gui/Font.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <array>
#include <cmath>
#include <map>
#include <mutex>

namespace vp {

struct TextMetrics::Face {
    struct Glyph {
        quint32 index = 0;
        double advance = 0;  // in ems
    };

    QRawFont design;  // at a pixel size of one font unit, so advances are exact design units
    // Stays 1000 when the font reports no units per em or does not load; ascent and descent
    // likewise keep these defaults unless MakeFace finds plausible values.
    double unitsPerEm = 1000;
    double ascent = 0.9;  // in ems
    double descent = 0.2;
    // Character-to-glyph and index-to-advance caches; each is emptied whole once it passes 4096
    // entries, which bounds memory without per-entry eviction.
    QHash<char32_t, Glyph> glyphs;
    QHash<quint32, double> advancesByIndex;
    std::map<double, QRawFont> sized;

    Glyph Lookup(char32_t c)
    {
        auto it = glyphs.constFind(c);
        if (it != glyphs.constEnd())
            return *it;
        Glyph g;
        QChar units[2];
        int n = 0;
        // Characters beyond U+FFFF are passed as a surrogate pair, because glyphIndexesForChars
        // takes UTF-16 code units.
        if (QChar::requiresSurrogates(c)) {
            units[0] = QChar(QChar::highSurrogate(c));
            units[1] = QChar(QChar::lowSurrogate(c));
            n = 2;
        } else {
            units[0] = QChar(char16_t(c));
            n = 1;
        }
        int count = 1;
        // A failed lookup or an empty result leaves glyph 0, which callers treat as missing and
        // which sends printable characters to the fallback face.
        if (!design.glyphIndexesForChars(units, n, &g.index, &count) || count < 1)
            g.index = 0;
        g.advance = AdvanceOf(g.index);
        if (glyphs.size() > 4096)
            glyphs.clear();
        glyphs.insert(c, g);
        return g;
    }

    double AdvanceOf(quint32 index)
    {
        auto it = advancesByIndex.constFind(index);
        if (it != advancesByIndex.constEnd())
            return *it;
        QPointF advance;
        double em = 0;
        // At the design-unit pixel size with UseDesignMetrics, the x advance is in font units:
        // 1229 units at 2048 per em gives 0.6 em. A failed query caches 0.
        if (design.advancesForGlyphIndexes(&index, &advance, 1,
                                           QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics))
            em = advance.x() / unitsPerEm;
        if (advancesByIndex.size() > 4096)
            advancesByIndex.clear();
        advancesByIndex.insert(index, em);
        return em;
    }

    // Copies design at the requested size and keeps the copy. Past 32 sizes the map is emptied, so
    // a returned reference holds only until a later call clears the map.
    const QRawFont& At(double pixelSize)
    {
        auto it = sized.find(pixelSize);
        if (it != sized.end())
            return it->second;
        if (sized.size() > 32)
            sized.clear();
        QRawFont font = design;
        font.setPixelSize(pixelSize);
        return sized.emplace(pixelSize, font).first->second;
    }
};

namespace {

std::shared_ptr<TextMetrics::Face> MakeFace(const QString& family, int weight, bool italic);

}  // namespace

void TextMetrics::InstallSubstitutions()
{
    // call_once runs the substitutions a single time per process, even when several threads arrive
    // together.
    static std::once_flag once;
    std::call_once(once, [] {
        // fontconfig maps these already where fonts-liberation is installed; saying so here
        // keeps the mapping when a desktop configuration prefers other faces.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Times"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("Liberation Mono"));
    });
}

namespace {

std::shared_ptr<TextMetrics::Face> MakeFace(const QString& family, int weight, bool italic)
{
    struct Key {
        QString family;
        int weight;
        bool italic;
        // Family names compare without regard to case. Compared in place rather than through a
        // lower-cased copy: every text measured or drawn comes here twice, and the copy was a
        // fifth of a report run.
        bool operator<(const Key& o) const
        {
            if (const int c = QString::compare(family, o.family, Qt::CaseInsensitive); c != 0)
                return c < 0;
            if (weight != o.weight)
                return weight < o.weight;
            return italic < o.italic;
        }
    };
    // Per thread: QRawFont shares its engine between copies without locking.
    thread_local std::map<Key, std::shared_ptr<TextMetrics::Face>> cache;
    // The last faces asked for, matched exactly: a run asks for the same few (its fonts and the
    // fallback) for every text, and this spares the map walk.
    struct Recent {
        QString family;
        int weight = 0;
        bool italic = false;
        std::shared_ptr<TextMetrics::Face> face;
    };
    // A ring of four slots filled in turn. A hit needs the family spelt exactly as before, while
    // the map below ignores case, so "arial" and "Arial" share one Face but take separate slots.
    thread_local std::array<Recent, 4> recent;
    thread_local size_t nextRecent = 0;
    for (const Recent& r : recent)
        if (r.face && r.weight == weight && r.italic == italic && r.family == family)
            return r.face;
    auto remember = [&](const std::shared_ptr<TextMetrics::Face>& face) {
        // nextRecent only grows; the modulo cycles through slots 0, 1, 2, 3, 0, and so on,
        // overwriting the oldest entry.
        recent[nextRecent++ % recent.size()] = Recent{family, weight, italic, face};
        return face;
    };

    const Key key{family, weight, italic};
    auto it = cache.find(key);
    if (it != cache.end())
        return remember(it->second);

    // The substitutions must be registered before the QFont below resolves its family; an empty
    // family becomes Liberation Sans.
    TextMetrics::InstallSubstitutions();
    QFont font(family.isEmpty() ? QStringLiteral("Liberation Sans") : family);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    // Kerning and hinting are off and font merging is disabled, so the raw font is exactly one
    // face; missing characters are left to the caller's fallback face.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    auto face = std::make_shared<TextMetrics::Face>();
    face->design = QRawFont::fromFont(font);
    if (face->design.isValid()) {
        face->unitsPerEm = face->design.unitsPerEm() > 0 ? face->design.unitsPerEm() : 1000;
        face->design.setPixelSize(face->unitsPerEm);
        double a = face->design.ascent() / face->unitsPerEm;
        double d = face->design.descent() / face->unitsPerEm;
        // Ascent and descent are taken only when ascent is above 0, descent is at least 0 and both
        // are below four ems. Otherwise, or when the font is invalid, the defaults 0.9 and 0.2 em
        // stay.
        if (a > 0 && a < 4 && d >= 0 && d < 4) {
            face->ascent = a;
            face->descent = d;
        }
    }
    // Clearing drops only the cache's references: faces still held by TextMetrics objects or the
    // recent ring stay alive through their shared pointers.
    if (cache.size() > 64)
        cache.clear();
    cache.emplace(key, face);
    return remember(face);
}

// Only Bold is looked at: 700 when it is set, 400 otherwise.
int WeightOf(const FontSpec& spec) { return spec.style.testFlag(FontStyle::Bold) ? 700 : 400; }

}  // namespace

// Weight is clamped to 1..1000 for both faces. A non-finite pixel size becomes 0, which makes both
// draw methods draw nothing, and a negative size becomes its magnitude.
TextMetrics::TextMetrics(const QString& family, int weight, bool italic, double pixelSize)
    : m_face(MakeFace(family, std::clamp(weight, 1, 1000), italic)),
      m_fallback(MakeFace(QStringLiteral("DejaVu Sans"), std::clamp(weight, 1, 1000), italic)),
      m_pixelSize(std::isfinite(pixelSize) ? std::abs(pixelSize) : 0.0)
{
}

TextMetrics::TextMetrics(const FontSpec& font, double pixelsPerInch)
    : TextMetrics(font.name, WeightOf(font), font.style.testFlag(FontStyle::Italic),
                  FontPixelSize(font.size, pixelsPerInch))
{
}

TextMetrics::~TextMetrics() = default;
TextMetrics::TextMetrics(const TextMetrics&) = default;
TextMetrics& TextMetrics::operator=(const TextMetrics&) = default;

double TextMetrics::Ascent() const { return m_face->ascent * m_pixelSize; }
double TextMetrics::Descent() const { return m_face->descent * m_pixelSize; }

QString TextMetrics::ResolvedFamily() const { return m_face->design.familyName(); }

std::vector<double> TextMetrics::Advances(const QString& text) const
{
    // Entries start at 0, so the low surrogate of a pair keeps 0 while the high surrogate carries
    // the whole advance of the character.
    std::vector<double> out(size_t(text.size()), 0.0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        Face::Glyph g = m_face->Lookup(c);
        // Control characters below 0x20 never go to the fallback. A printable character switches
        // to it only when the fallback actually has a glyph; otherwise it keeps glyph 0 of the
        // primary face.
        if (g.index == 0 && c >= 0x20) {
            Face::Glyph f = m_fallback->Lookup(c);
            if (f.index != 0)
                g = f;
        }
        // Ems times pixel size: an advance of 0.5 em at pixel size 16 gives 8 pixels.
        out[size_t(i)] = g.advance * m_pixelSize;
        if (pair)
            ++i;
    }
    return out;
}

double TextMetrics::Width(const QString& text) const
{
    double w = 0;
    for (double a : Advances(text))
        w += a;
    return w;
}

namespace {

struct Run {
    TextMetrics::Face* face = nullptr;
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    QVector<char32_t> characters;  // empty when drawn from glyph indexes
};

void DrawRun(QPainter& painter, QPointF origin, const Run& run, double pixelSize, TextMetrics::Decoration d)
{
    // The glyphs are checked first because the first run Draw flushes has no face yet. That run is
    // empty, so the method returns before run.face is dereferenced.
    if (run.glyphs.isEmpty() || !run.face->design.isValid() || pixelSize <= 0)
        return;
    // Outline mode fills the glyph paths in the pen colour, so the output carries shapes instead
    // of text.
    if (d.outlines) {
        const QRawFont& font = run.face->At(pixelSize);
        QPainterPath path;
        for (qsizetype i = 0; i < run.glyphs.size(); ++i)
            path.addPath(font.pathForGlyph(run.glyphs[i]).translated(origin + run.positions[i]));
        painter.fillPath(path, painter.pen().color());
        return;
    }
    QGlyphRun glyphRun;
    glyphRun.setRawFont(run.face->At(pixelSize));
    glyphRun.setGlyphIndexes(run.glyphs);
    glyphRun.setPositions(run.positions);
    // A sink engine is told about the run just before it is drawn and cleared just after, because
    // info points at locals of this call. Characters go along only when there is one per glyph, so
    // runs from DrawGlyphs pass none.
    auto* sink = dynamic_cast<GlyphRunSink*>(painter.paintEngine());
    if (sink) {
        const GlyphRunInfo info{&run.face->design, pixelSize, origin, &run.glyphs, &run.positions,
                                run.characters.size() == run.glyphs.size() ? &run.characters : nullptr};
        sink->ExpectGlyphRun(&info);
        painter.drawGlyphRun(origin, glyphRun);
        sink->ExpectGlyphRun(nullptr);
        return;
    }
    painter.drawGlyphRun(origin, glyphRun);
}

// Underline and strike-out across the whole text, from the face's own metrics. (QGlyphRun's
// decorations land in the wrong place under a translated painter.)
void DrawDecoration(QPainter& painter, QPointF origin, double width, TextMetrics::Face& face, double pixelSize,
                    TextMetrics::Decoration d)
{
    if ((!d.underline && !d.strikeOut) || width <= 0 || !face.design.isValid())
        return;
    double em = face.unitsPerEm;
    // Thickness is at least 0.04 em: at pixel size 20, a face thickness of 0.05 em draws 1 pixel,
    // and anything thinner draws 0.8 pixels.
    double thickness = std::max(face.design.lineThickness() / em, 0.04) * pixelSize;
    QColor color = painter.pen().color();
    if (d.underline) {
        // The underline sits at least 0.08 em below the baseline, and each bar is centred on its
        // y.
        double y = std::max(face.design.underlinePosition() / em, 0.08) * pixelSize;
        painter.fillRect(QRectF(origin.x(), origin.y() + y - thickness / 2, width, thickness), color);
    }
    if (d.strikeOut) {
        // Strike-out goes half the x-height above the baseline, since negative y is upward.
        double y = -face.design.xHeight() / em / 2 * pixelSize;
        painter.fillRect(QRectF(origin.x(), origin.y() + y - thickness / 2, width, thickness), color);
    }
}

}  // namespace

void TextMetrics::Draw(QPainter& painter, QPointF origin, const QString& text, const std::vector<double>& given,
                       Decoration decoration) const
{
    if (text.isEmpty() || m_pixelSize <= 0)
        return;
    // Advances the caller supplies win, and only the missing tail is measured.
    std::vector<double> advances = given;
    if (advances.size() < size_t(text.size())) {
        std::vector<double> measured = Advances(text);
        for (size_t i = advances.size(); i < measured.size(); ++i)
            advances.push_back(measured[i]);
    }
    double total = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        total += advances[size_t(i)];

    Run run;
    double pen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        // A surrogate pair uses both units' advances; with the output of Advances, that is the
        // character's advance plus 0.
        double advance = advances[size_t(i)] + (pair ? advances[size_t(i + 1)] : 0.0);
        Face* face = m_face.get();
        Face::Glyph g = face->Lookup(c);
        if (g.index == 0 && c >= 0x20) {
            Face::Glyph f = m_fallback->Lookup(c);
            if (f.index != 0) {
                g = f;
                face = m_fallback.get();
            }
        }
        // A change of face ends the current run, so consecutive characters of one face share one
        // glyph run and one raw font.
        if (run.face != face) {
            DrawRun(painter, origin, run, m_pixelSize, decoration);
            run = Run{face, {}, {}, {}};
        }
        // Right to left mirrors each slot within the total width: with advances 5 and 7 (total
        // 12), the first character lands at x 7 and the second at x 0.
        double x = decoration.rightToLeft ? total - pen - advance : pen;
        // Control characters still move the pen but add no glyph.
        if (c >= 0x20) {
            run.glyphs.append(g.index);
            run.positions.append(QPointF(x, 0));
            run.characters.append(c);
        }
        pen += advance;
        if (pair)
            ++i;
    }
    DrawRun(painter, origin, run, m_pixelSize, decoration);
    // The decoration spans the summed advances and uses the primary face's metrics, even where the
    // fallback drew.
    DrawDecoration(painter, origin, total, *m_face, m_pixelSize, decoration);
}

void TextMetrics::DrawGlyphs(QPainter& painter, QPointF origin, const QVector<quint32>& glyphs,
                             const std::vector<double>& advances, Decoration decoration) const
{
    if (glyphs.isEmpty() || m_pixelSize <= 0)
        return;
    std::vector<double> a(size_t(glyphs.size()), 0.0);
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        a[size_t(i)] = size_t(i) < advances.size() ? advances[size_t(i)] : m_face->AdvanceOf(glyphs[i]) * m_pixelSize;
    double total = 0;
    for (double v : a)
        total += v;
    // All glyphs are indexes of the primary face, so there is one run and no fallback.
    Run run{m_face.get(), {}, {}, {}};
    double pen = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        double x = decoration.rightToLeft ? total - pen - a[size_t(i)] : pen;
        run.glyphs.append(glyphs[i]);
        run.positions.append(QPointF(x, 0));
        pen += a[size_t(i)];
    }
    DrawRun(painter, origin, run, m_pixelSize, decoration);
    DrawDecoration(painter, origin, total, *m_face, m_pixelSize, decoration);
}

}  // namespace vp
