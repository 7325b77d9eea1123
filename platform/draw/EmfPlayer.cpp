/*
 * Plays an enhanced metafile onto a QPainter, fitting the header's frame to a target rectangle.
 * ReadEmfHeader and CheckEmf read the header and walk the record sizes without drawing. PlayEmf
 * builds a Player whose Run sets up the base transform and dispatches the records in order. The
 * records share one device-context state: map mode, world transform, selected pen, brush and font,
 * current position and clip. Alongside it sit a path bracket, a stack for SaveDC/RestoreDC and a
 * handle table of created objects. Points go from logical units through the world and page
 * transforms to reference-device pixels, then through m_base to the painter.
 */
#include "platform/draw/EmfPlayer.h"

#include "platform/draw/Dib_p.h"
#include "platform/draw/EmfFormat_p.h"
#include "platform/draw/TextMetrics.h"
#include "platform/core/LengthUnits.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>

#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace vp {

using namespace emf;

// Field offsets: type 0, header size 4, bounds 8, frame 24 in hundredths of a millimetre,
// signature 40, total bytes 48, record count 52 and handles 56. The reference device size is at 72
// in pixels and at 80 in millimetres, with micrometres at 100. Bounds and frame are inclusive
// corners, as QRect takes them.
bool ReadEmfHeader(const QByteArray& bytes, EmfHeader& h)
{
    Reader r(reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()));
    if (!r.Has(0, kMinHeaderSize) || r.U32(0) != EMR_HEADER || r.U32(40) != kSignature)
        return false;
    h.headerSize = r.U32(4);
    // Records stay 4-byte aligned, so a header size that is not a multiple of 4 is refused.
    if (h.headerSize < kMinHeaderSize || h.headerSize % 4 != 0)
        return false;
    h.bounds = QRect(QPoint(r.I32(8), r.I32(12)), QPoint(r.I32(16), r.I32(20)));
    h.frame = QRect(QPoint(r.I32(24), r.I32(28)), QPoint(r.I32(32), r.I32(36)));
    h.bytes = r.U32(48);
    h.records = r.U32(52);
    h.handles = r.U16(56);
    h.device = QSize(r.I32(72), r.I32(76));
    h.millimeters = QSize(r.I32(80), r.I32(84));
    // Cleared first so a reused EmfHeader keeps no earlier value. An invalid QSize fails
    // SetUpBase's positive-size test, and the millimetre size is used instead.
    h.micrometers = QSize();
    if (h.headerSize >= 108 && r.Has(100, 8))
        h.micrometers = QSize(r.I32(100), r.I32(104));
    // The stated total must at least cover the header record itself.
    return h.bytes >= h.headerSize;
}

// Answers an empty string when the records chain from the header to an EMR_EOF that ends exactly
// at the stated size. Otherwise it answers a message about the first record that breaks the chain.
// Record contents are never read.
QString CheckEmf(const QByteArray& bytes)
{
    EmfHeader h;
    if (!ReadEmfHeader(bytes, h))
        return QStringLiteral("not an enhanced metafile (no EMF header)");
    if (qint64(h.bytes) > bytes.size())
        return QStringLiteral("metafile truncated: %1 of %2 bytes").arg(bytes.size()).arg(h.bytes);
    // The reader stops at the stated size, so bytes after it are never examined.
    Reader r(reinterpret_cast<const uchar*>(bytes.constData()), h.bytes);
    size_t at = 0;
    quint32 records = 0;
    while (at < h.bytes) {
        if (!r.Has(at, 8))
            return QStringLiteral("record at byte %1 runs past the end").arg(at);
        uint32_t type = r.U32(at), size = r.U32(at + 4);
        // Every record is at least its 8-byte type and size, 4-byte aligned and inside the stated
        // size; a size of 0 would otherwise never advance.
        if (size < 8 || size % 4 != 0 || !r.Has(at, size))
            return QStringLiteral("record at byte %1 has an impossible size %2").arg(at).arg(size);
        ++records;
        at += size;
        // EMR_EOF must be the last record: bytes left after it are reported.
        if (type == EMR_EOF)
            return at == h.bytes ? QString() : QStringLiteral("EMR_EOF before the stated end");
    }
    return QStringLiteral("no EMR_EOF record");
}

namespace {

// Millimetres per logical unit of the English mapping modes: 0.01 and 0.001 inch.
constexpr double kMMPerLoEnglish = units::MMPerInch<double> / 100;
constexpr double kMMPerHiEnglish = units::MMPerInch<double> / 1000;

// COLORREF keeps red in the low byte: 0x000080FF gives red 255, green 128, blue 0.
QColor ColorRef(uint32_t v) { return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff)); }

struct PenObj {
    uint32_t style = PS_SOLID;
    double width = 0;  // logical units; 0 means one pixel of the reference device
    // A cosmetic pen is one reference pixel wide whatever the transform; MakePen turns it into 1 /
    // scale logical units.
    bool cosmetic = true;
    QColor color = Qt::black;
    // Dash and gap lengths in pen widths, the units QPen::setDashPattern takes.
    QVector<qreal> dashes;
};

struct BrushObj {
    uint32_t style = BS_SOLID;
    QColor color = Qt::white;
    // Index into MakeBrush's six hatch patterns; larger values paint solid.
    uint32_t hatch = 0;
    QImage pattern;
};

struct FontObj {
    // Below 0 the em height in logical units, above 0 a cell height, and 0 the default; Text turns
    // each into an em.
    int32_t height = 0;
    // Tenths of a degree, turning text counterclockwise on the page.
    int32_t escapement = 0;
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face = QStringLiteral("Liberation Sans");
};

// Occupies a handle for objects that change nothing drawn, such as palettes, so selecting one
// changes nothing.
struct OtherObj {};

using Object = std::variant<std::monostate, PenObj, BrushObj, FontObj, OtherObj>;

// Everything that SaveDC copies and RestoreDC puts back, the clip included.
struct DcState {
    uint32_t mapMode = MM_TEXT;
    QPointF windowOrg{0, 0}, viewportOrg{0, 0};
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    PenObj pen;
    BrushObj brush;
    FontObj font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    uint32_t bkMode = BKMODE_OPAQUE;
    uint32_t textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    // Kept in logical units, so it is mapped anew whenever the transforms change.
    QPointF current;  // logical
    // Set by EMR_SETARCDIRECTION; it chooses the sign of every arc's sweep.
    bool clockwise = false;
    // When false, clip and clipRegion are ignored. When true, exactly one of them describes the
    // clip, and clip is empty while clipRegion is set.
    bool hasClip = false;
    QPainterPath clip;  // reference-device coordinates
    // The clip as whole reference-device pixels, while it is made of rectangles only: such
    // clips combine as regions, which stays cheap where combining outlines does not.
    std::optional<QRegion> clipRegion;
};

// Outlines with more segments than this are stroked in pieces: the rasteriser's cost for one
// outline that crosses itself grows far faster than its length.
constexpr int kLongOutline = 64;
// Long outlines are cut into pieces of this many segments, so culling and the coverage test work
// piece by piece.
constexpr int kPieceSegments = 16;
// A long outline whose pen is at most this wide on the device is drawn with a one-pixel
// cosmetic pen, which the rasteriser draws directly instead of filling an outline.
constexpr double kThinPen = 1.5;
// Times the visible area one record may paint with antialiasing; beyond it the rest of the
// record is painted without, which costs a fraction.
constexpr double kOverdrawBudget = 16;

// The table never grows past this, whatever handle count the header states; handles beyond it are
// not stored.
constexpr size_t kMaxHandles = 65536;
// SaveDC records beyond this many saved states are ignored.
constexpr size_t kMaxSavedStates = 4096;
constexpr int kMaxClipElements = 4000;  // beyond this a clip becomes its bounding box
constexpr int kMaxClipRects = 4000;     // the same for clips held as rectangles
// Combining clip outlines costs more the more they have been combined; past this many on a
// page, clips are kept as pixels of the reference device instead.
constexpr int kMaxOutlineClips = 16;
// 4096 by 4096 pixels: the largest mask PixelRegion renders.
constexpr double kMaxClipWindowPixels = 4096.0 * 4096.0;
// Coordinates, radii and pen widths are kept within ±1e7 wherever clips and shapes are built from
// record values.
constexpr double kMaxCoordinate = 1e7;

// Also refuses translations of 1e12 or more, not just infinities and NaN.
bool Finite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
           std::isfinite(t.dx()) && std::isfinite(t.dy()) && std::abs(t.dx()) < 1e12 && std::abs(t.dy()) < 1e12;
}

// Plays one metafile once. It borrows the painter and the bytes, which must outlive it, and keeps
// all playback state in its members.
class Player {
public:
    Player(QPainter& painter, const QByteArray& bytes, const QRectF& target)
        : m_painter(painter), m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_size(size_t(bytes.size())),
          m_target(target)
    {
    }

    // Stops at EMR_EOF or at the first record with an impossible size. Either way the two restores
    // return the painter to its state on entry; a header that does not read draws nothing.
    void Run()
    {
        EmfHeader h;
        if (!ReadEmfHeader(QByteArray::fromRawData(reinterpret_cast<const char*>(m_data), qsizetype(m_size)), h))
            return;
        // Playback never reads past the buffer, even when the header states more bytes than it
        // holds.
        size_t end = std::min<size_t>(h.bytes, m_size);
        if (!SetUpBase(h))
            return;
        // At least one slot, so handle 0 exists; Store never fills it.
        m_objects.resize(std::min<size_t>(std::max<size_t>(h.handles, 1), kMaxHandles));
        // The outer save brings back the caller's transform, clip and render hints when playback
        // ends.
        m_painter.save();
        m_painter.save();  // the clip layer: restored and saved again whenever the clip changes
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        size_t at = 0;
        while (at + 8 <= end) {
            Reader head(m_data + at, end - at);
            uint32_t type = head.U32(0), size = head.U32(4);
            // A malformed size ends playback; what was already drawn stays.
            if (size < 8 || size % 4 != 0 || size > end - at)
                break;
            // Each record gets a reader bounded by its own size, so a field read past the record
            // answers 0.
            Reader r(m_data + at, size);
            if (type == EMR_EOF)
                break;
            Record(type, r);
            at += size;
        }
        m_painter.restore();
        m_painter.restore();
    }

private:
    // Works out reference-device pixels per millimetre from the header, preferring the micrometre
    // size, then the millimetre size: 2480 pixels over 210,000 micrometres is 11.81 per
    // millimetre. It then maps the frame, or the bounds when the frame is empty, onto m_target. It
    // answers false when nothing can be drawn.
    bool SetUpBase(const EmfHeader& h)
    {
        double pxPerMmX = units::StandardDpi / units::MMPerInch<double>, pxPerMmY = pxPerMmX;
        if (h.micrometers.width() > 0 && h.micrometers.height() > 0 && h.device.width() > 0 && h.device.height() > 0) {
            pxPerMmX = h.device.width() * 1000.0 / h.micrometers.width();
            pxPerMmY = h.device.height() * 1000.0 / h.micrometers.height();
        } else if (h.millimeters.width() > 0 && h.millimeters.height() > 0 && h.device.width() > 0 &&
                   h.device.height() > 0) {
            pxPerMmX = double(h.device.width()) / h.millimeters.width();
            pxPerMmY = double(h.device.height()) / h.millimeters.height();
        }
        m_pxPerMm = QPointF(pxPerMmX, pxPerMmY);
        QRectF source;
        // The frame is in hundredths of a millimetre: a width of 21,000 at 11.81 pixels per
        // millimetre is 2480 reference pixels.
        double fw = double(h.frame.right()) - h.frame.left(), fh = double(h.frame.bottom()) - h.frame.top();
        if (fw > 0 && fh > 0) {
            source = QRectF(h.frame.left() * pxPerMmX / 100, h.frame.top() * pxPerMmY / 100, fw * pxPerMmX / 100,
                            fh * pxPerMmY / 100);
        } else {
            // Bounds are inclusive pixels, so their width is right - left + 1.
            double bw = double(h.bounds.right()) - h.bounds.left() + 1, bh = double(h.bounds.bottom()) - h.bounds.top() + 1;
            if (bw <= 0 || bh <= 0)
                return false;
            source = QRectF(h.bounds.left(), h.bounds.top(), bw, bh);
        }
        if (!(source.width() > 0 && source.height() > 0) || m_target.isEmpty())
            return false;
        // Moves the source's corner to 0, scales it onto the target, moves it to the target's
        // corner and then applies the painter's own transform. A 2480-pixel source on a 620-wide
        // target scales by 0.25.
        m_base = QTransform::fromTranslate(-source.left(), -source.top()) *
                 QTransform::fromScale(m_target.width() / source.width(), m_target.height() / source.height()) *
                 QTransform::fromTranslate(m_target.left(), m_target.top()) * m_painter.transform();
        // The geometric mean of the two scales, which Text uses to judge glyph sizes on the
        // painter's device: 0.25 by 0.25 gives 0.25.
        m_refScale = std::sqrt(std::abs(m_base.determinant()));
        if (!Finite(m_base) || !(m_refScale > 0))
            return false;
        // The part of the reference device that reaches the painter's device: the only part a
        // clip kept as pixels needs to cover.
        const QPaintDevice* device = m_painter.device();
        const QRectF shown = device ? QRectF(0, 0, device->width(), device->height()) : m_target;
        // The painter's device mapped back to reference pixels with a two-pixel margin, held to
        // the ±kMaxCoordinate square.
        const QRectF window = m_base.inverted().mapRect(shown).adjusted(-2, -2, 2, 2) &
                              QRectF(-kMaxCoordinate, -kMaxCoordinate, 2 * kMaxCoordinate, 2 * kMaxCoordinate);
        m_clipWindow = window.toAlignedRect();
        // A larger window is replaced by a 4096-pixel square around its centre; clips kept as
        // pixels cover only that square.
        if (double(m_clipWindow.width()) * m_clipWindow.height() > kMaxClipWindowPixels)
            m_clipWindow = QRect(m_clipWindow.center() - QPoint(2048, 2048), QSize(4096, 4096));
        return true;
    }

    // ---- coordinate spaces ---------------------------------------------------------------

    QTransform PageTransform() const
    {
        // The fixed modes map one unit to a set length and flip y so that it grows upward.
        // MM_LOMETRIC is 0.1 mm, 1.181 pixels at 11.81 per millimetre; MM_TEXT keeps one unit per
        // pixel.
        const DcState& s = m_s;
        double sx = 1, sy = 1;
        switch (s.mapMode) {
        case MM_LOMETRIC: sx = m_pxPerMm.x() / 10; sy = -m_pxPerMm.y() / 10; break;
        case MM_HIMETRIC: sx = m_pxPerMm.x() / 100; sy = -m_pxPerMm.y() / 100; break;
        case MM_LOENGLISH: sx = m_pxPerMm.x() * kMMPerLoEnglish; sy = -m_pxPerMm.y() * kMMPerLoEnglish; break;
        case MM_HIENGLISH: sx = m_pxPerMm.x() * kMMPerHiEnglish; sy = -m_pxPerMm.y() * kMMPerHiEnglish; break;
        case MM_TWIPS:
            sx = m_pxPerMm.x() * units::MMPerInch<double> / units::TwipsPerInch;
            sy = -m_pxPerMm.y() * units::MMPerInch<double> / units::TwipsPerInch;
            break;
        // Scales come from the extents. Isotropic keeps each sign but uses the smaller magnitude
        // for both: a 100 by 50 viewport over a 200 by 200 window gives 0.5 and 0.25, so both
        // become 0.25.
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            sx = s.viewportExt.width() / s.windowExt.width();
            sy = s.viewportExt.height() / s.windowExt.height();
            if (s.mapMode == MM_ISOTROPIC) {
                double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default: break;
        }
        // The window origin is subtracted before scaling and the viewport origin added after, so
        // the window origin lands on the viewport origin.
        return QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy) *
               QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
    }

    // Logical coordinates to the reference device.
    QTransform LogicalToDevice() const { return m_s.world * PageTransform(); }

    // Sets the painter to draw in logical units. It answers false, and the caller then draws
    // nothing, when the full transform is not finite or collapses to a line or point.
    bool UseLogical()
    {
        QTransform t = LogicalToDevice() * m_base;
        if (!Finite(t) || t.determinant() == 0)
            return false;
        m_painter.setTransform(t);
        return true;
    }

    // ---- pens and brushes ----------------------------------------------------------------

    QPen MakePen(const QTransform& logicalToDevice) const
    {
        // The low four style bits pick the dash, bits 0xF00 the end cap and bits 0xF000 the join.
        // Caps and joins are round when neither listed value is set.
        const PenObj& p = m_s.pen;
        uint32_t style = p.style & 0xF;
        if (style == PS_NULL)
            return Qt::NoPen;
        double scale = std::sqrt(std::abs(logicalToDevice.determinant()));
        // A cosmetic or zero-width pen becomes 1 / scale logical units, one reference pixel: at a
        // logical-to-device scale of 4 that is 0.25 units.
        double width = (p.cosmetic || p.width <= 0) ? (scale > 0 ? 1 / scale : 1) : p.width;
        if (!std::isfinite(width) || width <= 0)
            width = 1;
        QPen pen(p.color, width);
        uint32_t cap = p.style & 0xF00, join = p.style & 0xF000;
        pen.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
        pen.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
        switch (style) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT:
        // PS_ALTERNATE is drawn as a plain dotted line.
        case PS_ALTERNATE: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        case PS_USERSTYLE:
            // A user style without entries stays solid.
            if (!p.dashes.isEmpty())
                pen.setDashPattern(p.dashes);
            break;
        default: break;
        }
        return pen;
    }

    QBrush MakeBrush() const
    {
        // Hatches use the brush colour; pattern brushes use their image, or the solid colour when
        // the image could not be decoded.
        const BrushObj& b = m_s.brush;
        switch (b.style) {
        case BS_NULL: return Qt::NoBrush;
        case BS_HATCHED: {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            // Hatch indexes 0 to 5 map in table order; any other index paints solid.
            return QBrush(b.color, b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
        }
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            if (!b.pattern.isNull())
                return QBrush(b.pattern);
            return QBrush(b.color);
        default: return QBrush(b.color);
        }
    }

    // Dash patterns along enormous shapes would cost without bound; such shapes get solid pens.
    QPen Bounded(QPen pen, const QRectF& logicalBounds, const QTransform& t) const
    {
        // Only dashed pens change. On an 800 by 600 target the limit is 20 * (800 + 600 + 1000) =
        // 48,000 device pixels. Dashes are also dropped when the pen is under 0.05 device pixels
        // wide.
        if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen) {
            QRectF r = t.mapRect(logicalBounds);
            double limit = 20 * (std::abs(m_target.width()) + std::abs(m_target.height()) + 1000);
            if (r.width() > limit || r.height() > limit || pen.widthF() * std::sqrt(std::abs(t.determinant())) < 0.05)
                pen.setStyle(Qt::SolidLine);
        }
        return pen;
    }

    // ---- drawing -------------------------------------------------------------------------

    // The part of the painter's device that can show anything, in device pixels.
    QRectF Visible() const
    {
        const QPaintDevice* device = m_painter.device();
        // A device without a size of its own (a recording) shows everything.
        QRectF visible = device && device->width() > 0 && device->height() > 0
                             ? QRectF(0, 0, device->width(), device->height())
                             : QRectF(-1e9, -1e9, 2e9, 2e9);
        // The clip's bounds come from the region's rectangles or the outline's control points,
        // mapped through m_base; they may be larger than the clip, never smaller.
        if (m_s.hasClip)
            visible &= m_base.mapRect(m_s.clipRegion ? QRectF(m_s.clipRegion->boundingRect()) : m_s.clip.controlPointRect());
        return visible;
    }

    // The least a transform stretches any direction.
    static double MinScale(const QTransform& t)
    {
        // The smallest singular value of the 2 by 2 part. For scales 2 and 3, p = 6.5 and q = 6,
        // so sqrt(6.5 - sqrt(42.25 - 36)) = sqrt(4) = 2.
        const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
        const double p = (a * a + b * b + c * c + d * d) / 2;
        const double q = std::abs(a * d - b * c);
        return std::sqrt(std::max(0.0, p - std::sqrt(std::max(0.0, p * p - q * q))));
    }

    // How far a stroke with `pen` reaches beyond its outline's control points, device pixels.
    static double Reach(const QPen& pen, double scale)
    {
        // A shape without a pen still gets one pixel of slack.
        if (pen.style() == Qt::NoPen)
            return 1;
        // Cosmetic widths are device pixels, at least 1; other widths scale. A 3-pixel mitred
        // stroke with Qt's default miter limit of 2 reaches 3 * 2 + 2 = 8 pixels.
        const double width = pen.isCosmetic() ? std::max(1.0, pen.widthF()) : pen.widthF() * scale;
        const double joins = pen.joinStyle() == Qt::MiterJoin ? std::max(1.0, pen.miterLimit()) : 1;
        return width * joins + 2;
    }

    // Draws `path` (in the painter's coordinates) at a cost that follows what can be seen:
    // nothing when it lies outside the visible area, and long outlines piece by piece with
    // the pieces outside left out. Short outlines draw in one call, as they always have.
    void Draw(const QPainterPath& path, QPen pen, const QBrush& brush)
    {
        // The painter already holds the transform `path` is drawn under; the device scale used
        // below is the larger gain of the two output axes.
        const QTransform t = m_painter.transform();
        const QRectF visible = Visible();
        const double scale = std::sqrt(std::max(t.m11() * t.m11() + t.m21() * t.m21(), t.m12() * t.m12() + t.m22() * t.m22()));
        const double reach = Reach(pen, scale);
        // The path is culled when its control-point box, widened by the pen's reach, misses
        // everything visible.
        if (visible.isEmpty() || !t.mapRect(path.controlPointRect()).adjusted(-reach, -reach, reach, reach).intersects(visible))
            return;
        const bool stroke = pen.style() != Qt::NoPen;
        // Up to 64 segments plus the first move draw in one call, with antialiasing as set.
        if (path.elementCount() <= kLongOutline + 1) {
            m_painter.setPen(pen);
            m_painter.setBrush(brush);
            m_painter.drawPath(path);
            return;
        }
        // Antialiasing a fill whose outline crosses itself again and again costs far more
        // than the fill; such outlines are filled without it.
        const bool antialiased = m_painter.testRenderHint(QPainter::Antialiasing);
        // The whole fill goes first and in one call, since cutting a fill into pieces would change
        // what lies inside it.
        if (brush.style() != Qt::NoBrush) {
            m_painter.setRenderHint(QPainter::Antialiasing, false);
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(brush);
            m_painter.drawPath(path);
            m_painter.setRenderHint(QPainter::Antialiasing, antialiased);
        }
        if (!stroke)
            return;
        const QPointF corners[] = {visible.topLeft(), visible.topRight(), visible.bottomLeft(), visible.bottomRight()};
        // The narrowest half-width the pen has in any direction, so that coverage is never
        // overstated under an unequal scale.
        const double halfWidth = pen.isCosmetic() ? pen.widthF() / 2 : pen.widthF() * MinScale(t) / 2;
        // Only an opaque solid pen can be replaced by a flat fill of its colour.
        const bool opaque = pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern &&
                            pen.color().alpha() == 255;
        // Whether the stroke of the segment from a to b (device pixels) paints all that is
        // visible: then nothing the record draws after it with this pen can show.
        auto covers = [&](QPointF a, QPointF b) {
            const QPointF d = b - a;
            const double length2 = QPointF::dotProduct(d, d);
            // With round caps and joins the stroke includes a disc around each end, so the
            // distance to the nearest point is enough. Otherwise a corner must also project inside
            // the segment.
            const bool roundEnds = pen.capStyle() == Qt::RoundCap && pen.joinStyle() == Qt::RoundJoin;
            for (const QPointF& c : corners) {
                const QPointF ac = c - a;
                const double along = length2 > 0 ? QPointF::dotProduct(ac, d) / length2 : 0;
                const QPointF nearest = a + d * std::clamp(along, 0.0, 1.0);
                const QPointF off = c - nearest;
                const bool inside = std::hypot(off.x(), off.y()) <= halfWidth &&
                                    (roundEnds || (along >= 0 && along <= 1 && length2 > 0));
                if (!inside)
                    return false;
            }
            return true;
        };
        // Thin strokes become one-pixel cosmetic lines: at a device scale of 0.8, a 1.5-unit pen
        // is 1.2 pixels wide and qualifies.
        if (pen.isCosmetic() ? pen.widthF() <= kThinPen : pen.widthF() * scale <= kThinPen) {
            pen.setCosmetic(true);
            pen.setWidthF(1);
        }
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        // A visible area of 1000 by 800 allows 16 * 800,000 = 12.8 million square pixels of piece
        // boxes. Past that, antialiasing is off for the rest of the record.
        const double budget = kOverdrawBudget * visible.width() * visible.height();
        double painted = 0;
        bool covered = false;
        QPainterPath piece;
        int segments = 0;
        auto flush = [&] {
            // Once one line segment covers the whole visible area, that area is filled with the
            // pen colour and the loop below stops, since further strokes in the same colour cannot
            // change it.
            if (opaque && !covered && segments > 0 && halfWidth > 0) {
                // Lines only: a curve's control points are not on the stroke.
                for (int i = 1; i < piece.elementCount() && !covered; ++i)
                    covered = piece.elementAt(i).isLineTo() &&
                              covers(t.map(QPointF(piece.elementAt(i - 1))), t.map(QPointF(piece.elementAt(i))));
                if (covered) {
                    m_painter.save();
                    m_painter.resetTransform();
                    m_painter.fillRect(visible, pen.color());
                    m_painter.restore();
                }
            }
            if (segments > 0 && !covered) {
                // Pieces wholly outside the visible area are neither drawn nor counted against the
                // budget.
                const QRectF box = t.mapRect(piece.controlPointRect()).adjusted(-reach, -reach, reach, reach) & visible;
                if (!box.isEmpty()) {
                    painted += box.width() * box.height();
                    if (painted > budget)
                        m_painter.setRenderHint(QPainter::Antialiasing, false);
                    m_painter.drawPath(piece);
                }
            }
            // The next piece starts where this one ended, so the stroke stays continuous across
            // pieces.
            const QPointF at = piece.currentPosition();
            piece = QPainterPath();
            piece.moveTo(at);
            segments = 0;
        };
        for (int i = 0; i < path.elementCount() && !covered; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            // A move ends the current piece and starts a fresh one at its point.
            if (e.isMoveTo()) {
                flush();
                piece = QPainterPath();
                piece.moveTo(e);
                continue;
            }
            if (e.isLineTo()) {
                piece.lineTo(e);
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                // A curve is one element followed by two data elements; an incomplete one at the
                // end is skipped.
                piece.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                i += 2;
            } else {
                continue;
            }
            // A piece is drawn after every 16 segments.
            if (++segments >= kPieceSegments)
                flush();
        }
        flush();
        // Restores antialiasing, which the budget may have turned off.
        m_painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }

    void Shape(const QPainterPath& logical, bool fill, bool stroke)
    {
        // Inside a path bracket the shape is only added to m_path, in reference-device
        // coordinates. Otherwise it is drawn in logical units with the selected pen and brush.
        if (m_inPath) {
            m_path.addPath(LogicalToDevice().map(logical));
            return;
        }
        if (!UseLogical())
            return;
        QTransform t = m_painter.transform();
        Draw(logical, stroke ? Bounded(MakePen(LogicalToDevice()), logical.controlPointRect(), t) : QPen(Qt::NoPen),
             fill ? MakeBrush() : QBrush(Qt::NoBrush));
    }

    void Line(QPointF from, QPointF to)
    {
        // In a bracket a move is added only when the path is not already at `from`, so consecutive
        // LineTo records join into one figure.
        if (m_inPath) {
            QTransform t = LogicalToDevice();
            if (m_path.elementCount() == 0 || m_path.currentPosition() != t.map(from))
                m_path.moveTo(t.map(from));
            m_path.lineTo(t.map(to));
            return;
        }
        if (!UseLogical())
            return;
        // Single lines and rectangles draw directly, without culling or pieces, since they have
        // too few segments to need them.
        m_painter.setPen(Bounded(MakePen(LogicalToDevice()), QRectF(from, to).normalized(), m_painter.transform()));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawLine(from, to);
    }

    void Rect(const QRectF& box, bool fill, bool stroke)
    {
        // In a bracket the rectangle joins the path as a closed figure through Shape.
        if (m_inPath) {
            QPainterPath p;
            p.addRect(box);
            Shape(p, fill, stroke);
            return;
        }
        if (!UseLogical())
            return;
        m_painter.setPen(stroke ? Bounded(MakePen(LogicalToDevice()), box, m_painter.transform()) : QPen(Qt::NoPen));
        m_painter.setBrush(fill ? MakeBrush() : QBrush(Qt::NoBrush));
        m_painter.drawRect(box);
    }

    void StrokeFillPath(bool fill, bool stroke)
    {
        // Nothing happens without an accumulated path; afterwards the path is cleared whether or
        // not anything showed.
        if (m_path.isEmpty())
            return;
        // m_path is already in reference-device coordinates, so only m_base applies. The pen
        // width, which MakePen gives in logical units, is scaled to reference pixels: width 10 at
        // scale 0.5 becomes 5, never less than 0.001.
        m_painter.setTransform(m_base);
        QTransform l2d = LogicalToDevice();
        QPen pen = MakePen(l2d);
        if (pen.style() != Qt::NoPen) {
            double scale = std::sqrt(std::abs(l2d.determinant()));
            pen.setWidthF(std::max(pen.widthF() * (std::isfinite(scale) ? scale : 1), 1e-3));
        }
        m_path.setFillRule(m_s.fillRule);
        Draw(m_path, stroke ? Bounded(pen, m_path.controlPointRect(), m_base) : QPen(Qt::NoPen),
             fill ? MakeBrush() : QBrush(Qt::NoBrush));
        m_path = QPainterPath();
    }

    // ---- clipping ------------------------------------------------------------------------

    void ApplyClip()
    {
        // Restoring the inner save drops the previous clip and transform, and saving again opens a
        // fresh layer for the next change. The caller's own clip, held by the outer layer, still
        // applies.
        m_painter.restore();
        m_painter.save();
        if (m_s.hasClip) {
            m_painter.setTransform(m_base);
            // The clip is in reference-device coordinates, so it is set under m_base and
            // intersected with what the outer layer holds.
            if (m_s.clipRegion)
                m_painter.setClipRegion(*m_s.clipRegion, Qt::IntersectClip);
            else
                m_painter.setClipPath(m_s.clip, Qt::IntersectClip);
        }
    }

    QPainterPath Everything() const
    {
        // Stands for no clip when a combination needs a left-hand side.
        QPainterPath p;
        p.addRect(QRectF(-kMaxCoordinate, -kMaxCoordinate, 2 * kMaxCoordinate, 2 * kMaxCoordinate));
        return p;
    }

    static QPainterPath RegionPath(const QRegion& region)
    {
        QPainterPath p;
        p.addRegion(region);
        return Simple(p);
    }

    static QPainterPath Simple(const QPainterPath& p)
    {
        // Outlines past 4000 elements become their bounding rectangle: the clip grows, but later
        // combining stays affordable.
        if (p.elementCount() <= kMaxClipElements)
            return p;
        QPainterPath r;
        r.addRect(p.boundingRect());
        return r;
    }

    // The rectangle `logical` as whole reference-device pixels, when the transform keeps it
    // exactly that.
    std::optional<QRegion> ExactRect(const QRectF& logical) const
    {
        // Only a transform without rotation or shear keeps an axis-aligned rectangle axis-aligned.
        const QTransform t = LogicalToDevice();
        if (t.m12() != 0 || t.m21() != 0 || !Finite(t))
            return std::nullopt;
        const QRectF d = t.mapRect(logical.normalized());
        // QRect corners are inclusive, hence the - 1. Logical 10..20 at scale 2 maps to 20..40 and
        // becomes QRect (20, 20) to (39, 39), 20 wide, equal to the mapped box. At scale 1.25 the
        // edge 12.5 is not whole, so the outline form is used.
        const QRect whole(QPoint(int(std::lround(d.left())), int(std::lround(d.top()))),
                          QPoint(int(std::lround(d.right())) - 1, int(std::lround(d.bottom())) - 1));
        if (std::abs(d.left()) >= kMaxCoordinate || std::abs(d.right()) >= kMaxCoordinate ||
            std::abs(d.top()) >= kMaxCoordinate || std::abs(d.bottom()) >= kMaxCoordinate ||
            QRectF(whole.left(), whole.top(), whole.width(), whole.height()) != d)
            return std::nullopt;
        return QRegion(whole);
    }

    static QRect EverythingRect()
    {
        const int m = int(kMaxCoordinate);
        return QRect(-m, -m, 2 * m, 2 * m);
    }

    // Combines `region` into the clip; `exact` is the same area as whole pixels when it has one.
    // The area `path` (reference-device coordinates) fills, as whole pixels inside the clip
    // window; rendered once at the reference resolution.
    QRegion PixelRegion(const QPainterPath& path) const
    {
        // Renders the path into an 8-bit mask over its box inside the clip window, counting a
        // pixel as inside at 128 or more. When the mask cannot be allocated, the whole box stands
        // for the area.
        const QRect box = path.controlPointRect().toAlignedRect() & m_clipWindow;
        if (box.isEmpty())
            return QRegion();
        QImage mask(box.size(), QImage::Format_Grayscale8);
        if (mask.isNull())
            return QRegion(box);
        mask.fill(0);
        {
            QPainter p(&mask);
            p.translate(-box.topLeft());
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPath(path);
        }
        // Rows with the same runs as the row above extend its rectangles, so the list comes
        // out in the region's own banded form.
        std::vector<QRect> rects;
        std::vector<std::pair<int, int>> runs, above;
        size_t band = 0;
        for (int y = 0; y < mask.height(); ++y) {
            const uchar* row = mask.constScanLine(y);
            runs.clear();
            for (int x = 0; x < mask.width();) {
                if (row[x] < 128) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < mask.width() && row[x] >= 128)
                    ++x;
                runs.emplace_back(start, x - start);
            }
            // A row whose runs match the row above stretches that band's rectangles down by one
            // rather than adding new ones, so a filled square 100 rows high gives one rectangle.
            if (!runs.empty() && runs == above) {
                for (size_t i = band; i < rects.size(); ++i)
                    rects[i].setHeight(rects[i].height() + 1);
            } else {
                band = rects.size();
                for (const auto& [start, width] : runs)
                    rects.emplace_back(box.left() + start, box.top() + y, width, 1);
                // Past 4000 rectangles the area becomes its box.
                if (rects.size() > size_t(kMaxClipRects))
                    return QRegion(box);
            }
            // The row just scanned becomes `above`, and the old vector is reused for the next row.
            std::swap(runs, above);
        }
        QRegion region;
        region.setRects(rects.data(), int(rects.size()));
        return region;
    }

    // Combines an area with the clip by mode. Pixel regions combine when both sides have them;
    // otherwise outlines combine and are counted. After kMaxOutlineClips such combinations, both
    // sides are turned into pixels, so from then on every combination uses regions.
    void CombineClip(const QPainterPath& region, uint32_t mode, std::optional<QRegion> exact = std::nullopt)
    {
        if (!exact || (m_s.hasClip && !m_s.clipRegion)) {
            if (m_outlineClips >= kMaxOutlineClips) {
                if (!exact)
                    exact = PixelRegion(region);
                if (m_s.hasClip && !m_s.clipRegion)
                    m_s.clipRegion = PixelRegion(m_s.clip);
            } else {
                ++m_outlineClips;
            }
        }
        if (exact && (!m_s.hasClip || m_s.clipRegion)) {
            // Without a clip, the left side is the whole coordinate square.
            const QRegion current = m_s.hasClip ? *m_s.clipRegion : QRegion(EverythingRect());
            QRegion next;
            switch (mode) {
            case RGN_AND: next = current.intersected(*exact); break;
            case RGN_OR: next = current.united(*exact); break;
            case RGN_XOR: next = current.xored(*exact); break;
            case RGN_DIFF: next = current.subtracted(*exact); break;
            case RGN_COPY: next = *exact; break;
            default: return;
            }
            // A region past 4000 rectangles becomes its bounding box.
            if (next.rectCount() > kMaxClipRects)
                next = QRegion(next.boundingRect());
            m_s.clipRegion = next;
            // The outline is emptied so that only the region describes the clip.
            m_s.clip = QPainterPath();
            m_s.hasClip = true;
            ApplyClip();
            return;
        }
        // A region on the left is first turned into an outline, and the result is kept as an
        // outline.
        QPainterPath current = !m_s.hasClip ? Everything() : m_s.clipRegion ? RegionPath(*m_s.clipRegion) : m_s.clip;
        m_s.clipRegion.reset();
        QPainterPath next;
        switch (mode) {
        case RGN_AND: next = current.intersected(region); break;
        case RGN_OR: next = current.united(region); break;
        // Outlines have no XOR of their own, so it is built as the union less the intersection.
        case RGN_XOR: next = current.united(region).subtracted(current.intersected(region)); break;
        case RGN_DIFF: next = current.subtracted(region); break;
        case RGN_COPY: next = region; break;
        default: return;
        }
        m_s.clip = Simple(next);
        m_s.hasClip = true;
        ApplyClip();
    }

    QPainterPath LogicalRectPath(const QRectF& r) const
    {
        // A logical rectangle as an outline in reference-device coordinates, rotated or sheared as
        // the transform requires.
        QPainterPath p;
        p.addRect(r.normalized());
        return LogicalToDevice().map(p);
    }

    // ---- records -------------------------------------------------------------------------

    static QRectF Box(const Reader& r, size_t at)
    {
        // Four 32-bit values, left, top, right and bottom, accepted in either order.
        return QRectF(QPointF(r.I32(at), r.I32(at + 4)), QPointF(r.I32(at + 8), r.I32(at + 12))).normalized();
    }
    static QPointF Point(const Reader& r, size_t at) { return QPointF(r.I32(at), r.I32(at + 4)); }

    // Reads `count` points at `at`, 32-bit or 16-bit; false when the record cannot hold them.
    static bool Points(const Reader& r, size_t at, uint64_t count, bool small, QVector<QPointF>& out)
    {
        // Comparing count with size / each first keeps count * each from overflowing: 2^62 points
        // fail that test before any multiplication.
        uint64_t each = small ? 4 : 8;
        if (count > r.Size() / each || !r.Has(at, size_t(count * each)))
            return false;
        out.resize(qsizetype(count));
        for (uint64_t i = 0; i < count; ++i) {
            size_t p = at + size_t(i * each);
            out[qsizetype(i)] = small ? QPointF(r.I16(p), r.I16(p + 2)) : QPointF(r.I32(p), r.I32(p + 4));
        }
        return true;
    }

    void Poly(uint32_t type, const Reader& r)
    {
        // The 16-bit forms map onto their 32-bit forms by the fixed offset between the two ranges.
        bool small = type >= EMR_POLYBEZIER16;
        uint32_t base = small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type;
        QVector<QPointF> pts;
        // Layout: bounds at 8, point count at 24, points from 28; an empty or short list draws
        // nothing.
        if (!Points(r, 28, r.U32(24), small, pts) || pts.isEmpty())
            return;
        QPainterPath path;
        switch (base) {
        case EMR_POLYGON:
            path.addPolygon(QPolygonF(pts));
            // Polygons close, use the current fill mode, and are both filled and stroked.
            path.closeSubpath();
            path.setFillRule(m_s.fillRule);
            Shape(path, true, true);
            break;
        case EMR_POLYLINE:
            // In a bracket a polyline always starts a new figure at its first point.
            if (m_inPath) {
                QTransform t = LogicalToDevice();
                m_path.moveTo(t.map(pts[0]));
                for (qsizetype i = 1; i < pts.size(); ++i)
                    m_path.lineTo(t.map(pts[i]));
                return;
            }
            path.addPolygon(QPolygonF(pts));
            Shape(path, false, true);
            break;
        case EMR_POLYLINETO:
            if (m_inPath) {
                // Each point goes through Line, which joins it to the figure being built, and the
                // current position follows it.
                for (const QPointF& p : pts) {
                    Line(m_s.current, p);
                    m_s.current = p;
                }
                return;
            }
            path.moveTo(m_s.current);
            for (const QPointF& p : pts)
                path.lineTo(p);
            m_s.current = pts.last();
            Shape(path, false, true);
            break;
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO: {
            qsizetype i = 0;
            if (base == EMR_POLYBEZIER)
                path.moveTo(pts[i++]);
            else
                path.moveTo(m_s.current);
            // Each curve takes three points and leftovers are ignored. Seven points for
            // EMR_POLYBEZIER give a start and two curves; six for EMR_POLYBEZIERTO give two curves
            // from the current position.
            for (; i + 2 < pts.size(); i += 3)
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            if (base == EMR_POLYBEZIERTO)
                m_s.current = path.currentPosition();
            // In a bracket the figure joins the one it continues.
            if (m_inPath)
                AppendContinuing(path);
            else
                Shape(path, false, true);
            break;
        }
        default: break;
        }
    }

    // Adds an open figure to the path bracket, joining it to the figure it continues.
    void AppendContinuing(const QPainterPath& logical)
    {
        QPainterPath d = LogicalToDevice().map(logical);
        // connectPath joins with a line from the current end, so a figure that starts exactly
        // there continues the same figure instead of opening a new one.
        if (m_path.elementCount() > 0 && d.elementCount() > 0 && m_path.currentPosition() == d.elementAt(0))
            m_path.connectPath(d);
        else
            m_path.addPath(d);
    }

    void PolyPoly(uint32_t type, const Reader& r)
    {
        bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
        bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
        // Layout: polygon count at 24, total points at 28, per-polygon counts from 32, then the
        // points; with two polygons the points start at 40.
        uint32_t nPolys = r.U32(24), total = r.U32(28);
        if (nPolys == 0 || nPolys > r.Size() / 4 || !r.Has(32, size_t(nPolys) * 4))
            return;
        QVector<QPointF> pts;
        if (!Points(r, 32 + size_t(nPolys) * 4, total, small, pts))
            return;
        QPainterPath path;
        path.setFillRule(m_s.fillRule);
        uint64_t used = 0;
        for (uint32_t i = 0; i < nPolys; ++i) {
            uint32_t n = r.U32(32 + size_t(i) * 4);
            // A count larger than the points left stops the whole record before anything is drawn.
            if (n > total - used)
                return;
            if (n > 0) {
                path.addPolygon(QPolygonF(pts.mid(qsizetype(used), qsizetype(n))));
                if (polygon)
                    path.closeSubpath();
            }
            used += n;
        }
        // Polygons are filled and stroked, polylines only stroked.
        Shape(path, polygon, true);
    }

    void PolyDraw(uint32_t type, const Reader& r)
    {
        bool small = type == EMR_POLYDRAW16;
        uint32_t count = r.U32(24);
        QVector<QPointF> pts;
        if (!Points(r, 28, count, small, pts))
            return;
        // One type byte per point follows the points.
        size_t typesAt = 28 + size_t(count) * (small ? 4 : 8);
        if (!r.Has(typesAt, count))
            return;
        QPainterPath path;
        // The figure starts at the current position, and the current position moves to wherever it
        // ends.
        path.moveTo(m_s.current);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t t = r.U8(typesAt + i);
            // Bit 0 closes the figure. The remaining value is 6 for a move, 2 for a line and 4 for
            // the first of three curve points; curve points without two successors are skipped.
            switch (t & ~1u) {
            case 6: path.moveTo(pts[i]); break;
            case 2: path.lineTo(pts[i]); break;
            case 4:
                if (i + 2 < count) {
                    path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
                    i += 2;
                }
                break;
            default: break;
            }
            if (t & 1)
                path.closeSubpath();
        }
        m_s.current = path.currentPosition();
        if (m_inPath)
            AppendContinuing(path);
        else
            Shape(path, false, true);
    }

    double AngleOf(const QRectF& box, QPointF p) const
    {
        // Measures the angle on the ellipse scaled to a circle, with y negated so that angles run
        // counterclockwise on the page, as QPainterPath::arcTo takes them. In box (0, 0, 200,
        // 100), point (200, 50) is 0 degrees and (100, 0) is 90; degenerate boxes give 0.
        QPointF c = box.center();
        double rx = box.width() / 2, ry = box.height() / 2;
        if (rx <= 0 || ry <= 0)
            return 0;
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
    }

    void Arc(uint32_t type, const Reader& r)
    {
        QRectF box = Box(r, 8);
        if (box.isEmpty())
            return;
        double a0 = AngleOf(box, Point(r, 24)), a1 = AngleOf(box, Point(r, 32));
        // The sweep runs from start to end in the chosen direction: counterclockwise within (0,
        // 360], clockwise within [-360, 0). Equal angles give a full turn, and start 90 with end 0
        // counterclockwise gives 270.
        double sweep = a1 - a0;
        if (m_s.clockwise) {
            while (sweep >= 0)
                sweep -= 360;
        } else {
            while (sweep <= 0)
                sweep += 360;
        }
        QPainterPath path;
        // A pie closes through the centre and a chord closes straight across. An arc starts at its
        // first point, while ArcTo draws a line from the current position to the arc's start and
        // moves the current position to its end.
        if (type == EMR_PIE) {
            path.moveTo(box.center());
            path.arcTo(box, a0, sweep);
            path.closeSubpath();
        } else if (type == EMR_ARCTO) {
            path.moveTo(m_s.current);
            path.arcTo(box, a0, sweep);
            m_s.current = path.currentPosition();
        } else {
            path.arcMoveTo(box, a0);
            path.arcTo(box, a0, sweep);
            if (type == EMR_CHORD)
                path.closeSubpath();
        }
        if (m_inPath && type == EMR_ARCTO)
            AppendContinuing(path);
        else
            Shape(path, type == EMR_PIE || type == EMR_CHORD, true);
    }

    void SelectObject(uint32_t index)
    {
        // Stock objects use fixed colours; unknown stock indexes change nothing.
        if (index & kStockObject) {
            switch (index & ~kStockObject) {
            case WHITE_BRUSH: m_s.brush = BrushObj{BS_SOLID, Qt::white, 0, {}}; break;
            case LTGRAY_BRUSH: m_s.brush = BrushObj{BS_SOLID, QColor(192, 192, 192), 0, {}}; break;
            case GRAY_BRUSH: m_s.brush = BrushObj{BS_SOLID, QColor(128, 128, 128), 0, {}}; break;
            case DKGRAY_BRUSH: m_s.brush = BrushObj{BS_SOLID, QColor(64, 64, 64), 0, {}}; break;
            case BLACK_BRUSH: m_s.brush = BrushObj{BS_SOLID, Qt::black, 0, {}}; break;
            case NULL_BRUSH: m_s.brush = BrushObj{BS_NULL, Qt::white, 0, {}}; break;
            case WHITE_PEN: m_s.pen = PenObj{PS_SOLID, 0, true, Qt::white, {}}; break;
            case BLACK_PEN: m_s.pen = PenObj{PS_SOLID, 0, true, Qt::black, {}}; break;
            case NULL_PEN: m_s.pen = PenObj{PS_NULL, 0, true, Qt::black, {}}; break;
            case SYSTEM_FONT:
            // Both stock fonts reset to the FontObj defaults.
            case DEFAULT_GUI_FONT: m_s.font = FontObj(); break;
            default: break;
            }
            return;
        }
        // A handle outside the table, or one deleted or never created, changes nothing.
        if (index >= m_objects.size())
            return;
        const Object& o = m_objects[index];
        if (auto* p = std::get_if<PenObj>(&o))
            m_s.pen = *p;
        else if (auto* b = std::get_if<BrushObj>(&o))
            m_s.brush = *b;
        else if (auto* f = std::get_if<FontObj>(&o))
            m_s.font = *f;
    }

    void Store(uint32_t index, Object object)
    {
        // Handle 0 is never stored, and handles past the table size are dropped.
        if (index == 0 || index >= m_objects.size())
            return;
        m_objects[index] = std::move(object);
    }

    QImage Bitmap(const Reader& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits) const
    {
        // Offsets and sizes count from the record's start, and both ranges must lie inside the
        // record before Decode sees them.
        if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
            return {};
        return dib::Decode(r.Data(offBmi), cbBmi, cbBits ? r.Data(offBits) : nullptr, cbBits);
    }

    void Blit(const QRectF& dest, const QImage& image, QRectF source, uint32_t rop, bool bottomUp)
    {
        if (m_inPath || dest.width() == 0 || dest.height() == 0 || !UseLogical())
            return;
        // Without an image only three raster operations draw, those painting black, white or the
        // brush; any other is skipped.
        if (image.isNull()) {
            QColor fill;
            if (rop == 0x00000042)
                fill = Qt::black;
            else if (rop == 0x00FF0062)
                fill = Qt::white;
            else if (rop == 0x00F00021) {
                m_painter.fillRect(dest.normalized(), MakeBrush());
                return;
            } else
                return;
            m_painter.fillRect(dest.normalized(), fill);
            return;
        }
        // The record counts source rows from the top, while a bottom-up image stores its last row
        // first: height 100 with source top 10 and height 20 gives top 70.
        if (bottomUp)
            source.moveTop(image.height() - source.top() - source.height());
        source = source.normalized().intersected(QRectF(image.rect()));
        if (source.isEmpty())
            return;
        QImage img = image;
        // Negative destination extents mirror the copied part of the source on that axis.
        bool flipX = dest.width() < 0, flipY = dest.height() < 0;
        if (flipX || flipY) {
            img = image.copy(source.toAlignedRect()).mirrored(flipX, flipY);
            source = QRectF(img.rect());
        }
        m_painter.drawImage(dest.normalized(), img, source);
    }

    void Text(QPointF reference, QString text, const QVector<quint32>* glyphs, uint32_t options,
              QRectF rect, const std::vector<double>* dxLogical)
    {
        // Nothing is drawn in a path bracket, nor without text or glyphs.
        if (m_inPath || (text.isEmpty() && (!glyphs || glyphs->isEmpty())))
            return;
        QTransform l2d = LogicalToDevice();
        if (!Finite(l2d))
            return;
        double sx = std::hypot(l2d.m11(), l2d.m12()), sy = std::hypot(l2d.m21(), l2d.m22());
        if (!(sx > 0) || !(sy > 0))
            return;
        const FontObj& f = m_s.font;
        double em = 0;
        // For a positive height: a cell of 20 at sy 1, where a 1-pixel em has a cell 1.25 high,
        // gives an em of 16.
        if (f.height < 0)
            em = -double(f.height) * sy;
        else if (f.height > 0)  // a cell height: ascent plus descent
            em = f.height * sy / TextMetrics(f.face, f.weight ? f.weight : 400, f.italic, 1).Height();
        else
            em = 12;  // the platform's default height in device pixels
        // The em as seen on the painter's device; outside 0.05 to 20,000 pixels nothing is drawn.
        double emTarget = em * m_refScale;
        if (!std::isfinite(em) || emTarget < 0.05 || emTarget > 20000)
            return;
        TextMetrics tm(f.face, f.weight ? f.weight : 400, f.italic, em);
        qsizetype n = glyphs ? glyphs->size() : text.size();
        std::vector<double> advances;
        // Per-character advances from the record are scaled by sx, and text without them is
        // measured. Glyph indexes without them get none, so their total stays 0.
        if (dxLogical && dxLogical->size() >= size_t(n)) {
            advances.resize(size_t(n));
            for (qsizetype i = 0; i < n; ++i)
                advances[size_t(i)] = (*dxLogical)[size_t(i)] * sx;
        } else if (!glyphs) {
            advances = tm.Advances(text);
        }
        double total = 0;
        for (double a : advances)
            total += a;

        uint32_t align = m_s.textAlign;
        // TA_UPDATECP draws at the current position instead of the record's reference point.
        if (align & TA_UPDATECP)
            reference = m_s.current;
        QPointF origin = l2d.map(reference);
        // The world transform's rotation less the escapement: 900 tenths turns text 90 degrees
        // counterclockwise on the page.
        double angle = std::atan2(l2d.m12(), l2d.m11()) * 180 / M_PI - f.escapement / 10.0;
        double x0 = 0;
        // Right alignment moves the start left by the whole advance and centring by half; left
        // alignment leaves it.
        switch (align & 6) {
        case TA_RIGHT_: x0 = -total; break;
        case TA_CENTER_: x0 = -total / 2; break;
        default: break;
        }
        double baseline = 0;
        // Text is drawn from its baseline: top alignment puts the baseline one ascent below the
        // reference, bottom alignment one descent above it.
        switch (align & 24) {
        case TA_BASELINE: baseline = 0; break;
        case TA_BOTTOM: baseline = -tm.Descent(); break;
        default: baseline = tm.Ascent(); break;
        }
        // Left-aligned text moves the current position past itself, and right-aligned text keeps
        // the reference; centred text leaves it as it was.
        if (align & TA_UPDATECP) {
            if ((align & 6) == 0)
                m_s.current = l2d.inverted().map(origin + QPointF(total, 0));
            else if ((align & 6) == TA_RIGHT_)
                m_s.current = reference;
        }

        // ETO_OPAQUE first paints the record's rectangle in the background colour.
        if ((options & ETO_OPAQUE) && !rect.isEmpty() && UseLogical())
            m_painter.fillRect(rect.normalized(), m_s.bkColor);
        bool clipped = (options & ETO_CLIPPED) && rect.isValid();
        // The record's own clip lives inside a save/restore pair, so it does not outlast the
        // record.
        if (clipped) {
            if (!UseLogical())
                return;
            m_painter.save();
            m_painter.setClipRect(rect.normalized(), Qt::IntersectClip);
        }
        // Rotation and alignment apply in reference-device pixels about the reference point,
        // followed by m_base.
        QTransform textTransform = QTransform().rotate(angle) * QTransform::fromTranslate(origin.x(), origin.y()) * m_base;
        if (Finite(textTransform) && GlyphsFit(textTransform, tm.PixelSize())) {
            m_painter.setTransform(textTransform);
            // An opaque background mode fills the text's box when the record has not painted its
            // own rectangle.
            if (m_s.bkMode == BKMODE_OPAQUE && !(options & ETO_OPAQUE))
                m_painter.fillRect(QRectF(x0, baseline - tm.Ascent(), total, tm.Height()), m_s.bkColor);
            m_painter.setPen(m_s.textColor);
            // Right-to-left applies to text only. Outlines replace glyph bitmaps when the
            // transform stretches one axis too far.
            TextMetrics::Decoration d{f.underline, f.strikeOut,
                                      !glyphs && ((align & TA_RTLREADING_) || (options & ETO_RTLREADING)),
                                      !GlyphBitmapsFit(textTransform, tm.PixelSize())};
            if (glyphs)
                tm.DrawGlyphs(m_painter, QPointF(x0, baseline), *glyphs, advances, d);
            else
                tm.Draw(m_painter, QPointF(x0, baseline), text, advances, d);
        }
        if (clipped)
            m_painter.restore();
    }

    // The font engine renders glyphs as bitmaps under the painter's transform; keep them to
    // sizes and shapes it can render (hostile frames and transforms can stretch one axis
    // without bound while the area stays plausible).
    static bool GlyphsFit(const QTransform& t, double em)
    {
        // An em of 12 under scale 0.25 gives a largest extent of 3 and an area of 0.0625 * 144 =
        // 9, both within bounds.
        double nx = std::hypot(t.m11(), t.m12()), ny = std::hypot(t.m21(), t.m22());
        double big = std::max(nx, ny) * em;
        return big <= 20000 && std::abs(t.determinant()) * em * em >= 0.01;
    }
    // Glyph bitmaps only where the transform is close to a plain scale; elsewhere outlines.
    static bool GlyphBitmapsFit(const QTransform& t, double em)
    {
        double nx = std::hypot(t.m11(), t.m12()), ny = std::hypot(t.m21(), t.m22());
        double big = std::max(nx, ny) * em;
        double det = std::abs(t.determinant()) * em * em;
        // big squared at most 4 * det lets the longer axis be at most four times the shorter, so a
        // 5 to 1 stretch falls back to outlines.
        return big <= 4096 && big * big <= 4 * det;
    }

    void ExtTextOut(uint32_t type, const Reader& r)
    {
        // Layout from 36: reference point, character count at 44, string offset at 48, options at
        // 52, rectangle at 56 to 71 and advance offset at 72. Offsets count from the record's
        // start.
        QPointF reference = Point(r, 36);
        uint32_t n = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
        QRectF rect = QRectF(QPointF(r.I32(56), r.I32(60)), QPointF(r.I32(64), r.I32(68)));
        if (!r.Ok() || n == 0)
            return;
        bool wide = type == EMR_EXTTEXTOUTW;
        size_t unit = wide ? 2 : 1;
        // Comparing n with size / unit first keeps n * unit from overflowing.
        if (n > r.Size() / unit || !r.Has(offString, size_t(n) * unit))
            return;
        QString text;
        QVector<quint32> glyphs;
        bool glyphIndex = (options & ETO_GLYPH_INDEX) != 0;
        if (wide) {
            if (glyphIndex) {
                glyphs.resize(qsizetype(n));
                for (uint32_t i = 0; i < n; ++i)
                    glyphs[qsizetype(i)] = r.U16(offString + size_t(i) * 2);
            } else {
                text.resize(qsizetype(n));
                for (uint32_t i = 0; i < n; ++i)
                    text[qsizetype(i)] = QChar(r.U16(offString + size_t(i) * 2));
            }
        } else {
            // The narrow form reads its bytes as Latin-1.
            text = QString::fromLatin1(reinterpret_cast<const char*>(r.Data(offString)), qsizetype(n));
        }
        std::vector<double> dx;
        // With ETO_PDY advances come as x, y pairs, of which only x is used.
        size_t step = (options & ETO_PDY) ? 8 : 4;
        // Advances are used only when their offset is set and the whole array lies inside the
        // record.
        if (offDx != 0 && n <= r.Size() / step && r.Has(offDx, size_t(n) * step)) {
            dx.resize(n);
            for (uint32_t i = 0; i < n; ++i)
                dx[i] = r.I32(offDx + size_t(i) * step);
        }
        Text(reference, text, glyphIndex ? &glyphs : nullptr, options, rect, dx.empty() ? nullptr : &dx);
    }

    void SmallTextOut(const Reader& r)
    {
        // Layout: reference at 8, count at 16 and options at 20. The rectangle follows at 36
        // unless ETO_NO_RECT is set, then the characters, one byte each with ETO_SMALL_CHARS and
        // two bytes otherwise.
        QPointF reference = Point(r, 8);
        uint32_t n = r.U32(16), options = r.U32(20);
        size_t at = 36;
        QRectF rect;
        if (!(options & ETO_NO_RECT)) {
            rect = QRectF(QPointF(r.I32(36), r.I32(40)), QPointF(r.I32(44), r.I32(48)));
            at += 16;
        }
        bool small = options & ETO_SMALL_CHARS;
        size_t unit = small ? 1 : 2;
        if (n == 0 || n > r.Size() / unit || !r.Has(at, size_t(n) * unit))
            return;
        QString text;
        if (small) {
            text = QString::fromLatin1(reinterpret_cast<const char*>(r.Data(at)), qsizetype(n));
        } else {
            text.resize(qsizetype(n));
            for (uint32_t i = 0; i < n; ++i)
                text[qsizetype(i)] = QChar(r.U16(at + size_t(i) * 2));
        }
        // With glyph indexes, each character code stands for a glyph index.
        if (options & ETO_GLYPH_INDEX) {
            QVector<quint32> glyphs;
            for (QChar c : text)
                glyphs.append(c.unicode());
            Text(reference, QString(), &glyphs, options, rect, nullptr);
        } else {
            Text(reference, text, nullptr, options, rect, nullptr);
        }
    }

    // A zero extent would divide by zero in PageTransform, so such records are ignored.
    bool ValidExtent(const Reader& r) const { return r.I32(8) != 0 && r.I32(12) != 0; }

    void Record(uint32_t type, const Reader& r)
    {
        switch (type) {
        case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIER: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
        case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIER16: case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            Poly(type, r);
            break;
        case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
            PolyPoly(type, r);
            break;
        case EMR_POLYDRAW: case EMR_POLYDRAW16: PolyDraw(type, r); break;
        case EMR_SETWINDOWEXTEX:
            if (ValidExtent(r))
                m_s.windowExt = QSizeF(r.I32(8), r.I32(12));
            break;
        case EMR_SETWINDOWORGEX: m_s.windowOrg = Point(r, 8); break;
        case EMR_SETVIEWPORTEXTEX:
            if (ValidExtent(r))
                m_s.viewportExt = QSizeF(r.I32(8), r.I32(12));
            break;
        case EMR_SETVIEWPORTORGEX: m_s.viewportOrg = Point(r, 8); break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: {
            double xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
            if (xn == 0 || xd == 0 || yn == 0 || yd == 0)
                break;
            QSizeF& ext = type == EMR_SCALEVIEWPORTEXTEX ? m_s.viewportExt : m_s.windowExt;
            // Scales each axis by numerator over denominator: width 100 with 3 / 2 becomes 150.
            ext = QSizeF(ext.width() * xn / xd, ext.height() * yn / yd);
            break;
        }
        case EMR_SETMAPMODE: {
            uint32_t mode = r.U32(8);
            // Out-of-range modes leave the mode unchanged.
            if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC)
                m_s.mapMode = mode;
            break;
        }
        case EMR_SETBKMODE: m_s.bkMode = r.U32(8); break;
        // Mode 2 is winding; any other value is alternate, odd-even.
        case EMR_SETPOLYFILLMODE: m_s.fillRule = r.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case EMR_SETTEXTALIGN: m_s.textAlign = r.U32(8); break;
        case EMR_SETTEXTCOLOR: m_s.textColor = ColorRef(r.U32(8)); break;
        case EMR_SETBKCOLOR: m_s.bkColor = ColorRef(r.U32(8)); break;
        case EMR_SETARCDIRECTION: m_s.clockwise = r.U32(8) == 2; break;
        case EMR_MOVETOEX:
            m_s.current = Point(r, 8);
            // In a bracket a move starts a new figure at that point.
            if (m_inPath)
                m_path.moveTo(LogicalToDevice().map(m_s.current));
            break;
        case EMR_LINETO: {
            QPointF to = Point(r, 8);
            Line(m_s.current, to);
            m_s.current = to;
            break;
        }
        case EMR_SETPIXELV: {
            if (m_inPath || !UseLogical())
                break;
            // Fills one reference-device pixel at the floored position, in the colour at offset
            // 16.
            QPointF p = LogicalToDevice().map(Point(r, 8));
            m_painter.setTransform(m_base);
            m_painter.fillRect(QRectF(std::floor(p.x()), std::floor(p.y()), 1, 1), ColorRef(r.U32(16)));
            break;
        }
        case EMR_RECTANGLE: Rect(Box(r, 8), true, true); break;
        case EMR_ELLIPSE: {
            QPainterPath p;
            p.addEllipse(Box(r, 8));
            Shape(p, true, true);
            break;
        }
        case EMR_ROUNDRECT: {
            QPainterPath p;
            // The corner ellipse's width and height, at 24 and 28, are halved into radii.
            p.addRoundedRect(Box(r, 8), std::abs(double(r.I32(24))) / 2, std::abs(double(r.I32(28))) / 2);
            Shape(p, true, true);
            break;
        }
        case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: Arc(type, r); break;
        case EMR_ANGLEARC: {
            QPointF c = Point(r, 8);
            // Radius at 16, start and sweep as floats at 20 and 24. The sweep is held to ten turns
            // either way, and a line joins the current position to the arc's start.
            double radius = r.U32(16), start = r.F32(20), sweep = r.F32(24);
            if (!std::isfinite(start) || !std::isfinite(sweep) || radius > kMaxCoordinate)
                break;
            QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
            QPainterPath p;
            p.moveTo(m_s.current);
            p.arcTo(box, start, std::clamp(sweep, -3600.0, 3600.0));
            m_s.current = p.currentPosition();
            if (m_inPath)
                AppendContinuing(p);
            else
                Shape(p, false, true);
            break;
        }
        case EMR_SAVEDC:
            // Saves beyond kMaxSavedStates are dropped.
            if (m_saved.size() < kMaxSavedStates)
                m_saved.push_back(m_s);
            break;
        case EMR_RESTOREDC: {
            // A negative value counts back from the latest save; a positive one is a 1-based
            // index. With three saves, -1 restores the third and keeps two, while 1 restores the
            // first and keeps none. Out-of-range values change nothing. The clip is reapplied
            // because it is restored too.
            int32_t n = r.I32(8);
            size_t keep;
            if (n < 0) {
                if (size_t(-int64_t(n)) > m_saved.size())
                    break;
                keep = m_saved.size() - size_t(-int64_t(n));
            } else if (n > 0 && size_t(n) <= m_saved.size()) {
                keep = size_t(n) - 1;
            } else {
                break;
            }
            m_s = m_saved[keep];
            m_saved.resize(keep);
            ApplyClip();
            break;
        }
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: {
            // Six floats at 8 to 31, in QTransform's own order: m11, m12, m21, m22, dx, dy.
            QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
            // Mode 1 resets to identity, 2 applies x before the current transform, 3 after it, and
            // 4 replaces it; others change nothing. In QTransform products the left factor applies
            // first.
            uint32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U32(32);
            if (mode == 1) {
                m_s.world = QTransform();
                break;
            }
            if (!r.Ok() || !Finite(x))
                break;
            if (mode == 2)
                m_s.world = x * m_s.world;
            else if (mode == 3)
                m_s.world = m_s.world * x;
            else if (mode == 4)
                m_s.world = x;
            break;
        }
        case EMR_SELECTOBJECT: SelectObject(r.U32(8)); break;
        case EMR_DELETEOBJECT: {
            uint32_t i = r.U32(8);
            // Clears the slot. A pen, brush or font already selected stays in effect, since
            // selecting copied it.
            if (i < m_objects.size())
                m_objects[i] = std::monostate();
            break;
        }
        case EMR_CREATEPEN: {
            // Layout: handle 8, style 12, width 16, colour 24. Widths of 0 or 1 without
            // PS_GEOMETRIC are cosmetic, and negative widths become 0.
            if (!r.Has(8, 20))
                break;
            PenObj p;
            p.style = r.U32(12);
            p.width = r.I32(16);
            p.cosmetic = p.width <= 1 && (p.style & PS_GEOMETRIC) == 0;
            p.color = ColorRef(r.U32(24));
            if (p.width < 0)
                p.width = 0;
            Store(r.U32(8), p);
            break;
        }
        case EMR_EXTCREATEPEN: {
            // Layout: handle 8, style 28, width 32, brush style 36, colour 40, dash count 48,
            // dashes from 52. A null brush style makes the pen draw nothing.
            if (!r.Has(8, 44))
                break;
            PenObj p;
            p.style = r.U32(28);
            p.width = r.U32(32);
            p.cosmetic = (p.style & 0xF0000) != PS_GEOMETRIC;
            uint32_t brushStyle = r.U32(36);
            p.color = ColorRef(r.U32(40));
            if (brushStyle == BS_NULL)
                p.style = (p.style & ~0xFu) | PS_NULL;
            uint32_t entries = r.U32(48);
            if ((p.style & 0xF) == PS_USERSTYLE && entries > 0 && entries <= 64 && r.Has(52, size_t(entries) * 4)) {
                // Dashes are logical lengths divided by the width and held to 0.1 to 1000: width 2
                // with entries 6 and 2 gives 3 and 1.
                double w = p.width > 0 ? p.width : 1;
                for (uint32_t i = 0; i < entries; ++i)
                    p.dashes.append(std::max(0.1, std::min(1000.0, r.U32(52 + size_t(i) * 4) / w)));
                // An odd list repeats its last entry so that dashes and gaps pair up: 3, 1, 2
                // becomes 3, 1, 2, 2.
                if (p.dashes.size() % 2)
                    p.dashes.append(p.dashes.last());
            }
            if (p.width > kMaxCoordinate)
                p.width = kMaxCoordinate;
            Store(r.U32(8), p);
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            // Layout: handle 8, style 12, colour 16, hatch 20.
            if (!r.Has(8, 16))
                break;
            BrushObj b;
            b.style = r.U32(12);
            b.color = ColorRef(r.U32(16));
            b.hatch = r.U32(20);
            Store(r.U32(8), b);
            break;
        }
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH: {
            BrushObj b;
            b.style = BS_DIBPATTERNPT;
            b.color = Qt::black;
            // Bitmap offsets and sizes sit at 16 to 28. A pattern over 2^20 pixels is dropped, and
            // the brush then paints black.
            b.pattern = Bitmap(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28));
            if (b.pattern.width() * b.pattern.height() > 1 << 20)
                b.pattern = QImage();
            Store(r.U32(8), b);
            break;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            // Layout: handle 8, height 12, escapement 20, weight 28, the italic, underline and
            // strike-out bytes at 32 to 34, and up to 32 UTF-16 face characters from 40.
            if (!r.Has(8, 4 + 28))
                break;
            FontObj f;
            f.height = r.I32(12);
            // The one int32 height with no positive counterpart is treated as the default, 0.
            if (f.height == std::numeric_limits<int32_t>::min())
                f.height = 0;
            // The escapement keeps its sign but stays under a full turn: 3700 becomes 100 and
            // -3700 becomes -100.
            f.escapement = r.I32(20) % 3600;
            f.weight = std::clamp(r.I32(28), 0, 1000);
            f.italic = r.U8(32) != 0;
            f.underline = r.U8(33) != 0;
            f.strikeOut = r.U8(34) != 0;
            QString face;
            for (size_t i = 0; i < 32 && r.Has(40 + i * 2, 2); ++i) {
                uint16_t c = r.U16(40 + i * 2);
                if (c == 0)
                    break;
                face.append(QChar(c));
            }
            if (!face.isEmpty())
                f.face = face;
            Store(r.U32(8), f);
            break;
        }
        case EMR_CREATEPALETTE: Store(r.U32(8), OtherObj()); break;
        case EMR_BEGINPATH:
            m_inPath = true;
            // Any earlier path is discarded; drawing records now add to m_path instead of
            // painting.
            m_path = QPainterPath();
            break;
        // The path is kept for a later fill, stroke, widen or clip record.
        case EMR_ENDPATH: m_inPath = false; break;
        case EMR_ABORTPATH:
            m_inPath = false;
            m_path = QPainterPath();
            break;
        case EMR_CLOSEFIGURE:
            if (m_inPath)
                m_path.closeSubpath();
            break;
        case EMR_FILLPATH: StrokeFillPath(true, false); break;
        case EMR_STROKEPATH: StrokeFillPath(false, true); break;
        case EMR_STROKEANDFILLPATH: StrokeFillPath(true, true); break;
        case EMR_WIDENPATH:
            if (!m_path.isEmpty()) {
                QPainterPathStroker stroker(MakePen(LogicalToDevice()));
                // The path becomes the outline of its own stroke with the selected pen.
                m_path = Simple(stroker.createStroke(m_path));
            }
            break;
        case EMR_SELECTCLIPPATH:
            if (!m_path.isEmpty()) {
                // The path is consumed, and the combining mode is read at offset 8.
                QPainterPath p = Simple(m_path);
                p.setFillRule(m_s.fillRule);
                m_path = QPainterPath();
                CombineClip(p, r.U32(8));
            }
            break;
        // The outline is always passed, and whole pixels too when the transform keeps the
        // rectangle exact.
        case EMR_INTERSECTCLIPRECT: CombineClip(LogicalRectPath(Box(r, 8)), RGN_AND, ExactRect(Box(r, 8))); break;
        case EMR_EXCLUDECLIPRECT: CombineClip(LogicalRectPath(Box(r, 8)), RGN_DIFF, ExactRect(Box(r, 8))); break;
        case EMR_OFFSETCLIPRGN:
            if (m_s.hasClip) {
                QTransform t = LogicalToDevice();
                // The offset is mapped as a vector, the difference of two mapped points, so the
                // transform's translation drops out. A whole-pixel offset moves a pixel clip as it
                // stands; any other offset turns it into an outline.
                QPointF d = t.map(Point(r, 8)) - t.map(QPointF(0, 0));
                if (std::isfinite(d.x()) && std::isfinite(d.y())) {
                    if (m_s.clipRegion && d == QPointF(d.toPoint()) && std::abs(d.x()) < kMaxCoordinate &&
                        std::abs(d.y()) < kMaxCoordinate) {
                        m_s.clipRegion->translate(d.toPoint());
                    } else {
                        if (m_s.clipRegion)
                            m_s.clip = RegionPath(*m_s.clipRegion);
                        m_s.clipRegion.reset();
                        m_s.clip.translate(d);
                    }
                    ApplyClip();
                }
            }
            break;
        case EMR_EXTSELECTCLIPRGN: {
            uint32_t cb = r.U32(8), mode = r.U32(12);
            // Layout: data size 8, mode 12, a 32-byte region header from 16 with the rectangle
            // count at 24, rectangles from 48. Missing data with RGN_COPY removes the clip; with
            // any other mode it changes nothing.
            if (cb == 0 || !r.Has(16, cb) || cb < 32) {
                if (mode == RGN_COPY) {
                    m_s.hasClip = false;
                    m_s.clip = QPainterPath();
                    m_s.clipRegion.reset();
                    ApplyClip();
                }
                break;
            }
            uint32_t count = r.U32(16 + 8);
            // The count must fit the data: 64 bytes hold (64 - 32) / 16 = 2 rectangles.
            if (count > (cb - 32) / 16)
                break;
            QRegion area;
            // At most 1000 rectangles are read, and those outside ±kMaxCoordinate are left out.
            // They are taken as reference-device pixels, with no transform applied.
            uint32_t used = std::min<uint32_t>(count, 1000);
            for (uint32_t i = 0; i < used; ++i) {
                QRectF b = Box(r, 48 + size_t(i) * 16);
                if (std::abs(b.left()) < kMaxCoordinate && std::abs(b.right()) < kMaxCoordinate &&
                    std::abs(b.top()) < kMaxCoordinate && std::abs(b.bottom()) < kMaxCoordinate)
                    area += b.toRect();
            }
            if (area.rectCount() > kMaxClipRects)
                area = QRegion(area.boundingRect());
            CombineClip(RegionPath(area), mode, area);
            break;
        }
        case EMR_STRETCHDIBITS: {
            // Layout: destination corner 24, source rectangle 32 to 44, bitmap offsets 48 to 60,
            // raster operation 68, destination size 72 and 76.
            QImage img = Bitmap(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
            Blit(QRectF(r.I32(24), r.I32(28), r.I32(72), r.I32(76)), img,
                 QRectF(r.I32(32), r.I32(36), r.I32(40), r.I32(44)), r.U32(68), BottomUp(r, r.U32(48), r.U32(52)));
            break;
        }
        case EMR_SETDIBITSTODEVICE: {
            QImage img = Bitmap(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
            // The destination takes the source's size, and the operation is always a copy.
            Blit(QRectF(r.I32(24), r.I32(28), r.I32(40), r.I32(44)), img,
                 QRectF(r.I32(32), r.I32(36), r.I32(40), r.I32(44)), SRCCOPY, BottomUp(r, r.U32(48), r.U32(52)));
            break;
        }
        case EMR_BITBLT:
        case EMR_STRETCHBLT: {
            // Layout: destination 24 to 36, raster operation 40, source corner 44, bitmap 84 to
            // 96. EMR_STRETCHBLT adds source extents at 100 and 104, while EMR_BITBLT copies at
            // the destination's size.
            QImage img = Bitmap(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96));
            QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
            QRectF src(r.I32(44), r.I32(48), type == EMR_STRETCHBLT ? r.I32(100) : r.I32(32),
                       type == EMR_STRETCHBLT ? r.I32(104) : r.I32(36));
            Blit(dest, img, src, r.U32(40), BottomUp(r, r.U32(84), r.U32(88)));
            break;
        }
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA: ExtTextOut(type, r); break;
        case EMR_SMALLTEXTOUT: SmallTextOut(r); break;
        default: break;  // palettes, colour management, comments and the rest change nothing we draw
        }
    }

    static bool BottomUp(const Reader& r, uint32_t offBmi, uint32_t cbBmi)
    {
        // A positive height means rows stored bottom-up; the core header keeps it as 16 bits at 6,
        // the others as 32 bits at 8. Without a readable header the answer is bottom-up.
        if (cbBmi < 12 || !r.Has(offBmi, 12))
            return true;
        if (r.U32(offBmi) == 12)
            return r.I16(offBmi + 6) > 0;
        return r.Has(offBmi, 12) && r.I32(offBmi + 8) > 0;
    }

    QPainter& m_painter;
    const uchar* m_data;
    size_t m_size;
    QRectF m_target;
    QTransform m_base;  // reference device pixels to the painter's device
    // Geometric mean of m_base's two scales; Text compares glyph sizes against it.
    double m_refScale = 1;
    QPointF m_pxPerMm;
    DcState m_s;
    // Copies made by SaveDC, the most recent last.
    std::vector<DcState> m_saved;
    // Indexed by handle; a slot holds monostate until an object is created and again after
    // deletion.
    std::vector<Object> m_objects;
    // True between EMR_BEGINPATH and EMR_ENDPATH or EMR_ABORTPATH.
    bool m_inPath = false;
    QPainterPath m_path;  // reference-device coordinates
    QRect m_clipWindow;   // reference-device pixels
    // Counts outline combinations over the whole playback; RestoreDC does not lower it.
    int m_outlineClips = 0;
};

}  // namespace

// Does nothing on an inactive painter; otherwise one Player plays the bytes and is then discarded.
void PlayEmf(QPainter& painter, const QByteArray& bytes, const QRectF& target)
{
    if (!painter.isActive())
        return;
    Player(painter, bytes, target).Run();
}

}  // namespace vp
