/*
 * Draws shapes and database pictures, both on the printed page and on the design surface. TVmPen
 * and TVmBrush hold drawing settings and invalidate their owner control whenever one changes.
 * TVmShape draws a rectangle, ellipse or lines in its box. PrintAt converts page units to device
 * pixels, while PaintDesignLook works in view pixels. TVmDBImage finds its field by name in
 * BeginPrinting, looks it up again on each print through CurrentField, and drops it in EndPrinting
 * or when its dataset is removed, so a print needs BeginPrinting first.
 */
#include "library/VmCtrls/VmCtrls.h"

#include "platform/draw/Canvas.h"
#include "platform/data/DataSet.h"
#include "platform/draw/Picture.h"
#include "platform/core/Rounding.h"
#include "library/VmPrntr/VmPrntr.h"
#include "platform/core/LengthUnits.h"

// ---------------------------------------------------------------------------------------------
// TVmPen, TVmBrush
// ---------------------------------------------------------------------------------------------

void TVmPen::SetColor(const QColor& color)
{
    // Every setter invalidates the owner, even when the value is unchanged.
    m_pen.color = color;
    m_owner->Invalidate();
}

void TVmPen::SetWidth(int width)
{
    m_pen.width = width;
    m_owner->Invalidate();
}

void TVmPen::SetStyle(TPenStyle style)
{
    // The value is converted by ordinal, so TPenStyle must keep the same order as vp::PenStyle.
    // The same applies to TBrushStyle and vp::BrushStyle.
    m_pen.style = vp::PenStyle(int(style));
    m_owner->Invalidate();
}

void TVmBrush::SetColor(const QColor& color)
{
    m_brush.color = color;
    m_owner->Invalidate();
}

void TVmBrush::SetStyle(TBrushStyle style)
{
    m_brush.style = vp::BrushStyle(int(style));
    m_owner->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// TVmShape
// ---------------------------------------------------------------------------------------------

TVmShape::TVmShape(vp::Component* owner)
    : TVmPrintable(owner), m_brush(new TVmBrush(this)), m_pen(new TVmPen(this))
{
    // The position stays as it is and the default box is 65 by 65.
    SetBounds(Left(), Top(), 65, 65);
}

void TVmShape::SetShape(TVmShapeType shape)
{
    m_shape = shape;
    Invalidate();
}

void TVmShape::PrintAt(const TVmPrintContext& context, int x, int y)
{
    vp::Canvas* drawing = context.Canvas();
    // Nothing is drawn without a canvas or while printing is disabled.
    if (!drawing || !IsPrintEnabled())
        return;
    vp::Canvas& canvas = *drawing;
    canvas.SetBrush(m_brush->Value());
    // The pen keeps its width in the device's own pixels, whatever the resolution.
    canvas.SetPen(m_pen->Value());
    // Edges stay in long double page units and are converted one corner at a time. A box with left
    // 10 and width 65 therefore ends at ToDeviceX(75), not at the converted left plus a converted
    // width.
    const long double l = Size()->NativeLeft() + x;
    const long double t = Size()->NativeTop() + y;
    const long double w = Size()->NativeWidth();
    const long double h = Size()->NativeHeight();
    auto line = [&](long double x1, long double y1, long double x2, long double y2) {
        canvas.MoveTo(context.ToDeviceX(x1), context.ToDeviceY(y1));
        canvas.LineTo(context.ToDeviceX(x2), context.ToDeviceY(y2));
    };
    // The switch has no default case, so a value outside the enum draws nothing.
    switch (m_shape) {
    case vmsRectangle:
        canvas.Rectangle(context.ToDeviceX(l), context.ToDeviceY(t), context.ToDeviceX(l + w),
                         context.ToDeviceY(t + h));
        break;
    case vmsCircle:
        canvas.Ellipse(context.ToDeviceX(l), context.ToDeviceY(t), context.ToDeviceX(l + w),
                       context.ToDeviceY(t + h));
        break;
    case vmsVertLine:
        // The half width is not truncated: a width of 65 puts the line at l + 32.5.
        line(l + w / 2, t, l + w / 2, t + h);
        break;
    case vmsHorLine:
        line(l, t + h / 2, l + w, t + h / 2);
        break;
    case vmsTopAndBottom:
        line(l, t, l + w, t);
        line(l, t + h, l + w, t + h);
        break;
    case vmsRightAndLeft:
        line(l, t, l, t + h);
        line(l + w, t, l + w, t + h);
        break;
    }
}

void TVmShape::PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const
{
    // During a print run the design look is not painted.
    if (PrintActive())
        return;
    TVmPrintable::PaintDesignLook(canvas, view);
    canvas.SetBrush(m_brush->Value());
    canvas.SetPen(m_pen->Value());
    const int l = view.origin.x();
    const int t = view.origin.y();
    const int w = view.width;
    const int h = view.height;
    auto line = [&canvas](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    switch (m_shape) {
    case vmsRectangle:
        canvas.Rectangle(l, t, l + w, t + h);
        break;
    case vmsCircle:
        canvas.Ellipse(l, t, l + w, t + h);
        break;
    case vmsVertLine:
        // Integer halves truncate here: 65 / 2 gives 32.
        line(l + w / 2, t, l + w / 2, t + h);
        break;
    case vmsHorLine:
        line(l, t + h / 2, l + w, t + h / 2);
        break;
    case vmsTopAndBottom:
        line(l, t, l + w, t);
        // The second line moves in by one pixel so that it falls on the box's last row. With t 0
        // and h 65 it lands on row 64. The print path draws at t + h instead.
        line(l, t + h - 1, l + w, t + h - 1);
        break;
    case vmsRightAndLeft:
        line(l, t, l, t + h);
        line(l + w - 1, t, l + w - 1, t + h);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// TVmDBImage
// ---------------------------------------------------------------------------------------------

TVmDBImage::TVmDBImage(vp::Component* owner) : TVmPrintable(owner)
{
    // The position stays as it is and the default box is 105 by 105.
    SetBounds(Left(), Top(), 105, 105);
}

TVmDBImage::~TVmDBImage() = default;

void TVmDBImage::SetCenter(bool on)
{
    // An unchanged value returns early and does not invalidate.
    if (m_center == on)
        return;
    m_center = on;
    Invalidate();
}

void TVmDBImage::SetStretch(bool on)
{
    if (m_stretch == on)
        return;
    m_stretch = on;
    Invalidate();
}

void TVmDBImage::SetDataSet(vp::DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet.Set(dataSet);
}

void TVmDBImage::Notification(vp::Component* component, vp::Operation operation)
{
    TVmPrintable::Notification(component, operation);
    // The base runs first. Only when this image's own dataset is removed is the binding dropped,
    // so that CurrentField returns null from then on.
    if (operation == vp::Operation::Remove && m_dataSet.Removed(component)) {
        m_field = nullptr;
        m_bound = false;
    }
}

void TVmDBImage::BeginPrinting()
{
    TVmPrintable::BeginPrinting();
    // If there is no dataset or no field with that name, the image stays unbound and the index is
    // -1.
    m_field = m_dataSet ? m_dataSet->FindField(m_dataField) : nullptr;
    m_bound = m_field != nullptr;
    m_fieldIndex = m_field ? m_field->Index() : -1;
}

void TVmDBImage::EndPrinting()
{
    m_field = nullptr;
    m_bound = false;
    TVmPrintable::EndPrinting();
}

vp::Field* TVmDBImage::CurrentField()
{
    if (!m_bound || !m_dataSet) {
        m_field = nullptr;
    } else if (m_dataSet->DefaultFields()) {
        // The pointer taken at the start of the run may be gone: take the field at its index
        // again, and by its name when the columns have moved.
        m_field = m_fieldIndex >= 0 && m_fieldIndex < m_dataSet->FieldCount()
                      ? m_dataSet->Fields(m_fieldIndex)
                      : nullptr;
        // Example: "Photo" was at index 2, and the reopened dataset has "Name" there. The names
        // differ, so FindField finds "Photo" at index 3 and that index is kept. If the search
        // fails, the field is null but the binding stays, so the next call searches again.
        if (!m_field || m_field->FieldName().compare(m_dataField, Qt::CaseInsensitive) != 0) {
            m_field = m_dataSet->FindField(m_dataField);
            if (m_field)
                m_fieldIndex = m_field->Index();
        }
    }
    return m_field;
}

void TVmDBImage::PrintAt(const TVmPrintContext& context, int x, int y)
{
    // An export run keeps one page open for the whole report: pictures would pile up in it.
    vp::Canvas* drawing = context.Canvas();
    // Without a canvas only the base printing runs.
    if (!drawing) {
        TVmPrintable::PrintAt(context, x, y);
        return;
    }
    vp::Canvas& canvas = *drawing;
    const TVmPrinter* device = context.Device();
    // The brush takes the control's colour, so FillRect below paints the background.
    canvas.SetBrush(vp::Brush{Color(), vp::BrushStyle::Solid});

    const vp::Field* field = CurrentField();
    if (field && vp::IsBlobKind(field->Kind())) {
        const QByteArray bytes = field->AsBytes();
        // Empty bytes give an empty picture and are not decoded.
        const vp::Picture picture = bytes.isEmpty() ? vp::Picture() : vp::Picture::FromBytes(bytes);
        const long double l = Size()->NativeLeft() + x;
        const long double t = Size()->NativeTop() + y;
        const long double w = Size()->NativeWidth();
        const long double h = Size()->NativeHeight();
        const int left = device->ToDeviceX(l);
        const int top = device->ToDeviceY(t);
        // The width and height are the converted far edges minus the converted near edges.
        const QRect box(left, top, device->ToDeviceX(l + w) - left, device->ToDeviceY(t + h) - top);
        if (m_stretch) {
            // A picture that is missing or has zero size leaves the stretched box filled with the
            // colour. When not stretching, such a picture draws nothing.
            if (picture.IsEmpty() || picture.Width() == 0 || picture.Height() == 0)
                canvas.FillRect(box);
            else
                picture.Draw(canvas, box);
        } else if (!picture.IsEmpty()) {
            canvas.IntersectClipRect(box);
            const long double ppi = VmScreenResolution();
            // Picture pixels are divided by the screen resolution to give inches, then turned into
            // tenths of a millimetre and scaled to device pixels. A picture 96 pixels wide at 96
            // per inch is 1 inch, which is 254 tenths times ScaleX. RoundHalfEven turns 2.5 into
            // 2.
            const int naturalW =
                int(vp::RoundHalfEven(picture.Width() / ppi * vp::units::TenthsMMPerInch * device->ScaleX()));
            const int naturalH =
                int(vp::RoundHalfEven(picture.Height() / ppi * vp::units::TenthsMMPerInch * device->ScaleY()));
            QRect target(box.left(), box.top(), naturalW, naturalH);
            // The offset is negative when the picture is larger than the box. That shifts it up
            // and left so its middle shows, and the clip keeps it inside the box.
            if (m_center)
                target.translate((device->ToDeviceWidth(w) - naturalW) / 2,
                                 (device->ToDeviceHeight(h) - naturalH) / 2);
            picture.Draw(canvas, target);
            // The clip is removed so that later drawing on this canvas is not confined to the box.
            canvas.RemoveClip();
        }
    }
    // The base printing runs last, including when no blob field is found.
    TVmPrintable::PrintAt(context, x, y);
}

QString TVmDBImage::DesignCaption() const
{
    QString label = Name();
    // The field's display label is used only when the dataset and field name resolve; otherwise
    // the name is used. Either way the result is wrapped in parentheses, for example "(Photo)".
    if (m_dataSet && !m_dataField.isEmpty())
        if (const vp::Field* field = m_dataSet->FindField(m_dataField))
            label = field->DisplayLabel();
    return u'(' + label + u')';
}

void TVmDBImage::PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const
{
    if (PrintActive())
        return;
    PaintDesignBox(canvas, view);
    canvas.SetBrush(vp::Brush{Color(), vp::BrushStyle::Solid});
    canvas.FillRect(view.Client());
    canvas.SetFont(ControlFont()->Spec());
    canvas.SetTextAlign(vp::TA_LEFT | vp::TA_TOP);
    canvas.SetTransparentBackground(true);
    const QString caption = DesignCaption();
    // The caption is centred relative to the view: a width of 105 and text 45 wide give an x of
    // 30. A caption wider than the view gives a negative offset, and TextRect limits it to the
    // client area.
    const int x = (view.width - canvas.TextWidth(caption)) / 2;
    const int y = (view.height - canvas.TextHeight(caption)) / 2;
    canvas.TextRect(view.Client(), view.origin.x() + x, view.origin.y() + y, caption);
    // The frame and marks over the fill, so that they show as on any other printable.
    DrawDesignFrame(canvas, view);
    DrawCornerMarks(canvas, view);
}
