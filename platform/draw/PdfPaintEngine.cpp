/*
 * Turns QPainter calls into PDF content-stream operators one page at a time. BeginPage resets the
 * page and writes the pixel-to-point matrix. Each drawing call appends operators to m_content and
 * remembers the graphics state it last wrote (colours, line style, clip), so repeated settings are
 * not written again. EndPage deflates the stream and hands it over as a PagePacket, along with the
 * fonts and pictures the page uses. Glyph runs left in m_pending become real text in fonts from
 * the shared document, and the glyphs used are counted in m_fonts across pages until ReleaseFonts
 * merges them back. PdfPageDevice reports the page's size at kDpi so that QPainter can draw on it.
 */
#include "platform/draw/PdfPaintEngine_p.h"

#include "platform/core/LengthUnits.h"
#include "platform/draw/PdfDocument_p.h"
#include "platform/draw/PdfFont_p.h"
#include "platform/draw/PdfObjects_p.h"

#include <QHashFunctions>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace vp::pdf {

namespace {

// The pixels per inch used both for the page matrix in BeginPage and for every resolution
// PdfPageDevice reports, so the two always agree.
constexpr double kDpi = units::StandardDpi;

// PDF line cap codes: round gives 1, square gives 2, and any other style (flat) falls back to 0.
int CapOf(Qt::PenCapStyle cap) { return cap == Qt::RoundCap ? 1 : cap == Qt::SquareCap ? 2 : 0; }
// PDF line join codes: round gives 1, bevel gives 2, and every other style, SvgMiterJoin included,
// gives 0 (miter).
int JoinOf(Qt::PenJoinStyle join) { return join == Qt::RoundJoin ? 1 : join == Qt::BevelJoin ? 2 : 0; }

// Only RGB is ever written, so alpha matters here only as a skip: fully transparent or invalid
// colours draw nothing.
bool Visible(const QColor& c) { return c.isValid() && c.alpha() != 0; }

// Labels switch between their background and their text colour all the time.
void AppendColor(std::string& out, QRgb rgb)
{
    // Built once, for all threads, from AppendNumber applied to i/255, so a colour costs three
    // table lookups; a component of 255 becomes the text for 1.
    static const std::vector<std::string> levels = [] {
        std::vector<std::string> v(256);
        for (int i = 0; i < 256; ++i)
            AppendNumber(v[size_t(i)], i / 255.0);
        return v;
    }();
    out += levels[size_t(qRed(rgb))];
    out += levels[size_t(qGreen(rgb))];
    out += levels[size_t(qBlue(rgb))];
}

// The geometric mean of the two axis scales: scale(2, 8) has determinant 16, giving 4. It turns
// non-cosmetic pen widths into device widths.
double ScaleOf(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

}  // namespace

// AllFeatures tells QPainter that this engine handles every primitive itself.
PdfPaintEngine::PdfPaintEngine(SharedDocument& document) : QPaintEngine(AllFeatures), m_document(document) {}

PdfPaintEngine::~PdfPaintEngine() = default;

// Must precede any drawing on each page. It resets everything per page except m_fonts and
// m_fontIndex, which last across this thread's pages until ReleaseFonts.
void PdfPaintEngine::BeginPage(int width, int height)
{
    m_width = width;
    m_height = height;
    m_content.clear();
    m_matrix = QTransform();
    m_pen = QPen();
    m_brush = QBrush();
    m_clips.clear();
    m_emittedClips.clear();
    m_clipEnabled = false;
    m_clipChanged = false;
    m_clipOpen = false;
    m_pageFonts.clear();
    m_pagePictures.clear();
    // A new content stream starts in the PDF default state, so nothing recorded as emitted on the
    // last page may be trusted.
    ResetEmitted();
    // Device pixels, y downwards, to points from the bottom left.
    const double scale = units::PixelsToPoints(1.0, kDpi);
    // The matrix [s 0 0 -s 0 h·s] sends device (x, y) to (s·x, s·(h − y)): pixel row 0 lands at
    // the top of the page and row h at the bottom.
    AppendNumber(m_content, scale);
    m_content += "0 0 ";
    AppendNumber(m_content, -scale);
    m_content += "0 ";
    AppendNumber(m_content, height * scale);
    m_content += "cm\n";
}

PagePacket PdfPaintEngine::EndPage()
{
    // Closes the q that SyncClip opened for a clip, so that every q in the stream has its Q.
    if (m_clipOpen)
        m_content += "Q\n";
    m_clipOpen = false;
    PagePacket page;
    page.width = m_width;
    page.height = m_height;
    page.content = Deflate(m_content);
    page.fonts = std::move(m_pageFonts);
    page.pictures = std::move(m_pagePictures);
    // Leaves the moved-from vectors in a known empty state for the next page.
    m_pageFonts.clear();
    m_pagePictures.clear();
    return page;
}

void PdfPaintEngine::ReleaseFonts()
{
    // m_fonts is indexed by the document's shared font number, so each slot's index is the number
    // passed to MergeUse. Slots for faces that cannot be embedded have no font and are skipped.
    for (size_t index = 0; index < m_fonts.size(); ++index)
        if (m_fonts[index].font)
            m_document.MergeUse(int(index), m_fonts[index].used);
    m_fonts.clear();
    m_fontIndex.clear();
    m_lastFont = QRawFont();
    m_lastFontIndex = -1;
}

void PdfPaintEngine::ResetEmitted()
{
    // These are the values a fresh PDF graphics state starts with. An unset colour and text font
    // -1 make the next colour and Tf always be written.
    m_textFont = -1;
    m_fillColor.reset();
    m_strokeColor.reset();
    m_lineWidth = 1;
    m_cap = 0;
    m_join = 0;
    m_miter = 10;
    m_dash = "[] 0";
}

void PdfPaintEngine::updateState(const QPaintEngineState& state)
{
    // Nothing is written here; the state is kept until a drawing call needs it. The transform is
    // taken first, so a clip arriving in the same update is mapped with the new matrix.
    const DirtyFlags flags = state.state();
    if (flags & DirtyTransform)
        m_matrix = state.transform();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyHints)
        m_smoothImages = state.renderHints().testFlag(QPainter::SmoothPixmapTransform);
    // Clips are stored already mapped to device coordinates, because the content stream only
    // carries the page matrix. Region clips are turned into paths first.
    if (flags & (DirtyClipPath | DirtyClipRegion)) {
        QPainterPath path;
        if (flags & DirtyClipPath) {
            path = state.clipPath();
        } else {
            path.addRegion(state.clipRegion());
        }
        const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
        switch (state.clipOperation()) {
        // NoClip only empties the list; m_clipEnabled is left as it is, and the empty list writes
        // no clip.
        case Qt::NoClip:
            m_clips.clear();
            break;
        case Qt::ReplaceClip:
            m_clips.clear();
            m_clips.emplace_back(m_matrix.isIdentity() ? path : m_matrix.map(path), evenOdd);
            m_clipEnabled = true;
            break;
        // Intersecting adds an entry: each stored path becomes its own W inside the same q, and
        // PDF intersects them in turn.
        case Qt::IntersectClip:
            m_clips.emplace_back(m_matrix.isIdentity() ? path : m_matrix.map(path), evenOdd);
            m_clipEnabled = true;
            break;
        }
        // Deferred to SyncClip, so a clip that is changed several times between draws costs
        // nothing.
        m_clipChanged = true;
    }
    if (flags & DirtyClipEnabled) {
        m_clipEnabled = state.isClipEnabled();
        m_clipChanged = true;
    }
}

// A PDF clip can only shrink inside a q. Changing it therefore closes the old q with Q, which
// restores the state written since, hence ResetEmitted, and opens a new q. When the wanted list
// equals what was emitted, no q/Q is written at all.
void PdfPaintEngine::SyncClip()
{
    if (!m_clipChanged)
        return;
    m_clipChanged = false;
    static const std::vector<std::pair<QPainterPath, bool>> none;
    const auto& wanted = m_clipEnabled ? m_clips : none;
    if (wanted == m_emittedClips)
        return;
    if (m_clipOpen) {
        m_content += "Q\n";
        m_clipOpen = false;
        ResetEmitted();
    }
    m_emittedClips = wanted;
    if (wanted.empty())
        return;
    m_content += "q\n";
    m_clipOpen = true;
    for (const auto& [path, evenOdd] : wanted) {
        // An empty clip path becomes a zero-size rectangle, so everything after it is clipped away
        // rather than left unclipped.
        if (path.isEmpty())
            m_content += "0 0 0 0 re ";
        else
            AppendPath(path, false);
        m_content += evenOdd ? "W* n\n" : "W n\n";
    }
}

void PdfPaintEngine::SetFillColor(const QColor& color)
{
    // Compared as RGB without alpha: two colours differing only in alpha write one rg.
    const QRgb rgb = color.rgb();
    if (m_fillColor == rgb)
        return;
    m_fillColor = rgb;
    AppendColor(m_content, rgb);
    m_content += "rg\n";
}

void PdfPaintEngine::SetStroke()
{
    const QRgb rgb = m_pen.color().rgb();
    if (m_strokeColor != rgb) {
        m_strokeColor = rgb;
        AppendColor(m_content, rgb);
        m_content += "RG\n";
    }
    // Cosmetic pens keep their width in device pixels; others are scaled, so a width of 2 under
    // scale(3, 3) writes 6 w.
    const double width = m_pen.isCosmetic() ? m_pen.widthF() : m_pen.widthF() * ScaleOf(m_matrix);
    if (width != m_lineWidth) {
        m_lineWidth = width;
        AppendNumber(m_content, width);
        m_content += "w\n";
    }
    const int cap = CapOf(m_pen.capStyle()), join = JoinOf(m_pen.joinStyle());
    if (cap != m_cap) {
        m_cap = cap;
        AppendInt(m_content, cap);
        m_content += "J\n";
    }
    if (join != m_join) {
        m_join = join;
        AppendInt(m_content, join);
        m_content += "j\n";
    }
    // The miter limit only matters for miter joins, so it is written only then. It is stored as
    // given but never written below 1.
    if (join == 0 && m_pen.miterLimit() != m_miter) {
        m_miter = m_pen.miterLimit();
        AppendNumber(m_content, std::max(1.0, m_miter));
        m_content += "M\n";
    }
    std::string dash = "[] 0";
    if (m_pen.style() != Qt::SolidLine) {
        // Dashes are in pen widths; a hairline's are in pixels.
        const double unit = std::max(1.0, width);
        dash = "[";
        for (double d : m_pen.dashPattern())
            AppendNumber(dash, d * unit);
        dash += "] ";
        AppendNumber(dash, m_pen.dashOffset() * unit);
        dash.pop_back();
    }
    if (dash != m_dash) {
        m_dash = dash;
        m_content += dash;
        m_content += " d\n";
    }
}

void PdfPaintEngine::AppendPoint(QPointF p)
{
    AppendNumber(m_content, p.x());
    AppendNumber(m_content, p.y());
}

// With closeSubpaths, h is written only for a subpath of more than one segment that ends back at
// its start, so a stroked outline joins its last corner instead of capping it. Fills close
// themselves.
void PdfPaintEngine::AppendPath(const QPainterPath& path, bool closeSubpaths)
{
    const int count = path.elementCount();
    QPointF start;
    int sinceMove = 0;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (closeSubpaths && sinceMove > 1 && QPointF(path.elementAt(i - 1)) == start)
                m_content += "h ";
            start = e;
            sinceMove = 0;
            AppendPoint(e);
            m_content += "m ";
            break;
        case QPainterPath::LineToElement:
            ++sinceMove;
            AppendPoint(e);
            m_content += "l ";
            break;
        case QPainterPath::CurveToElement:
            // A curve needs its two data elements; a cut-off curve ends the path there.
            if (i + 2 >= count)
                return;
            ++sinceMove;
            AppendPoint(e);
            AppendPoint(path.elementAt(i + 1));
            AppendPoint(path.elementAt(i + 2));
            m_content += "c ";
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // The same closing test for the last subpath, which has no following moveTo.
    if (closeSubpaths && sinceMove > 1 && count > 0 && QPointF(path.elementAt(count - 1)) == start)
        m_content += "h ";
}

void PdfPaintEngine::Paint(const QPainterPath& path, bool fill, bool stroke)
{
    // Invisible or absent fill and stroke are dropped first, so an entirely invisible path writes
    // nothing, not even a clip.
    fill = fill && m_brush.style() != Qt::NoBrush && Visible(m_brush.color());
    stroke = stroke && m_pen.style() != Qt::NoPen && Visible(m_pen.color());
    if ((!fill && !stroke) || path.isEmpty())
        return;
    SyncClip();
    // Mapped here because the stream's matrix is only the page's; the stroke width is scaled to
    // match in SetStroke.
    const QPainterPath device = m_matrix.isIdentity() ? path : m_matrix.map(path);
    const bool solid = m_brush.style() == Qt::SolidPattern;
    // A pattern fill is written on its own by FillPattern, and the outline is then stroked as a
    // separate path.
    if (fill && !solid) {
        FillPattern(device, m_brush);
        fill = false;
        if (!stroke)
            return;
    }
    if (fill)
        SetFillColor(m_brush.color());
    if (stroke)
        SetStroke();
    AppendPath(device, stroke);
    const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
    if (fill && stroke)
        m_content += evenOdd ? "B*\n" : "B\n";
    else if (fill)
        m_content += evenOdd ? "f*\n" : "f\n";
    else
        m_content += "S\n";
}

// Hatched brushes as lines eight pixels apart inside the shape, as a screen draws them; other
// patterns (textures, gradients) in their colour.
void PdfPaintEngine::FillPattern(const QPainterPath& device, const QBrush& brush)
{
    const Qt::BrushStyle style = brush.style();
    QColor color = brush.color();
    if (style == Qt::TexturePattern) {
        // A texture is averaged to one colour by smooth scaling to a single pixel.
        const QImage texture = brush.textureImage().scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!texture.isNull())
            color = texture.pixelColor(0, 0);
    }
    auto fillIn = [&](const QColor& c) {
        SetFillColor(c);
        AppendPath(device, false);
        m_content += device.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
    };
    // Cross patterns set two of these flags; any other style leaves all four false and fills flat.
    const bool horizontal = style == Qt::HorPattern || style == Qt::CrossPattern;
    const bool vertical = style == Qt::VerPattern || style == Qt::CrossPattern;
    const bool falling = style == Qt::FDiagPattern || style == Qt::DiagCrossPattern;
    const bool rising = style == Qt::BDiagPattern || style == Qt::DiagCrossPattern;
    if (!horizontal && !vertical && !falling && !rising) {
        fillIn(color);
        return;
    }
    const QRectF box = device.boundingRect();
    // Beyond any page: a few hundred thousand lines would say nothing more than its colour.
    if (!(box.width() + box.height() < 1e6)) {
        fillIn(color);
        return;
    }
    // The hatch sets stroke state directly inside q…Q, so Q restores it and the values SetStroke
    // remembers stay true.
    m_content += "q\n";
    AppendPath(device, false);
    m_content += device.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
    AppendColor(m_content, color.rgb());
    m_content += "RG 1 w [] 0 d 0 J\n";
    // Lines through the same pixels as the screen's eight-pixel hatch patterns.
    constexpr double step = 8;
    // The grid is snapped to multiples of 8 so lines fall where the screen's would: a box from 13
    // to 30 hatches from 8 to 32.
    const double left = std::floor(box.left() / step) * step, top = std::floor(box.top() / step) * step;
    const double right = std::ceil(box.right() / step) * step, bottom = std::ceil(box.bottom() / step) * step;
    auto line = [this](double x1, double y1, double x2, double y2) {
        AppendPoint(QPointF(x1, y1));
        m_content += "m ";
        AppendPoint(QPointF(x2, y2));
        m_content += "l ";
    };
    // The half-pixel offsets centre each 1-wide line on one pixel row or column of every 8-pixel
    // cell.
    if (horizontal)
        for (double y = top + 3.5; y < bottom; y += step)
            line(left, y, right, y);
    if (vertical)
        for (double x = left + 4.5; x < right; x += step)
            line(x, top, x, bottom);
    if (falling)  // x - y = 8k
        for (double c = left - bottom; c <= right - top; c += step)
            line(top + c, top, bottom + c, bottom);
    if (rising)  // x + y = 8k
        for (double c = left + top; c <= right + bottom; c += step)
            line(c - top, top, c - bottom, bottom);
    m_content += "S\nQ\n";
}

void PdfPaintEngine::drawPath(const QPainterPath& path) { Paint(path, true, true); }

void PdfPaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode)
{
    // Fewer than two points make no path. Polylines are stroked only and left open.
    if (count < 2)
        return;
    QPainterPath path;
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    if (mode != PolylineMode)
        path.closeSubpath();
    Paint(path, mode != PolylineMode, true);
}

void PdfPaintEngine::drawRects(const QRectF* rects, int count)
{
    const bool fill = m_brush.style() != Qt::NoBrush && Visible(m_brush.color());
    const bool stroke = m_pen.style() != Qt::NoPen && Visible(m_pen.color());
    if (!fill && !stroke)
        return;
    // The re fast path only holds for translations and scales, since mapRect of a rotated
    // rectangle is its bounding box. Rotated rectangles and pattern fills go through Paint one by
    // one.
    if (m_matrix.type() > QTransform::TxScale || (fill && m_brush.style() != Qt::SolidPattern)) {
        for (int i = 0; i < count; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            Paint(path, true, true);
        }
        return;
    }
    SyncClip();
    if (fill)
        SetFillColor(m_brush.color());
    if (stroke)
        SetStroke();
    for (int i = 0; i < count; ++i) {
        // In y-down device space r.topLeft() and a positive height describe the rectangle, and the
        // page matrix flips it.
        const QRectF r = m_matrix.mapRect(rects[i]);
        AppendPoint(r.topLeft());
        AppendNumber(m_content, r.width());
        AppendNumber(m_content, r.height());
        m_content += fill && stroke ? "re B\n" : fill ? "re f\n" : "re S\n";
    }
}

void PdfPaintEngine::drawLines(const QLineF* lines, int count)
{
    // Every line goes into one path with a single S, so the stroke state is written once.
    if (m_pen.style() == Qt::NoPen || !Visible(m_pen.color()) || count <= 0)
        return;
    SyncClip();
    SetStroke();
    for (int i = 0; i < count; ++i) {
        AppendPoint(m_matrix.map(lines[i].p1()));
        m_content += "m ";
        AppendPoint(m_matrix.map(lines[i].p2()));
        m_content += "l ";
    }
    m_content += "S\n";
}

void PdfPaintEngine::drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source)
{
    drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
}

void PdfPaintEngine::drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                               Qt::ImageConversionFlags)
{
    // A singular matrix would squash the image to nothing, so it is skipped.
    if (image.isNull() || target.isEmpty() || !m_matrix.isInvertible())
        return;
    // The source is rounded outwards and cut to the image; a source entirely outside draws
    // nothing.
    const QRect part = source.toAlignedRect() & image.rect();
    if (part.isEmpty())
        return;
    // PictureName writes nothing to the stream, so it can run before SyncClip. The index it
    // returns names the picture on this page as /I plus that index.
    const int name = PictureName(part == image.rect() ? image : image.copy(part));
    SyncClip();
    // The image's unit square, row 0 at the top, onto the target.
    const QPointF origin = m_matrix.map(target.bottomLeft());
    const QPointF across = m_matrix.map(target.bottomRight()) - origin;
    const QPointF up = m_matrix.map(target.topLeft()) - origin;
    m_content += "q ";
    AppendPoint(across);
    AppendPoint(up);
    AppendPoint(origin);
    m_content += "cm /I";
    AppendInt(m_content, name);
    m_content += "Do Q\n";
}

// Written once per distinct picture: a logo on every page is one object.
int PdfPaintEngine::PictureName(const QImage& source)
{
    const int width = source.width(), height = source.height();
    QImage rgb = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    bool opaque = true, gray = true;
    // Stops scanning once the image is known to be neither opaque nor gray.
    for (int y = 0; y < height && (opaque || gray); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            opaque = opaque && qAlpha(line[x]) == 255;
            gray = gray && qRed(line[x]) == qGreen(line[x]) && qGreen(line[x]) == qBlue(line[x]);
        }
    }
    std::string pixels, alpha;
    // Gray images keep one byte per pixel, colour images three. Alpha is kept, as a separate gray
    // image, only when some pixel is not fully opaque.
    pixels.reserve(size_t(width) * size_t(height) * (gray ? 1 : 3));
    if (!opaque)
        alpha.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // ARGB32 is not premultiplied: the colours are stored as they are.
            if (gray) {
                pixels.push_back(char(qRed(line[x])));
            } else {
                pixels.push_back(char(qRed(line[x])));
                pixels.push_back(char(qGreen(line[x])));
                pixels.push_back(char(qBlue(line[x])));
            }
            if (!opaque)
                alpha.push_back(char(qAlpha(line[x])));
        }
    }
    // Pictures count as the same when width, height, two differently seeded hashes of the pixels,
    // the alpha bytes and the gray flag all agree.
    const ImageKey key{width, height, qHashBits(pixels.data(), pixels.size(), 1) ^ qHashBits(alpha.data(), alpha.size(), 3),
                       qHashBits(pixels.data(), pixels.size(), 2) ^ (gray ? 1u : 0u)};
    // A repeat on the same page reuses its index, and so its /I name.
    for (size_t i = 0; i < m_pagePictures.size(); ++i)
        if (m_pagePictures[i].key == key)
            return int(i);

    PagePacket::Picture picture;
    picture.key = key;
    // When the document already holds the picture, the packet carries only its key and leaves the
    // data empty. The conversion and hashing above still run each time.
    if (!m_document.HasPicture(key)) {
        auto header = [&](const char* space) {
            std::string d = "/Type /XObject /Subtype /Image /Width ";
            AppendInt(d, width);
            d += "/Height ";
            AppendInt(d, height);
            d += "/ColorSpace ";
            d += space;
            d += " /BitsPerComponent 8 ";
            if (m_smoothImages)
                d += "/Interpolate true ";
            return d;
        };
        picture.dictionary = header(gray ? "/DeviceGray" : "/DeviceRGB");
        picture.pixels = Deflate(pixels);
        if (!opaque) {
            picture.alphaDictionary = header("/DeviceGray");
            picture.alpha = Deflate(alpha);
        }
    }
    m_pagePictures.push_back(std::move(picture));
    return int(m_pagePictures.size() - 1);
}

// Resolves a face to its slot in m_fonts, keyed by family and style name, with the slot index
// being the document's shared font number. It returns null for faces that cannot be embedded, and
// index is set in either case.
PdfPaintEngine::LocalFont* PdfPaintEngine::FontFor(const QRawFont& design, int& index)
{
    // Runs mostly come in the face of the run before.
    if (m_lastFontIndex < 0 || !(m_lastFont == design)) {
        auto key = std::make_pair(design.familyName(), design.styleName());
        auto found = m_fontIndex.find(key);
        if (found == m_fontIndex.end()) {
            int shared = 0;
            EmbeddedFont* font = m_document.Font(design, shared);
            if (size_t(shared) >= m_fonts.size())
                m_fonts.resize(size_t(shared) + 1);
            LocalFont& local = m_fonts[size_t(shared)];
            if (font->Usable()) {
                local.font = font;
                local.used.assign(size_t(font->GlyphCount()), 0);
            }
            found = m_fontIndex.emplace(std::move(key), shared).first;
        }
        m_lastFont = design;
        m_lastFontIndex = found->second;
    }
    index = m_lastFontIndex;
    LocalFont* local = &m_fonts[size_t(index)];
    return local->font ? local : nullptr;
}

void PdfPaintEngine::drawTextItem(const QPointF& at, const QTextItem& item)
{
    // Taken and cleared before drawing, so a run is used for one text item only and never for a
    // later one.
    const GlyphRunInfo* run = m_pending;
    m_pending = nullptr;
    if (run && DrawGlyphs(*run))
        return;
    // Text that did not come from the layout, or in a face that cannot be embedded: outlines.
    QPaintEngine::drawTextItem(at, item);
}

bool PdfPaintEngine::DrawGlyphs(const GlyphRunInfo& run)
{
    int index = 0;
    LocalFont* local = run.design ? FontFor(*run.design, index) : nullptr;
    // False sends the item to the outline fallback: no run, a face that cannot be embedded, or
    // glyphs and positions of different lengths.
    if (!local || !run.glyphs || !run.positions || run.glyphs->size() != run.positions->size())
        return false;
    const EmbeddedFont& font = *local->font;
    const quint32 glyphCount = quint32(local->used.size());
    // True for invisible or empty runs: nothing is drawn, and nothing falls back to outlines
    // either.
    if (!Visible(m_pen.color()) || run.glyphs->isEmpty())
        return true;
    const double size = run.pixelSize;
    if (!(size > 0))
        return true;
    // The font's name on this page.
    auto named = std::find(m_pageFonts.begin(), m_pageFonts.end(), local->font);
    if (named == m_pageFonts.end())
        named = m_pageFonts.insert(m_pageFonts.end(), local->font);
    index = int(named - m_pageFonts.begin());
    SyncClip();
    SetFillColor(m_pen.color());
    const QTransform& t = m_matrix;
    m_content += "BT\n";
    if (m_textFont != index) {
        // The font is graphics state: it holds from one text object to the next.
        m_textFont = index;
        m_content += "/F";
        AppendInt(m_content, index);
        m_content += "1 Tf\n";
    }
    const QVector<quint32>& glyphs = *run.glyphs;
    const QVector<QPointF>& positions = *run.positions;
    static const char hex[] = "0123456789ABCDEF";
    qsizetype i = 0;
    while (i < glyphs.size()) {
        // One text matrix for each stretch of glyphs on the same baseline.
        const QPointF start = t.map(run.origin + positions[i]);
        // The negated second row undoes the page matrix's flip so glyphs stand upright. At size 12
        // with identity this writes 12 0 -0 -12 x y Tm.
        AppendNumber(m_content, size * t.m11());
        AppendNumber(m_content, size * t.m12());
        AppendNumber(m_content, -size * t.m21());
        AppendNumber(m_content, -size * t.m22());
        AppendPoint(start);
        m_content += "Tm [<";
        // Where the text stands, in thousandths of an em from the start: adjustments are
        // whole thousandths (a hundredth of a pixel at most), kept from adding up.
        double pen = 0;
        const double x0 = positions[i].x(), y = positions[i].y();
        for (; i < glyphs.size() && positions[i].y() == y; ++i) {
            // wanted is the glyph's distance from the run's start in thousandths of an em; pen is
            // where the font's advances have put it. At size 10, a glyph 5 pixels in wants 500.
            // With pen at 480 the adjustment is −20, which TJ takes as 20 thousandths to the
            // right, and pen becomes 500.
            const double wanted = (positions[i].x() - x0) * 1000 / size;
            double adjust = std::round(pen - wanted);
            // Non-finite or absurd adjustments are dropped rather than written.
            if (!std::isfinite(adjust) || std::abs(adjust) > 1e9)
                adjust = 0;
            if (adjust != 0) {
                m_content += "> ";
                AppendInt(m_content, (long long)adjust);
                m_content += '<';
                pen -= adjust;
            }
            const quint32 g = glyphs[i];
            // Glyph ids beyond the font's glyph count are still written but not recorded. A real
            // character replaces an unknown one, and the first real character recorded is kept.
            if (g < glyphCount) {
                char32_t& used = local->used[g];
                const char32_t c = run.characters ? (*run.characters)[i] : 0;
                if (used == 0 || used == EmbeddedFont::kUsedUnknown)
                    used = c != 0 ? c : EmbeddedFont::kUsedUnknown;
            }
            pen += font.Width(g);
            // Each glyph is written as four hex digits: the id's low 16 bits.
            m_content.push_back(hex[(g >> 12) & 15]);
            m_content.push_back(hex[(g >> 8) & 15]);
            m_content.push_back(hex[(g >> 4) & 15]);
            m_content.push_back(hex[g & 15]);
        }
        m_content += ">] TJ\n";
    }
    m_content += "ET\n";
    return true;
}

int PdfPageDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_width;
    case PdmHeight: return m_height;
    // Millimetres are derived from the pixel size at kDpi and rounded to the nearest millimetre.
    case PdmWidthMM: return int(std::lround(m_width * 25.4 / kDpi));
    case PdmHeightMM: return int(std::lround(m_height * 25.4 / kDpi));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return int(kDpi);
    case PdmDevicePixelRatio: return 1;
    // Returns the scale factor itself, which matches a device pixel ratio of 1.
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
}

}  // namespace vp::pdf
