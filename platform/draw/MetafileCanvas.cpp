/*
 * Records drawing calls as EMF records into a growing buffer, then on Finish puts an EMR_HEADER in
 * front and stores the result in the Metafile it was given. Coordinates arrive in pixels and are
 * written in logical units scaled by kUnitsPerPixel. The anisotropic mapping set up in the
 * constructor maps those units back onto the page. A pen, brush or font is recorded only when it
 * differs from the one last recorded, and object handles come from a slot table whose size becomes
 * the header's handle count. Finish must come last, because nothing recorded after it reaches the
 * metafile, and the destructor calls it when no one else has.
 */
#include "platform/draw/MetafileCanvas.h"

#include "platform/draw/Dib_p.h"
#include "platform/draw/EmfFormat_p.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/Picture.h"
#include "platform/draw/TextMetrics.h"
#include "platform/core/LengthUnits.h"
#include "platform/core/Rounding.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace vp {

using namespace emf;

namespace {

// Packs the colour as 0x00BBGGRR with alpha dropped, so pure red (255,0,0) becomes 0x000000FF.
uint32_t ColorRef(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

uint32_t PenStyleCode(PenStyle s)
{
    switch (s) {
    case PenStyle::Dash: return PS_DASH;
    case PenStyle::Dot: return PS_DOT;
    case PenStyle::DashDot: return PS_DASHDOT;
    case PenStyle::DashDotDot: return PS_DASHDOTDOT;
    case PenStyle::Clear: return PS_NULL;
    default: return PS_SOLID;  // inside-frame outlines are already placed inside the corners
    }
}

}  // namespace

// Asks a screen only when a GUI application object exists; without one, or when the screen reports
// no positive resolution, the standard resolution is used.
int MetafileCanvas::ScreenDpi()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            int dpi = int(std::lround(screen->logicalDotsPerInchY()));
            if (dpi > 0)
                return dpi;
        }
    return units::StandardDpi;
}

// A reference resolution of zero or less falls back to the standard one.
MetafileCanvas::MetafileCanvas(Metafile& metafile, int referenceDpi)
    : m_metafile(metafile), m_dpi(referenceDpi > 0 ? referenceDpi : units::StandardDpi)
{
    TextMetrics::InstallSubstitutions();
    // The window spans L(w) logical units over a viewport of w pixels, so each pixel holds
    // kUnitsPerPixel units. Sizes are raised to 1 so that neither extent is zero.
    int w = std::max(1, metafile.Width()), h = std::max(1, metafile.Height());
    Simple(EMR_SETMAPMODE, {int32_t(MM_ANISOTROPIC)});
    Simple(EMR_SETWINDOWEXTEX, {L(w), L(h)});
    Simple(EMR_SETVIEWPORTEXTEX, {w, h});
}

MetafileCanvas::~MetafileCanvas() { Finish(); }

// Scales to logical units and rounds half to even. The clamp keeps the value inside ±2147483647 so
// the cast to int32_t cannot overflow.
int32_t MetafileCanvas::L(double pixels) const
{
    double v = double(RoundHalfEvenFloat(pixels * kUnitsPerPixel));
    return int32_t(std::clamp(v, -2147483647.0, 2147483647.0));
}

// Writes the type and a zero size placeholder, and answers the record's offset for End. Each Begin
// needs exactly one End before the next Begin, because End pads and measures from the buffer's
// end.
qsizetype MetafileCanvas::Begin(uint32_t type)
{
    qsizetype start = m_records.size();
    Writer w(m_records);
    w.U32(type);
    w.U32(0);
    return start;
}

// Padding to 4 keeps every following record aligned, and the patched size includes the padding.
// The count feeds the header's nRecords.
void MetafileCanvas::End(qsizetype start)
{
    Writer w(m_records);
    w.PadTo4();
    w.PatchU32(start + 4, uint32_t(m_records.size() - start));
    ++m_recordCount;
}

// Writes nothing after Finish, so calls that record through here become no-ops once the metafile
// is complete.
void MetafileCanvas::Simple(uint32_t type, std::initializer_list<int32_t> values)
{
    if (m_finished)
        return;
    qsizetype at = Begin(type);
    Writer w(m_records);
    for (int32_t v : values)
        w.I32(v);
    End(at);
}

// Reuses the lowest free slot from index 1 upward, otherwise appends one.
uint32_t MetafileCanvas::NewHandle()
{
    for (size_t i = 1; i < m_handlesInUse.size(); ++i)
        if (!m_handlesInUse[i]) {
            m_handlesInUse[i] = true;
            return uint32_t(i);
        }
    m_handlesInUse.push_back(true);
    return uint32_t(m_handlesInUse.size() - 1);
}

// Index 0 and unknown indices are ignored, so freeing a handle that was never created records
// nothing.
void MetafileCanvas::FreeHandle(uint32_t index)
{
    if (index == 0 || index >= m_handlesInUse.size())
        return;
    Simple(EMR_DELETEOBJECT, {int32_t(index)});
    m_handlesInUse[index] = false;
}

// Selects the current pen for an outline, always explicitly (some viewers draw no outline
// with the DC's default pen).
void MetafileCanvas::SelectPenForOutline()
{
    if (m_pen.style == PenStyle::Clear) {
        SelectNullPen();
        return;
    }
    // When the wanted pen is the one already created, it only needs selecting again if a null pen
    // replaced it.
    if (m_recordedPen && *m_recordedPen == m_pen) {
        if (!m_penSelected) {
            Simple(EMR_SELECTOBJECT, {int32_t(m_penHandle)});
            m_penSelected = true;
        }
        return;
    }
    // The new pen is created and selected before the old one is deleted, so the DC never holds a
    // deleted object. Its width is at least one pixel in logical units, and the LOGPEN's y width
    // is 0.
    uint32_t handle = NewHandle();
    qsizetype at = Begin(EMR_CREATEPEN);
    Writer w(m_records);
    w.U32(handle);
    w.U32(PenStyleCode(m_pen.style));
    w.I32(std::max(1, m_pen.width) * kUnitsPerPixel);
    w.I32(0);
    w.U32(ColorRef(m_pen.color));
    End(at);
    Simple(EMR_SELECTOBJECT, {int32_t(handle)});
    if (m_penHandle)
        FreeHandle(m_penHandle);
    m_penHandle = handle;
    m_recordedPen = m_pen;
    m_penSelected = true;
}

void MetafileCanvas::SelectNullPen()
{
    // Records the stock null pen only when a created pen is selected or no pen was ever recorded.
    // The first call marks a Clear pen as recorded, so repeated outline-less drawing adds no
    // records.
    if (m_penSelected || !m_recordedPen) {
        Simple(EMR_SELECTOBJECT, {int32_t(kStockObject | NULL_PEN)});
        m_penSelected = false;
        if (!m_recordedPen)
            m_recordedPen = Pen{Qt::black, 0, PenStyle::Clear};
    }
}

void MetafileCanvas::SelectBrush()
{
    if (m_recordedBrush && *m_recordedBrush == m_brush)
        return;
    // A Clear brush selects the stock null brush and deletes any brush that was created. Every
    // other style is recorded as a solid brush of its colour.
    if (m_brush.style == BrushStyle::Clear) {
        Simple(EMR_SELECTOBJECT, {int32_t(kStockObject | NULL_BRUSH)});
        if (m_brushHandle)
            FreeHandle(m_brushHandle);
        m_brushHandle = 0;
    } else {
        uint32_t handle = NewHandle();
        qsizetype at = Begin(EMR_CREATEBRUSHINDIRECT);
        Writer w(m_records);
        w.U32(handle);
        w.U32(BS_SOLID);
        w.U32(ColorRef(m_brush.color));
        w.U32(0);
        End(at);
        Simple(EMR_SELECTOBJECT, {int32_t(handle)});
        if (m_brushHandle)
            FreeHandle(m_brushHandle);
        m_brushHandle = handle;
    }
    m_recordedBrush = m_brush;
}

void MetafileCanvas::SelectFont()
{
    FontSpec key = m_font;
    key.color = Qt::black;  // the colour is text state, not part of the font object
    if (m_recordedFont && *m_recordedFont == key)
        return;
    uint32_t handle = NewHandle();
    qsizetype at = Begin(EMR_EXTCREATEFONTINDIRECTW);
    Writer w(m_records);
    w.U32(handle);
    // LOGFONTW: a negative height is the em height, here in logical units.
    w.I32(-std::max(1, L(FontPixelSize(m_font.size, m_dpi))));
    w.I32(0);  // width: the face's own
    w.I32(0);  // escapement
    w.I32(0);  // orientation
    w.I32(m_font.style.testFlag(FontStyle::Bold) ? 700 : 400);
    w.U8(m_font.style.testFlag(FontStyle::Italic) ? 1 : 0);
    w.U8(m_font.style.testFlag(FontStyle::Underline) ? 1 : 0);
    w.U8(m_font.style.testFlag(FontStyle::StrikeOut) ? 1 : 0);
    w.U8(uint8_t(std::clamp(m_font.charset, 0, 255)));
    w.U8(7);  // OUT_TT_ONLY_PRECIS: outline faces scale with the page
    w.U8(0);  // CLIP_DEFAULT_PRECIS
    w.U8(4);  // ANTIALIASED_QUALITY
    w.U8(0);  // DEFAULT_PITCH | FF_DONTCARE
    // The face name is cut to 31 UTF-16 units and zero-filled to 32, for example "Arial" writes 10
    // bytes plus 54 zero bytes.
    QString face = m_font.name.left(31);
    for (QChar c : face)
        w.U16(c.unicode());
    w.Zeros((32 - face.size()) * 2);
    End(at);
    Simple(EMR_SELECTOBJECT, {int32_t(handle)});
    if (m_fontHandle)
        FreeHandle(m_fontHandle);
    m_fontHandle = handle;
    m_recordedFont = key;
}

void MetafileCanvas::SetTextState()
{
    if (m_textColor != m_font.color) {
        Simple(EMR_SETTEXTCOLOR, {int32_t(ColorRef(m_font.color))});
        m_textColor = m_font.color;
    }
    // A Clear brush makes text transparent even when the transparent flag is off. The background
    // colour is recorded only for opaque text.
    bool transparent = m_transparent || m_brush.style == BrushStyle::Clear;
    if (m_transparentRecorded != transparent) {
        Simple(EMR_SETBKMODE, {int32_t(transparent ? BKMODE_TRANSPARENT : BKMODE_OPAQUE)});
        m_transparentRecorded = transparent;
    }
    if (!transparent && m_bkColor != m_brush.color) {
        Simple(EMR_SETBKCOLOR, {int32_t(ColorRef(m_brush.color))});
        m_bkColor = m_brush.color;
    }
    // Only the horizontal alignment bits and the reading order are recorded, and a record is
    // written only when they change.
    unsigned align = m_textAlign & (TA_CENTER | TA_RTLREADING);
    if (m_alignRecorded != align) {
        Simple(EMR_SETTEXTALIGN, {int32_t(align)});
        m_alignRecorded = align;
    }
}

void MetafileCanvas::AddBounds(const QRect& r)
{
    // Empty rectangles are skipped so that they cannot stretch m_bounds. Those bounds are in
    // pixels and are later cut to the page for the header.
    if (!r.isEmpty())
        m_bounds = m_bounds.united(r);
}

void MetafileCanvas::LineTo(int x, int y)
{
    if (m_finished)
        return;
    if (m_pen.style != PenStyle::Clear) {
        SelectPenForOutline();
        // Shifting both ends by half the pen width puts the line's centre in the middle of its
        // pixels, for example 1.5 pixels for a 3-pixel pen.
        double o = std::max(1, m_pen.width) / 2.0;
        Simple(EMR_MOVETOEX, {L(m_penPos.x() + o), L(m_penPos.y() + o)});
        Simple(EMR_LINETO, {L(x + o), L(y + o)});
        int w = std::max(1, m_pen.width);
        // The bounds grow by the full pen width on every side to cover the stroke.
        AddBounds(QRect(QPoint(std::min(m_penPos.x(), x) - w, std::min(m_penPos.y(), y) - w),
                        QPoint(std::max(m_penPos.x(), x) + w, std::max(m_penPos.y(), y) + w)));
    }
    // The pen position moves even when a Clear pen draws nothing.
    m_penPos = QPoint(x, y);
}

void MetafileCanvas::Box(uint32_t type, int left, int top, int right, int bottom)
{
    if (m_finished)
        return;
    SelectPenForOutline();
    SelectBrush();
    // Insets the corners by half the pen width so the outline stays inside the given rectangle,
    // for example a 2-pixel pen turns 10..20 into 11..19. A Clear pen needs no inset.
    double o = m_pen.style == PenStyle::Clear ? 0.0 : std::max(1, m_pen.width) / 2.0;
    qsizetype at = Begin(type);
    Writer w(m_records);
    w.I32(L(left + o));
    w.I32(L(top + o));
    w.I32(L(right - o));
    w.I32(L(bottom - o));
    End(at);
    // Bounds are normalised because the corners may arrive in any order.
    AddBounds(QRect(QPoint(std::min(left, right), std::min(top, bottom)), QPoint(std::max(left, right), std::max(top, bottom))));
}

void MetafileCanvas::Rectangle(int left, int top, int right, int bottom) { Box(EMR_RECTANGLE, left, top, right, bottom); }

void MetafileCanvas::Ellipse(int left, int top, int right, int bottom) { Box(EMR_ELLIPSE, left, top, right, bottom); }

void MetafileCanvas::FillRect(const QRect& rect)
{
    if (m_finished || m_brush.style == BrushStyle::Clear || rect.isEmpty())
        return;
    // The null pen leaves only the brush, so exactly the rectangle is filled.
    SelectNullPen();
    SelectBrush();
    qsizetype at = Begin(EMR_RECTANGLE);
    Writer w(m_records);
    w.I32(L(rect.left()));
    w.I32(L(rect.top()));
    // QRect::right() is inclusive, so left plus width gives the exclusive edge, for example
    // QRect(0,0,10,10) is recorded with right edge 10.
    w.I32(L(rect.left() + rect.width()));
    w.I32(L(rect.top() + rect.height()));
    End(at);
    AddBounds(rect);
}

int MetafileCanvas::TextWidth(const QString& text) { return WholePixels(TextMetrics(m_font, m_dpi).Width(text)); }

int MetafileCanvas::TextHeight(const QString&) { return WholePixels(TextMetrics(m_font, m_dpi).Height()); }

void MetafileCanvas::ExtTextOut(int x, int y, const QString& text, const QRect* clip)
{
    if (m_finished || text.isEmpty())
        return;
    SelectFont();
    SetTextState();
    TextMetrics tm(m_font, m_dpi);
    std::vector<double> advances = tm.Advances(text);
    // Advances in logical units, rounded on the running total so that no error accumulates.
    std::vector<int32_t> dx(advances.size());
    double pen = 0;
    int32_t placed = 0;
    for (size_t i = 0; i < advances.size(); ++i) {
        pen += advances[i];
        // If the running totals convert to 3, 7 and 10 units, dx becomes 3, 4 and 3.
        int32_t next = L(pen);
        dx[i] = next - placed;
        placed = next;
    }
    double total = pen;
    double left = x;
    // The shifted left only places the bounds; the record keeps x as its reference point and
    // leaves the alignment to the viewer through SetTextAlign.
    if ((m_textAlign & TA_CENTER) == TA_CENTER)
        left = x - total / 2;
    else if (m_textAlign & TA_RIGHT)
        left = x - total;
    QRectF cell(left, y, total, tm.Height());

    qsizetype at = Begin(EMR_EXTTEXTOUTW);
    Writer w(m_records);
    // These bounds stay in pixels, not logical units, and are cut to the clip rectangle when there
    // is one.
    QRect bounds = cell.toAlignedRect();
    if (clip)
        bounds = bounds.intersected(*clip);
    w.I32(bounds.left());
    w.I32(bounds.top());
    w.I32(bounds.right());
    w.I32(bounds.bottom());
    w.U32(GM_COMPATIBLE);
    w.F32(0);
    w.F32(0);
    // EMRTEXT
    w.I32(L(x));
    w.I32(L(y));
    w.U32(uint32_t(text.size()));
    // 76 is the fixed part of the record: the 8-byte record header, 16 bytes of bounds, 4 for the
    // graphics mode, 8 for the scales, 8 for the reference point, and 4 each for the count, string
    // offset and options. It is followed by the 16-byte rectangle and the 4-byte dx offset.
    const uint32_t offString = 76;
    // The UTF-16 length is rounded up to 4 bytes, so 3 characters take 8. PadTo4 below matches
    // this because every record starts aligned.
    uint32_t stringBytes = uint32_t((text.size() * 2 + 3) / 4 * 4);
    w.U32(offString);
    w.U32(clip ? uint32_t(ETO_CLIPPED) : 0u);
    if (clip) {
        w.I32(L(clip->left()));
        w.I32(L(clip->top()));
        w.I32(L(clip->left() + clip->width()));
        w.I32(L(clip->top() + clip->height()));
    } else {
        // No rectangle, as the platform records it (a viewer may otherwise fill it).
        w.I32(0);
        w.I32(0);
        w.I32(-1);
        w.I32(-1);
    }
    w.U32(offString + stringBytes);
    for (QChar c : text)
        w.U16(c.unicode());
    w.PadTo4();
    for (int32_t d : dx)
        w.I32(d);
    End(at);
    AddBounds(bounds);
}

void MetafileCanvas::TextRect(const QRect& rect, int x, int y, const QString& text) { ExtTextOut(x, y, text, &rect); }

void MetafileCanvas::IntersectClipRect(const QRect& rect)
{
    Simple(EMR_INTERSECTCLIPRECT,
           {L(rect.left()), L(rect.top()), L(rect.left() + rect.width()), L(rect.top() + rect.height())});
    m_clipped = true;
}

void MetafileCanvas::RemoveClip()
{
    // Every text printable removes the clip after each print, clipped or not. Recording that
    // each time grew a page by a record per field, and an export, which keeps its one recorded
    // page open for the whole run, by a record per field of the whole report.
    if (!m_clipped)
        return;
    // EXTSELECTCLIPRGN with RGN_COPY and no region resets the clip to the whole surface.
    Simple(EMR_EXTSELECTCLIPRGN, {0, int32_t(RGN_COPY)});
    m_clipped = false;
}

void MetafileCanvas::StretchImage(const QRect& rect, const QImage& image)
{
    if (image.isNull() || rect.isEmpty())
        return;
    dib::Encoded d = dib::Encode(image);
    qsizetype at = Begin(EMR_STRETCHDIBITS);
    Writer w(m_records);
    // The bounds use the rectangle's inclusive pixel corners; the destination and size that follow
    // are in logical units.
    w.I32(rect.left());
    w.I32(rect.top());
    w.I32(rect.right());
    w.I32(rect.bottom());
    w.I32(L(rect.left()));
    w.I32(L(rect.top()));
    w.I32(0);
    w.I32(0);
    w.I32(image.width());
    w.I32(image.height());
    // 80 is the fixed part of EMR_STRETCHDIBITS, so the bitmap info follows right away and the
    // pixel bits follow the info.
    w.U32(80);
    w.U32(uint32_t(d.info.size()));
    w.U32(80 + uint32_t(d.info.size()));
    w.U32(uint32_t(d.bits.size()));
    w.U32(DIB_RGB_COLORS);
    w.U32(SRCCOPY);
    w.I32(L(rect.width()));
    w.I32(L(rect.height()));
    w.Bytes(d.info.constData(), d.info.size());
    w.Bytes(d.bits.constData(), d.bits.size());
    End(at);
    AddBounds(rect);
}

void MetafileCanvas::StretchDraw(const QRect& rect, const Picture& picture)
{
    if (m_finished || picture.IsEmpty() || rect.isEmpty())
        return;
    if (const Metafile* m = picture.GetMetafile()) {
        // A metafile inside a page goes in as a bitmap at twice the page's resolution: its
        // records would need their own object table and coordinate set-up.
        QSize size(std::min(rect.width() * 2, 4000), std::min(rect.height() * 2, 4000));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            m->Play(p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        StretchImage(rect, image);
        return;
    }
    StretchImage(rect, picture.Image());
}

// Describes the page itself as the device: its size in pixels, no printer margins, and -1 colours.
// Capabilities not listed answer 0.
int MetafileCanvas::DeviceCaps(DeviceCap cap) const
{
    switch (cap) {
    case DeviceCap::LogPixelsX:
    case DeviceCap::LogPixelsY: return m_dpi;
    case DeviceCap::PhysicalWidth:
    case DeviceCap::HorzRes: return m_metafile.Width();
    case DeviceCap::PhysicalHeight:
    case DeviceCap::VertRes: return m_metafile.Height();
    case DeviceCap::PhysicalOffsetX:
    case DeviceCap::PhysicalOffsetY: return 0;
    case DeviceCap::NumColors: return -1;
    }
    return 0;
}

void MetafileCanvas::Finish()
{
    if (m_finished)
        return;
    // Leave the DC as found: stock objects selected, our objects deleted.
    if (m_penHandle || m_brushHandle || m_fontHandle) {
        // The stock objects are selected before the created ones are deleted, so no deleted object
        // stays selected.
        Simple(EMR_SELECTOBJECT, {int32_t(kStockObject | BLACK_PEN)});
        Simple(EMR_SELECTOBJECT, {int32_t(kStockObject | WHITE_BRUSH)});
        Simple(EMR_SELECTOBJECT, {int32_t(kStockObject | SYSTEM_FONT)});
        for (uint32_t* h : {&m_penHandle, &m_brushHandle, &m_fontHandle})
            if (*h) {
                FreeHandle(*h);
                *h = 0;
            }
    }
    qsizetype eof = Begin(EMR_EOF);
    {
        Writer w(m_records);
        // These make EMR_EOF 20 bytes with no palette, and nSizeLast repeats that size.
        w.U32(0);   // nPalEntries
        w.U32(16);  // offPalEntries
        w.U32(20);  // nSizeLast
    }
    End(eof);
    // Set after EOF is written, so later Simple calls add nothing.
    m_finished = true;

    int width = std::max(0, m_metafile.Width()), height = std::max(0, m_metafile.Height());
    QByteArray out;
    out.reserve(kHeaderSize + m_records.size());
    Writer w(out);
    w.U32(EMR_HEADER);
    w.U32(kHeaderSize);
    // Drawing may reach outside the page, for example a line bounded at x = -3..50 is cut to
    // 0..50.
    QRect b = m_bounds.intersected(QRect(0, 0, width, height));
    if (b.isEmpty()) {
        w.I32(0);  // nothing drawn: an empty rectangle, as the platform writes it
        w.I32(0);
        w.I32(-1);
        w.I32(-1);
    } else {
        w.I32(b.left());
        w.I32(b.top());
        w.I32(b.right());
        w.I32(b.bottom());
    }
    // The frame covers the whole page, in 0.01 mm.
    w.I32(0);
    w.I32(0);
    // The frame is the page width in hundredths of a millimetre, not width minus 1. At 96 per inch
    // a 794-pixel page gives 21009, which LoadFromBytes turns back into 794 pixels.
    w.I32(int32_t(std::lround(units::PixelsToHundredthsMM<double>(width, m_dpi))));
    w.I32(int32_t(std::lround(units::PixelsToHundredthsMM<double>(height, m_dpi))));
    w.U32(kSignature);
    w.U32(kVersion);
    w.U32(uint32_t(kHeaderSize + m_records.size()));  // nBytes
    w.U32(m_recordCount + 1);                          // nRecords, the header included
    // The slot table's size is the handle count, capped at 0xFFFF to fit the field.
    w.U16(uint16_t(std::min<size_t>(m_handlesInUse.size(), 0xFFFF)));
    w.U16(0);
    w.U32(0);  // nDescription
    w.U32(0);  // offDescription
    w.U32(0);  // nPalEntries
    // The reference device is the page at the reference resolution.
    w.I32(std::max(1, width));
    w.I32(std::max(1, height));
    w.I32(std::max(1, int(std::lround(units::PixelsToMM<double>(width, m_dpi)))));
    w.I32(std::max(1, int(std::lround(units::PixelsToMM<double>(height, m_dpi)))));
    w.U32(0);  // cbPixelFormat
    w.U32(0);  // offPixelFormat
    w.U32(0);  // bOpenGL
    w.I32(std::max(1, int(std::lround(units::PixelsToMicrometres<double>(width, m_dpi)))));
    w.I32(std::max(1, int(std::lround(units::PixelsToMicrometres<double>(height, m_dpi)))));
    out += m_records;
    // The record buffer is emptied once its contents are copied into the page's bytes.
    m_records.clear();
    m_metafile.m_bytes = out;
}

}  // namespace vp
