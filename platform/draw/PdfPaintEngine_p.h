#pragma once

#include "platform/draw/GlyphRunSink_p.h"
#include "platform/draw/PdfDocument_p.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QBrush>
#include <QRawFont>
#include <QTransform>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vp::pdf {

class EmbeddedFont;
class SharedDocument;
struct PagePacket;

// A paint engine that writes each page's drawing straight into PDF content: paths, text in
// embedded font subsets (from the glyph runs the text layout announces), and images written
// once however often they are drawn. Geometry is taken to device pixels (96 per inch) here;
// the page's first operator scales pixels to points. One engine draws on one thread; several
// may draw the pages of one document at once.
class PdfPaintEngine final : public QPaintEngine, public GlyphRunSink {
public:
    explicit PdfPaintEngine(SharedDocument& document);
    ~PdfPaintEngine() override;

    void BeginPage(int width, int height);
    // The page as drawn, its content compressed, for the document to write in page order.
    PagePacket EndPage();
    // Hands the glyphs this engine used to the document's fonts and lets go of every face; on
    // the thread that drew, before it ends.
    void ReleaseFonts();

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override;
    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& at, const QTextItem& item) override;

    void ExpectGlyphRun(const GlyphRunInfo* run) override { m_pending = run; }

private:
    struct LocalFont {
        EmbeddedFont* font = nullptr;  // null: not usable, drawn as outlines
        std::vector<char32_t> used;    // as EmbeddedFont::Merge takes them
    };

    void SyncClip();
    void ResetEmitted();
    void SetFillColor(const QColor& color);
    void SetStroke();
    void AppendPoint(QPointF p);
    void AppendPath(const QPainterPath& devicePath, bool closeSubpaths);
    // Fills and strokes a path given in the painter's coordinates with the state's brush and pen.
    void Paint(const QPainterPath& path, bool fill, bool stroke);
    void FillPattern(const QPainterPath& devicePath, const QBrush& brush);
    bool DrawGlyphs(const GlyphRunInfo& run);
    LocalFont* FontFor(const QRawFont& design, int& index);
    // The page's name (/I<n>) for a picture, prepared for writing unless a page holds it already.
    int PictureName(const QImage& image);

    SharedDocument& m_document;
    std::string m_content;
    int m_height = 0;
    int m_width = 0;

    QTransform m_matrix;
    QPen m_pen;
    QBrush m_brush;
    bool m_smoothImages = true;
    std::vector<std::pair<QPainterPath, bool>> m_clips;  // device pixels; true: even-odd
    bool m_clipEnabled = false;
    bool m_clipChanged = false;
    bool m_clipOpen = false;  // a q ... Q group holding the clip is open
    std::vector<std::pair<QPainterPath, bool>> m_emittedClips;

    // Graphics state as written, so that only changes are written.
    std::optional<QRgb> m_fillColor;
    std::optional<QRgb> m_strokeColor;
    double m_lineWidth = -1;
    int m_cap = -1;
    int m_join = -1;
    double m_miter = -1;
    std::string m_dash = "[] 0";
    int m_textFont = -1;

    const GlyphRunInfo* m_pending = nullptr;
    std::vector<LocalFont> m_fonts;  // by the document's font index
    std::map<std::pair<QString, QString>, int> m_fontIndex;  // family and style, as seen here
    QRawFont m_lastFont;
    int m_lastFontIndex = -1;
    std::vector<EmbeddedFont*> m_pageFonts;  // by their names on the page, /F<n>
    std::vector<PagePacket::Picture> m_pagePictures;  // by their names, /I<n>
};

// The paint device a painter opens on to draw one page into the engine.
class PdfPageDevice final : public QPaintDevice {
public:
    explicit PdfPageDevice(PdfPaintEngine& engine) : m_engine(engine) {}
    void SetSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    PdfPaintEngine& m_engine;
    int m_width = 1;
    int m_height = 1;
};

}  // namespace vp::pdf
