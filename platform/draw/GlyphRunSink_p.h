#pragma once

#include <QPointF>
#include <QVector>

class QRawFont;

namespace vp {

// A glyph run as the text layout placed it: what a paint engine that writes text as text
// needs beyond what QPainter hands it (the face's own tables, and the characters behind the
// glyphs). Positions are relative to `origin`, in the painter's coordinates.
struct GlyphRunInfo {
    const QRawFont* design = nullptr;  // the face at its design size
    double pixelSize = 0;
    QPointF origin;
    const QVector<quint32>* glyphs = nullptr;
    const QVector<QPointF>* positions = nullptr;
    const QVector<char32_t>* characters = nullptr;  // one per glyph, or null when not known
};

// Implemented by paint engines that take glyph runs whole. The text layout announces a run,
// draws it through the painter (which brings the engine's state up to date and calls
// drawTextItem), then withdraws it.
class GlyphRunSink {
public:
    virtual void ExpectGlyphRun(const GlyphRunInfo* run) = 0;

protected:
    ~GlyphRunSink() = default;
};

}  // namespace vp
