#pragma once

#include "platform/core/LengthUnits.h"

#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QPainter;

namespace vp {

struct FontSpec;

// Text measured from the fonts' design units at a fractional pixel size, so that a width is
// the same on the screen, in a recorded page, in a PDF and on paper: no hinting, no rounding
// of the font size to whole pixels, no kerning (characters are placed one by one at the
// advances layout measured, as the recorded pages carry them). Names such as "Arial" resolve
// to metric-compatible faces (Liberation) through fontconfig and explicit substitutions;
// characters missing from the face come from a fallback face.
class TextMetrics {
public:
    // `weight` on the 100..900 scale, `pixelSize` the em height in pixels (any unit works as
    // long as it is used consistently: the player uses logical metafile units).
    TextMetrics(const QString& family, int weight, bool italic, double pixelSize);
    // The font of `spec` at `pixelsPerInch`.
    TextMetrics(const FontSpec& spec, double pixelsPerInch);
    ~TextMetrics();
    TextMetrics(const TextMetrics&);
    TextMetrics& operator=(const TextMetrics&);

    double PixelSize() const { return m_pixelSize; }
    double Ascent() const;
    double Descent() const;
    // Ascent plus descent: the cell height of a line, as the platform's text extent gives it.
    double Height() const { return Ascent() + Descent(); }
    // The advance of every UTF-16 code unit of `text`; the second unit of a surrogate pair
    // advances 0.
    std::vector<double> Advances(const QString& text) const;
    double Width(const QString& text) const;
    // The family the name resolved to.
    QString ResolvedFamily() const;

    struct Decoration {
        bool underline = false;
        bool strikeOut = false;
        bool rightToLeft = false;  // characters placed from the right end leftwards
        bool outlines = false;     // glyphs filled as paths, for transforms bitmaps cannot take
    };
    // Draws `text` with the baseline of its left end at `origin`, code unit i advancing by
    // `advances[i]` (missing entries are measured). Stays text on vector devices (PDF).
    void Draw(QPainter& painter, QPointF origin, const QString& text, const std::vector<double>& advances,
              Decoration decoration) const;
    // The same for glyph indexes of the primary face.
    void DrawGlyphs(QPainter& painter, QPointF origin, const QVector<quint32>& glyphs,
                    const std::vector<double>& advances, Decoration decoration) const;

    // Registers the metric-compatible substitutes once per process; called by every canvas.
    static void InstallSubstitutions();

    struct Face;  // a resolved face and its measured glyphs, shared per thread

private:
    std::shared_ptr<Face> m_face;
    std::shared_ptr<Face> m_fallback;
    double m_pixelSize;
};

// A measured extent as canvases report it: rounded up, so that text drawn at its measured
// advances never overflows a box sized from it (a thousandth of a pixel is forgiven).
inline int WholePixels(double extent)
{
    if (!(extent > 0))
        return 0;
    double c = extent - 1e-3;
    long long n = (long long)c;
    if (double(n) < c)
        ++n;
    return n > 2147483647LL ? 2147483647 : int(n);
}

// The em height in pixels of a font of `points` at `pixelsPerInch`.
inline double FontPixelSize(double points, double pixelsPerInch)
{
    return units::PointsToPixels(points < 0 ? -points : points, pixelsPerInch);
}

}  // namespace vp
