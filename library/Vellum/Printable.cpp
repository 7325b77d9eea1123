#include "library/Vellum/Vellum.h"

#include "platform/draw/Canvas.h"
#include "platform/core/LengthUnits.h"

// ---------------------------------------------------------------------------------------------
// TVmPrintable
// ---------------------------------------------------------------------------------------------

TVmPrintable::TVmPrintable(vp::Component* owner)
    : vp::Control(owner), m_frame(new TVmFrame(this)), m_size(new TVmPrintableSize(this))
{
    SetControlColor(Qt::white);
    // The pixel size is only a placeholder until the printable is placed: the size object
    // keeps its own values.
    vp::Control::SetBounds(0, 0, 10, 10);
}

TVmPrintable::~TVmPrintable()
{
    BeginDestroy();
}

bool TVmPrintable::IsPrintEnabled() const
{
    return Enabled() || !Visible();
}

void TVmPrintable::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    if (m_alignToBand)
        AlignInBand();
    Invalidate();
}

void TVmPrintable::SetAlignToBand(bool on)
{
    m_alignToBand = on;
    AlignInBand();
}

void TVmPrintable::SetTransparent(bool on)
{
    m_transparent = on;
    Invalidate();
}

void TVmPrintable::SetZoom(int zoom)
{
    m_size->SetZoom(zoom);
    m_size->SyncControl();
}

void TVmPrintable::SetOwnerReport(TCustomVellum* report)
{
    m_ownerReport = report;
    m_size->SetOwnerReport(report);
}

void TVmPrintable::AlignInBand()
{
    if (!m_alignToBand)
        return;
    m_aligning = true;
    auto* band = qobject_cast<TVmCustomBand*>(Parent());
    switch (m_alignment) {
    case taLeftJustify:
        SetLeft(0);
        break;
    case taRightJustify:
        if (band)
            SetLeft(band->Width() - Width());
        break;
    case taCenter:
        if (band)
            SetLeft((band->Width() - Width()) / 2);
        break;
    }
    m_aligning = false;
}

void TVmPrintable::BeginPrinting()
{
    m_printActive = true;
    m_outputDevice = m_ownerReport ? m_ownerReport->RunDevice() : nullptr;
}

void TVmPrintable::EndPrinting()
{
    m_printActive = false;
}

void TVmPrintable::PrintAt(const TVmPrintContext& context, int x, int y)
{
    if (m_frame->HasLines())
        context.DrawFrame(*m_frame, m_size->NativeLeft() + x, m_size->NativeTop() + y,
                          m_size->NativeWidth(), m_size->NativeHeight());
}

void TVmPrintable::ReportNotify(QObject* sender, int code)
{
    Q_UNUSED(sender);
    if (code == 2)
        AlignInBand();
}

// Pixel bounds and the size object mirror each other: a change made by the size object is
// only applied, a change made on the design surface is taken into the size object, and bounds
// read from a stored form wait until the size object has been read too.
void TVmPrintable::SetBounds(int left, int top, int width, int height)
{
    if (m_size && m_size->LayoutGuard()) {
        vp::Control::SetBounds(left, top, width, height);
        if (m_ownerReport)
            m_ownerReport->Invalidate();
    } else if (IsLoading()) {
        // A stored form sets one coordinate at a time: the pixel bounds follow, so the
        // coordinates not being set keep what was read for them, not a placeholder.
        vp::Control::SetBounds(left, top, width, height);
        const int values[4] = {left, top, width, height};
        for (int i = 0; i < 4; ++i)
            m_loadedBounds[i] = values[i];
    } else {
        vp::Control::SetBounds(left, top, width, height);
        if (m_size)
            m_size->TakeControlBounds();
    }
    if (m_alignToBand && !m_aligning)
        AlignInBand();
}

void TVmPrintable::SetParent(vp::Control* parent)
{
    vp::Control::SetParent(parent);
    TCustomVellum* report = nullptr;
    if (auto* r = qobject_cast<TCustomVellum*>(parent)) {
        m_size->SetUnits(r->Units());
        report = r;
    } else if (auto* band = qobject_cast<TVmCustomBand*>(parent)) {
        m_size->SetUnits(band->Size() ? band->Size()->Units() : TVmUnit::Native);
        report = band->OwnerReport();
    } else {
        return;
    }
    if (report) {
        SetOwnerReport(report);
        SetZoom(report->Zoom());
    }
    // While a stored form is read the bounds still to come are the stored ones.
    if (!IsLoading())
        SetBounds(Left(), Top(), Width(), Height());
}

void TVmPrintable::Loaded()
{
    vp::Control::Loaded();
    // A stored form written by hand may give only the pixel bounds: those are the design then,
    // not the placeholder values of a new size object.
    if (!m_size->ValuesSet()) {
        SetBounds(Left(), Top(), Width(), Height());
        return;
    }
    m_size->Loaded();
    const QRect b = BoundsRect();
    const int current[4] = {b.left(), b.top(), b.width(), b.height()};
    int next[4];
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        next[i] = current[i];
        if (current[i] == 0 && m_loadedBounds[i] != 0) {
            next[i] = m_loadedBounds[i];
            changed = true;
        }
    }
    if (changed)
        SetBounds(next[0], next[1], next[2], next[3]);
}

void TVmPrintable::PaintDesign(vp::Canvas& canvas) const
{
    PaintDesignLook(canvas, TVmDesignView{QPoint(0, 0), Width(), Height(), Zoom(), VmScreenResolution()});
}

void TVmPrintable::PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const
{
    if (m_printActive)
        return;
    PaintDesignBox(canvas, view);
    DrawCornerMarks(canvas, view);
    DrawDesignFrame(canvas, view);
}

void TVmPrintable::PaintDesignBox(vp::Canvas& canvas, const TVmDesignView& view) const
{
    if (m_transparent)
        return;
    canvas.SetBrush(vp::Brush{Qt::white, vp::BrushStyle::Solid});
    canvas.FillRect(view.Client());
}

void TVmPrintable::DrawCornerMarks(vp::Canvas& canvas, const TVmDesignView& view)
{
    const int w = view.width;
    const int h = view.height;
    canvas.SetPen(vp::Pen{Qt::black, 1, vp::PenStyle::Solid});
    const QPoint marks[4][3] = {
        {{0, 4}, {0, 0}, {4, 0}},
        {{0, h - 5}, {0, h - 1}, {4, h - 1}},
        {{w - 5, 0}, {w - 1, 0}, {w - 1, 4}},
        {{w - 5, h - 1}, {w - 1, h - 1}, {w - 1, h - 5}},
    };
    const QPoint o = view.origin;
    for (const auto& mark : marks) {
        canvas.MoveTo(o.x() + mark[0].x(), o.y() + mark[0].y());
        canvas.LineTo(o.x() + mark[1].x(), o.y() + mark[1].y());
        canvas.LineTo(o.x() + mark[2].x(), o.y() + mark[2].y());
    }
}

void TVmPrintable::DrawDesignFrame(vp::Canvas& canvas, const TVmDesignView& view) const
{
    const long double scale = view.zoom * vp::units::PixelsPerTenthMM<long double>(view.dpi) / 100.0L;
    m_frame->DrawFrame(canvas, QRect(view.origin, QSize(view.width - 1, view.height - 1)), scale, scale);
}
