#pragma once

#include "platform/draw/Canvas.h"

#include <QByteArray>

#include <optional>

namespace vp {

class Metafile;

// Records a page into a Metafile as EMF records. Coordinates are the page's device pixels at
// the reference resolution (the screen's, 96 pixels per inch where there is no screen); the
// records use a logical unit of 1/16 pixel (MM_ANISOTROPIC), so font heights and character
// advances keep sub-pixel precision while callers work in whole pixels. Destroying the canvas
// or calling Finish completes the metafile.
class MetafileCanvas : public Canvas {
public:
    static constexpr int kUnitsPerPixel = 16;

    explicit MetafileCanvas(Metafile& metafile, int referenceDpi = ScreenDpi());
    ~MetafileCanvas() override;
    MetafileCanvas(const MetafileCanvas&) = delete;
    MetafileCanvas& operator=(const MetafileCanvas&) = delete;

    // Writes the header and EMR_EOF into the metafile; later drawing is ignored.
    void Finish();

    // The screen's logical resolution, or 96 when there is no screen.
    static int ScreenDpi();

    void LineTo(int x, int y) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void FillRect(const QRect& rect) override;
    int TextWidth(const QString& text) override;
    int TextHeight(const QString& text) override;
    void ExtTextOut(int x, int y, const QString& text, const QRect* clip = nullptr) override;
    void TextRect(const QRect& rect, int x, int y, const QString& text) override;
    void IntersectClipRect(const QRect& rect) override;
    void RemoveClip() override;
    void StretchDraw(const QRect& rect, const Picture& picture) override;
    int DeviceCaps(DeviceCap cap) const override;

private:
    qsizetype Begin(uint32_t type);
    void End(qsizetype start);
    void Simple(uint32_t type, std::initializer_list<int32_t> values);
    uint32_t NewHandle();
    void FreeHandle(uint32_t index);
    void SelectPenForOutline();
    void SelectNullPen();
    void SelectBrush();
    void SelectFont();
    void SetTextState();
    void AddBounds(const QRect& deviceRect);
    void Box(uint32_t type, int left, int top, int right, int bottom);
    void StretchImage(const QRect& rect, const QImage& image);
    int32_t L(double pixels) const;

    Metafile& m_metafile;
    int m_dpi;
    bool m_finished = false;
    // A clip rectangle is recorded and not removed since.
    bool m_clipped = false;
    QByteArray m_records;
    uint32_t m_recordCount = 0;
    std::vector<bool> m_handlesInUse{true};  // index 0 belongs to the metafile itself
    QRect m_bounds;

    // What the recording has selected so far.
    std::optional<Pen> m_recordedPen;  // the pen object currently created
    uint32_t m_penHandle = 0;
    bool m_penSelected = false;  // false while a stock pen is selected instead
    std::optional<Brush> m_recordedBrush;
    uint32_t m_brushHandle = 0;
    std::optional<FontSpec> m_recordedFont;
    uint32_t m_fontHandle = 0;
    std::optional<QColor> m_textColor;
    std::optional<QColor> m_bkColor;
    std::optional<bool> m_transparentRecorded;
    std::optional<unsigned> m_alignRecorded;
};

}  // namespace vp
