/*
 * Draws barcodes into their box, both when printing and in the design view. Encode turns the data
 * into a symbol and keeps the result, so only new data, a new type or a new error level encodes
 * again. PrintAt and PaintDesignLook both pass that symbol to DrawSymbol. DrawSymbol scales
 * modules to whole device pixels, then places them with quiet zones, alignment and rotation. It
 * returns a message when the symbol does not fit. DrawError shows that message, or an encoding
 * error, in red in place of the symbol.
 */
#include "library/VmExtra/VmBarcode.h"

#include "library/Vm3Const/Vm3Const.h"
#include "platform/core/LengthUnits.h"
#include "platform/core/Rounding.h"
#include "platform/draw/Canvas.h"

#include <algorithm>

namespace {

// Whole device pixels per module along one device axis.
int ModulePixels(double moduleSize, long double scale)
{
    // Rounding can give 0 for small modules, so at least one pixel is used: 0.1 × 2 = 0.2 gives 1,
    // and 0.3 × 5 = 1.5 rounds to 2.
    return std::max(1, int(vp::RoundHalfEven(moduleSize * scale)));
}

}  // namespace

TVmCustomBarcode::TVmCustomBarcode(vp::Component* owner) : TVmPrintable(owner)
{
    SetControlColor(Qt::white);
}

TVmCustomBarcode::~TVmCustomBarcode() = default;

// Drops the cached encoding so the next Encode computes it again. Only the setters of inputs to
// VmEncodeBarcode (type and error level) call this; the others only invalidate.
void TVmCustomBarcode::ForgetEncoding()
{
    m_encoded = false;
    m_encoding = {};
    Invalidate();
}

void TVmCustomBarcode::SetBarcodeType(TVmBarcodeType type)
{
    m_type = type;
    ForgetEncoding();
}

// Keeps the size within 0.1 to 1000, so 0.05 becomes 0.1 and 5000 becomes 1000.
void TVmCustomBarcode::SetModuleSize(double size)
{
    // A NaN fails the comparison and is taken as the smallest size too.
    m_moduleSize = size >= 0.1 ? std::min(size, 1000.0) : 0.1;
    Invalidate();
}

void TVmCustomBarcode::SetQuietZones(bool on)
{
    m_quietZones = on;
    Invalidate();
}

void TVmCustomBarcode::SetRotation(TVmBarcodeRotation rotation)
{
    m_rotation = rotation;
    Invalidate();
}

void TVmCustomBarcode::SetShowText(bool on)
{
    m_showText = on;
    Invalidate();
}

void TVmCustomBarcode::SetErrorLevel(TVmQRErrorLevel level)
{
    m_errorLevel = level;
    ForgetEncoding();
}

void TVmCustomBarcode::SetBarColor(const QColor& color)
{
    m_barColor = color;
    Invalidate();
}

const VmBarcodeEncoding& TVmCustomBarcode::Encode(const QString& data) const
{
    // A detail band prints the same code on many records only for fixed texts, but those print
    // on every record: keep the last encoding.
    if (!m_encoded || data != m_encodedData) {
        m_encoding = VmEncodeBarcode(m_type, data, m_errorLevel);
        m_encodedData = data;
        m_encoded = true;
    }
    return m_encoding;
}

void TVmCustomBarcode::PrintAt(const TVmPrintContext& context, int x, int y)
{
    if (!IsPrintEnabled())
        return;
    // Export runs draw nothing; a barcode hands no text to an export.
    if (vp::Canvas* canvas = context.Canvas()) {
        const QRect box = context.DeviceRect(Size()->NativeLeft() + x, Size()->NativeTop() + y,
                                             Size()->NativeWidth(), Size()->NativeHeight());
        if (!Transparent()) {
            canvas->SetBrush(vp::Brush{Color(), vp::BrushStyle::Solid});
            canvas->FillRect(box);
        }
        const QString data = PrintData();
        // Cleared on every print, so a record with empty data keeps no message from an earlier
        // record.
        m_lastError.clear();
        if (!data.isEmpty()) {
            const VmBarcodeEncoding& encoding = Encode(data);
            m_lastError = encoding.Symbol
                              ? DrawSymbol(*canvas, context.ScaleX(), context.ScaleY(), *encoding.Symbol, box)
                              : encoding.Error;
            if (!m_lastError.isEmpty())
                DrawError(*canvas, box, m_lastError);
        }
    }
    // The base print runs after the barcode is drawn, and also when there is no canvas.
    TVmPrintable::PrintAt(context, x, y);
}

QString TVmCustomBarcode::DrawSymbol(vp::Canvas& canvas, long double scaleX, long double scaleY,
                                     const VmBarcodeSymbol& symbol, const QRect& box) const
{
    // At 90 and 270 degrees the symbol's columns run along the device y axis, so each module size
    // takes the other axis's scale.
    const bool turned = m_rotation == br90 || m_rotation == br270;
    // u runs along the symbol's columns, v along its rows (across the bars of a linear code).
    const int mu = ModulePixels(m_moduleSize, turned ? scaleY : scaleX);
    const int mv = ModulePixels(m_moduleSize, turned ? scaleX : scaleY);
    const int quietLeft = m_quietZones ? symbol.QuietLeft : 0;
    const int quietRight = m_quietZones ? symbol.QuietRight : 0;
    const int quietTop = m_quietZones ? symbol.QuietTop : 0;
    const int quietBottom = m_quietZones ? symbol.QuietBottom : 0;

    const bool withText = m_showText && symbol.Linear && !symbol.HumanText.isEmpty();
    vp::FontSpec font = Font()->Spec();
    canvas.SetFont(font);
    // One text line is taken off the bottom of the box for the readable text, but only for linear
    // codes that show it.
    const int textHeight = withText ? canvas.TextHeight(QStringLiteral("W")) : 0;
    const QRect area(box.left(), box.top(), box.width(), box.height() - textHeight);

    const qint64 uTotal = qint64(quietLeft + symbol.Columns + quietRight) * mu;
    // A linear code's bars stretch over the whole area height (the width when turned), while a
    // matrix code uses whole modules per row. For example, 95 columns with quiet zones of 9 on
    // each side and mu = 2 give uTotal = 226.
    const qint64 vTotal = symbol.Linear ? (turned ? area.width() : area.height())
                                        : qint64(quietTop + symbol.Rows + quietBottom) * mv;
    const qint64 width = turned ? vTotal : uTotal;
    const qint64 height = turned ? uTotal : vTotal;
    // Fails when the symbol does not fit the area, or when the text leaves no room for the bars of
    // a linear code.
    if (vTotal <= 0 || width > area.width() || height > area.height())
        return Vm3Const().ctrls.BarcodeTooLarge.arg(VmBarcodeTypeName(m_type));
    int left = area.left();
    // For example, an area 200 wide and a symbol 120 wide start at 40 when centred, at 80 when
    // right-justified, and otherwise at the area's left.
    if (Alignment() == taCenter)
        left += int((area.width() - width) / 2);
    else if (Alignment() == taRightJustify)
        left += int(area.width() - width);
    const int top = area.top();
    // U and V are the symbol's extent along u and v before turning, used by place to mirror
    // positions.
    const int U = int(uTotal);
    const int V = int(vTotal);

    // A module run in (u, v) of the unturned symbol, to device pixels, turned clockwise.
    auto place = [&](int u, int v, int du, int dv) {
        // For example, br90 with V = 40 maps a bar at u = 10, v = 0, du = 2, dv = 40 to
        // QRect(left, top + 10, 40, 2), so the bars become horizontal.
        switch (m_rotation) {
        case br0:
            return QRect(left + u, top + v, du, dv);
        case br90:
            return QRect(left + V - v - dv, top + u, dv, du);
        case br180:
            return QRect(left + U - u - du, top + V - v - dv, du, dv);
        case br270:
            return QRect(left + v, top + U - u - du, dv, du);
        }
        return QRect();
    };

    canvas.SetBrush(vp::Brush{m_barColor, vp::BrushStyle::Solid});
    for (int row = 0; row < symbol.Rows; ++row) {
        // Each row of a linear symbol spans all of V from v = 0, with no top quiet zone.
        const int v = symbol.Linear ? 0 : (quietTop + row) * mv;
        const int dv = symbol.Linear ? V : mv;
        // One rectangle per run of dark modules: a bar of a linear code is one rectangle.
        for (int column = 0; column < symbol.Columns;) {
            if (!symbol.Dark(row, column)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < symbol.Columns && symbol.Dark(row, column))
                ++column;
            canvas.FillRect(place((quietLeft + start) * mu, v, (column - start) * mu, dv));
        }
    }

    if (withText) {
        canvas.SetTransparentBackground(true);
        canvas.SetTextAlign(vp::TA_CENTER | vp::TA_TOP);
        // Centred under the symbol, starting at its bottom edge, in the strip reserved for the
        // text.
        canvas.ExtTextOut(left + int(width / 2), top + int(height), symbol.HumanText, &box);
    }
    return QString();
}

void TVmCustomBarcode::DrawError(vp::Canvas& canvas, const QRect& box, const QString& error) const
{
    vp::FontSpec font = Font()->Spec();
    font.color = Qt::red;
    canvas.SetFont(font);
    canvas.SetTransparentBackground(true);
    canvas.SetTextAlign(vp::TA_LEFT | vp::TA_TOP);
    canvas.ExtTextOut(box.left(), box.top(), error, &box);
}

void TVmCustomBarcode::PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const
{
    TVmPrintable::PaintDesignLook(canvas, view);
    const QString data = DesignData();
    // Nothing is drawn over the base look while PrintActive() is true or there is no design data.
    if (PrintActive() || data.isEmpty())
        return;
    // The symbol as it will print, at the view's zoom on the screen.
    const long double scale = view.zoom * vp::units::PixelsPerTenthMM<long double>(view.dpi) / 100.0L;
    const QRect box = view.Client();
    const VmBarcodeEncoding& encoding = Encode(data);
    // Both axes use one scale: the zoom times pixels per tenth millimetre at the view's dpi,
    // divided by 100.
    const QString error = encoding.Symbol ? DrawSymbol(canvas, scale, scale, *encoding.Symbol, box) : encoding.Error;
    if (!error.isEmpty())
        DrawError(canvas, box, error);
}

// ---------------------------------------------------------------------------------------------
// TVmBarcode
// ---------------------------------------------------------------------------------------------

TVmBarcode::TVmBarcode(vp::Component* owner) : TVmCustomBarcode(owner) {}

void TVmBarcode::SetText(const QString& text)
{
    m_text = text;
    Invalidate();
}
