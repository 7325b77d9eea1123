/*
 * Converts lengths between a native unit of tenths of a millimetre and a chosen display unit
 * (millimetres, inches, screen pixels at a zoom, or character cells of the report font), and keeps
 * the pixel bounds of a report page, band or printable in step with the stored values. TVmUnitBase
 * holds the native values and the current unit, and Read and Store pass through FromNative and
 * ToNative. Each subclass setter stores a value and then calls SyncControl to push pixel bounds to
 * its control. TakeControlBounds goes the other way: it switches to pixels, stores the control's
 * bounds and restores the unit. A guard raised around SetControlBounds keeps a push from being
 * read back as a user edit.
 */
#include "library/Vellum/Vellum.h"

#include "platform/core/Locale.h"
#include "platform/core/Rounding.h"
#include "platform/core/LengthUnits.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

long double CharacterWidthMM(long double fontSize)
{
    // For size 10 this is 80 / MMPerInch, about 3.15 mm with 25.4 mm to the inch.
    return fontSize * 8.0L / vp::units::MMPerInch<long double>;
}

long double CharacterHeightMM(long double fontSize)
{
    return fontSize * 14.53L / vp::units::MMPerInch<long double>;
}

int VmScreenResolution()
{
    // Without a GUI application or a primary screen, as in a headless run, the standard resolution
    // is used.
    if (qGuiApp && QGuiApplication::primaryScreen()) {
        int dpi = int(vp::RoundHalfEven(QGuiApplication::primaryScreen()->logicalDotsPerInchX()));
        // A rounded logical DPI of zero or less also falls back to the standard resolution.
        if (dpi > 0)
            return dpi;
    }
    return vp::units::StandardDpi;
}

TVmUnit VmInitialUnits()
{
    // Only the US measurement system starts in inches; every other locale starts in millimetres.
    return vp::CurrentLocale().measurement == vp::MeasurementSystem::US ? TVmUnit::Inches
                                                                          : TVmUnit::MM;
}

// ---------------------------------------------------------------------------------------------
// TVmUnitBase
// ---------------------------------------------------------------------------------------------

TVmUnitBase::TVmUnitBase(vp::Control* control, int valueCount)
    : vp::Persistent(control),
      m_values(size_t(valueCount), 0.0L),
      m_control(control),
      m_resolution(VmScreenResolution()),
      m_units(VmInitialUnits()),
      m_rememberedUnits(m_units)
{
}

namespace {

// The characters unit needs the report's font; a size object not yet attached to a report
// measures with the default report font rather than failing.
long double ReportFontSize(const TCustomVellum* report)
{
    if (!report)
        return 10.0L;
    // The absolute value is taken, so a negative font size measures the same as its positive
    // counterpart.
    return std::fabs((long double)report->Font()->Size());
}

}  // namespace

long double TVmUnitBase::FromNative(TVmUnit unit, bool horizontal, long double x) const
{
    switch (unit) {
    case TVmUnit::MM:
        // Native values are tenths of a millimetre, so 100 native reads as 10 mm.
        return x / 10.0L;
    case TVmUnit::Inches:
        return x / vp::units::TenthsMMPerInch;
    case TVmUnit::Pixels:
        // The zoom scales the result, so at zoom 200 a length reads as twice as many pixels as at
        // 100.
        return x / vp::units::TenthsMMPerPixel<long double>(m_resolution) * m_zoom / 100.0L;
    case TVmUnit::Characters: {
        long double size = ReportFontSize(m_ownerReport);
        // The cell is in millimetres and x is in tenths: 315 native with a 3.15 mm cell gives 315
        // / 3.15 / 10 = 10 characters.
        long double cell = horizontal ? CharacterWidthMM(size) : CharacterHeightMM(size);
        // A font of size 0 has no cells; reading 0 beats dividing by it.
        return cell == 0 ? 0 : x / cell / 10.0L;
    }
    case TVmUnit::Native:
        return x;
    }
    // An enum value outside the listed cases passes through unconverted.
    return x;
}

long double TVmUnitBase::ToNative(TVmUnit unit, bool horizontal, long double v) const
{
    switch (unit) {
    case TVmUnit::MM:
        return v * 10.0L;
    case TVmUnit::Inches:
        return v * vp::units::TenthsMMPerInch;
    case TVmUnit::Pixels:
        // A zoom of 0 never reaches a size object (panels ignore it).
        return v * vp::units::TenthsMMPerPixel<long double>(m_resolution) / m_zoom * 100.0L;
    case TVmUnit::Characters: {
        long double size = ReportFontSize(m_ownerReport);
        // The inverse of FromNative: 2 horizontal characters of a 10-point font give 2 × 3.15 × 10
        // = 63 native.
        return v * (horizontal ? CharacterWidthMM(size) : CharacterHeightMM(size)) * 10.0L;
    }
    case TVmUnit::Native:
        return v;
    }
    return v;
}

void TVmUnitBase::SwitchToPixels()
{
    // This pairs with RestoreUnits. A second call before restoring would remember Pixels and lose
    // the unit that was in effect.
    m_rememberedUnits = Units();
    m_units = TVmUnit::Pixels;
}

QList<double> TVmUnitBase::Values() const
{
    QList<double> out;
    out.reserve(qsizetype(m_values.size()));
    // Each value narrows from long double to double.
    for (long double v : m_values)
        out.append(double(v));
    return out;
}

void TVmUnitBase::SetValues(const QList<double>& values)
{
    // The values count as set even when the list is empty or every entry is rejected.
    m_valuesSet = true;
    // A short or long list from a damaged design fills what it can and leaves the rest.
    for (qsizetype i = 0; i < values.size() && size_t(i) < m_values.size(); ++i)
        if (std::isfinite(values[i]))
            m_values[size_t(i)] = values[i];
}

long double TVmUnitBase::Read(int index, bool horizontal) const
{
    // at() throws std::out_of_range for an index outside the value count.
    return FromNative(Units(), horizontal, m_values.at(size_t(index)));
}

void TVmUnitBase::Store(int index, bool horizontal, long double value)
{
    m_values.at(size_t(index)) = ToNative(Units(), horizontal, value);
}

void TVmUnitBase::SetControlBounds(const QRect& bounds)
{
    if (!m_control)
        return;
    // While the guard is up, TakeControlBounds calls that the bounds change sets off return early,
    // so rounded pixels are not stored back.
    m_layoutGuard = true;
    m_control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    m_layoutGuard = false;
}

// ---------------------------------------------------------------------------------------------
// TVmBandSize
// ---------------------------------------------------------------------------------------------

TVmBandSize::TVmBandSize(vp::Control* band) : TVmUnitBase(band, 2)
{
    // These are native defaults: a height of 2 mm and a width of 4 mm.
    m_values[IndexHeight] = 20;
    m_values[IndexWidth] = 40;
}

void TVmBandSize::SetHeight(long double v)
{
    Store(IndexHeight, false, v);
    SyncControl();
}

void TVmBandSize::SetWidth(long double v)
{
    Store(IndexWidth, true, v);
    SyncControl();
}

void TVmBandSize::SyncControl()
{
    vp::Control* c = ControlOf();
    if (!c)
        return;
    // Only the size comes from the values; the control keeps its own left and top.
    int w = int(vp::RoundHalfEven(FromNative(TVmUnit::Pixels, true, m_values[IndexWidth])));
    int h = int(vp::RoundHalfEven(FromNative(TVmUnit::Pixels, false, m_values[IndexHeight])));
    SetControlBounds(QRect(c->Left(), c->Top(), w, h));
}

// ---------------------------------------------------------------------------------------------
// TVmPrintableSize
// ---------------------------------------------------------------------------------------------

TVmPrintableSize::TVmPrintableSize(vp::Control* printable) : TVmUnitBase(printable, 4)
{
    // All four values (left, top, width, height) start at 2 mm.
    for (long double& v : m_values)
        v = 20;
}

// Read in pixels, a printable placed on a panel scales once more by that panel's zoom.
long double TVmPrintableSize::ReadScaled(int index, bool horizontal) const
{
    // For example, 50 pixels read on a panel at zoom 150 becomes 75.
    long double v = Read(index, horizontal);
    if (Units() == TVmUnit::Pixels && ControlOf())
        if (auto* panel = qobject_cast<TVmBasePanel*>(ControlOf()->Parent()))
            v = v * panel->Zoom() / 100.0L;
    return v;
}

void TVmPrintableSize::SetHeight(long double v)
{
    Store(IndexHeight, false, v);
    SyncControl();
}

void TVmPrintableSize::SetLeft(long double v)
{
    Store(IndexLeft, true, v);
    SyncControl();
}

void TVmPrintableSize::SetTop(long double v)
{
    Store(IndexTop, false, v);
    SyncControl();
}

void TVmPrintableSize::SetWidth(long double v)
{
    Store(IndexWidth, true, v);
    SyncControl();
}

void TVmPrintableSize::SyncControl()
{
    if (!ControlOf())
        return;
    auto px = [this](int index, bool horizontal) {
        return int(vp::RoundHalfEven(FromNative(TVmUnit::Pixels, horizontal, m_values[size_t(index)])));
    };
    SetControlBounds(QRect(px(IndexLeft, true), px(IndexTop, false), px(IndexWidth, true),
                           px(IndexHeight, false)));
}

void TVmPrintableSize::TakeControlBounds()
{
    vp::Control* c = ControlOf();
    if (!c || LayoutGuard())
        return;
    // The bounds are read once, before any setter runs, because each setter's SyncControl rewrites
    // the control's bounds.
    const QRect b = c->BoundsRect();
    // The setters below then take the pixel numbers as given.
    SwitchToPixels();
    // A value already shown at this pixel keeps its precision: moving a printable must not
    // round its size to whole pixels.
    auto differs = [](long double held, int pixels) { return vp::RoundHalfEven(held) != pixels; };
    // A held height of 49.6 pixels rounds to 50, so a control 50 pixels high leaves 49.6 in place.
    if (differs(Height(), b.height()))
        SetHeight(b.height());
    if (differs(Width(), b.width()))
        SetWidth(b.width());
    if (differs(Top(), b.top()))
        SetTop(b.top());
    if (differs(Left(), b.left()))
        SetLeft(b.left());
    // The value is shown again in whatever unit was in effect before the switch.
    RestoreUnits();
}

// ---------------------------------------------------------------------------------------------
// TVmPage
// ---------------------------------------------------------------------------------------------

TVmPage::TVmPage(TCustomVellum* report) : TVmUnitBase(report, 7), m_report(report)
{
    // The owner report is set so that the characters unit measures with this report's font.
    SetOwnerReport(report);
    const bool inches = Units() == TVmUnit::Inches;
    // Half an inch, or 10 mm.
    const long double margin = inches ? vp::units::TenthsMMPerInch / 2.0L : 100.0L;
    m_values[IndexBottomMargin] = margin;
    m_values[IndexTopMargin] = margin;
    m_values[IndexLeftMargin] = margin;
    m_values[IndexRightMargin] = margin;
    // Letter is used when the initial units are inches and A4 otherwise. SetPaperSize fills in the
    // width and length.
    SetPaperSize(inches ? TVmPaperSize::Letter : TVmPaperSize::A4);
}

void TVmPage::Repaint() const
{
    if (m_report)
        m_report->Invalidate();
}

void TVmPage::Arrange() const
{
    if (m_report)
        m_report->ArrangeBands();
}

void TVmPage::SetBottomMargin(long double v)
{
    Store(IndexBottomMargin, false, v);
    SyncControl();
    Arrange();
}

void TVmPage::SetLength(long double v)
{
    // Width and length change only for custom paper. For a standard size the call is ignored.
    if (m_paperSize != TVmPaperSize::Custom)
        return;
    Store(IndexLength, false, v);
    SyncControl();
    Arrange();
}

void TVmPage::SetWidth(long double v)
{
    if (m_paperSize != TVmPaperSize::Custom)
        return;
    Store(IndexWidth, true, v);
    SyncControl();
    Arrange();
}

void TVmPage::SetTopMargin(long double v)
{
    Store(IndexTopMargin, false, v);
    Repaint();
}

void TVmPage::SetLeftMargin(long double v)
{
    Store(IndexLeftMargin, true, v);
    Repaint();
}

void TVmPage::SetRightMargin(long double v)
{
    Store(IndexRightMargin, true, v);
    Repaint();
}

void TVmPage::SetColumnSpace(long double v)
{
    Store(IndexColumnSpace, true, v);
    Repaint();
}

void TVmPage::SetColumns(int columns)
{
    if (columns == m_columns || columns <= 0)
        return;
    m_columns = columns;
    Arrange();
    Repaint();
}

void TVmPage::SetOrientation(TPrinterOrientation orientation)
{
    m_orientation = orientation;
    // Choosing the paper again lays its dimensions out for the new orientation.
    SetPaperSize(m_paperSize);
}

void TVmPage::SetPaperSize(TVmPaperSize size)
{
    if (std::optional<TVmPaperDimensions> dims = VmPaperDimensions(size)) {
        // The user's unit is remembered, and millimetres are set so the paper dimensions are
        // stored as given.
        SwitchToPixels();
        SetUnits(TVmUnit::MM);
        // The page is briefly Custom so that SetWidth and SetLength are not ignored.
        m_paperSize = TVmPaperSize::Custom;
        const bool landscape = m_orientation == poLandscape;
        // In landscape the paper's width and length swap.
        SetWidth(landscape ? dims->Length : dims->Width);
        SetLength(landscape ? dims->Width : dims->Length);
        RestoreUnits();
        Arrange();
    }
    // A size with no known dimensions only changes the recorded size and keeps the current width
    // and length.
    m_paperSize = size;
}

void TVmPage::SetRuler(bool ruler)
{
    if (ruler == m_ruler)
        return;
    m_ruler = ruler;
    Repaint();
    if (m_report)
        m_report->SetUnits(m_report->Units());
}

void TVmPage::SetUnits(TVmUnit units)
{
    TVmUnitBase::SetUnits(units);
    Repaint();
}

void TVmPage::SyncControl()
{
    if (!m_report || LayoutGuard())
        return;
    // The page's pixel size is applied at the report control's current position.
    int w = int(vp::RoundHalfEven(FromNative(TVmUnit::Pixels, true, m_values[IndexWidth])));
    int h = int(vp::RoundHalfEven(FromNative(TVmUnit::Pixels, false, m_values[IndexLength])));
    SetControlBounds(QRect(m_report->Left(), m_report->Top(), w, h));
}

long double TVmPage::PrintableWidth() const
{
    // This is negative when the left and right margins exceed the paper width; CheckMargins resets
    // that case.
    return m_values[IndexWidth] - (m_values[IndexLeftMargin] + m_values[IndexRightMargin]);
}

long double TVmPage::UsableHeight() const
{
    return m_values[IndexLength] - (m_values[IndexTopMargin] + m_values[IndexBottomMargin]);
}

long long TVmPage::ColumnWidth() const
{
    long long printable = vp::RoundHalfEven(PrintableWidth());
    long long space = vp::RoundHalfEven(m_values[IndexColumnSpace]);
    // With 1900 printable, 100 spacing and 3 columns this is (1900 − 200) / 3 = 566, since integer
    // division truncates.
    return (printable - (m_columns - 1) * space) / m_columns;
}

void TVmPage::CheckMargins()
{
    bool changed = false;
    // Both margins on the overflowing axis are zeroed, not just the excess.
    if (PrintableWidth() < 0) {
        m_values[IndexLeftMargin] = 0;
        m_values[IndexRightMargin] = 0;
        changed = true;
    }
    if (UsableHeight() < 0) {
        m_values[IndexTopMargin] = 0;
        m_values[IndexBottomMargin] = 0;
        changed = true;
    }
    if (changed) {
        Repaint();
        Arrange();
    }
}

void TVmPage::TakeControlBounds()
{
    // Only custom paper takes its size from the control; standard sizes keep their dimensions.
    if (!m_report || LayoutGuard() || m_paperSize != TVmPaperSize::Custom)
        return;
    // Both first: taking the width pushes the old length back into the bounds.
    const int width = m_report->Width();
    const int height = m_report->Height();
    SwitchToPixels();
    // The pixel sizes are stored through the usual setters, which convert them to native.
    SetWidth(width);
    SetLength(height);
    RestoreUnits();
}
