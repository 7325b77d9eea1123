#pragma once

// Measurement units and the size objects of bands and printables. Every length is held in
// tenths of a millimetre ("native" units) as long double and shown in the units the designer
// chose.

#include "platform/core/LengthUnits.h"
#include "platform/gui/Control.h"
#include "platform/core/Persistent.h"
#include "library/Vellum/VmReportTypes.h"

#include <QList>
#include <QRect>

#include <vector>

// Size of one character cell of a font of `fontSize` points, in millimetres. Both grow with the
// font: 3.1496 mm by 5.7205 mm at 10 points.
long double CharacterWidthMM(long double fontSize);
long double CharacterHeightMM(long double fontSize);

// Pixels per inch of the screen; 96 where there is none.
int VmScreenResolution();

// The units new size objects start in: inches where the locale measures in U.S. units,
// millimetres otherwise.
TVmUnit VmInitialUnits();

// Common base of the size objects: converts between the stored native values and the units the
// designer sees, and keeps the pixel bounds of its control in step at the current zoom.
class TVmUnitBase : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(QList<double> Values READ Values WRITE SetValues)

public:
    explicit TVmUnitBase(vp::Control* control, int valueCount);

    virtual long double FromNative(TVmUnit unit, bool horizontal, long double x) const;
    virtual long double ToNative(TVmUnit unit, bool horizontal, long double v) const;

    virtual TVmUnit Units() const { return m_units; }
    virtual void SetUnits(TVmUnit units) { m_units = units; }
    // Remembers the current units and shows pixels, with no other effect.
    void SwitchToPixels();
    void RestoreUnits() { SetUnits(m_rememberedUnits); }

    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom) { m_zoom = zoom; }
    int Resolution() const { return m_resolution; }
    void SetResolution(int resolution)
    {
        m_resolution = resolution > 0 ? resolution : vp::units::StandardDpi;
    }

    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    void SetOwnerReport(TCustomVellum* report) { m_ownerReport = report; }
    vp::Control* ControlOf() const { return m_control; }

    // Set while the size object changes its control's bounds, so the control knows the change
    // came from here and does not write it back.
    bool LayoutGuard() const { return m_layoutGuard; }

    // The stored values in native units, in stored order.
    QList<double> Values() const;
    void SetValues(const QList<double>& values);
    long double NativeValue(int index) const { return m_values.at(size_t(index)); }
    // Sets one stored value without any follow-up (no SyncControl, no arrangement).
    void SetNativeValue(int index, long double value) { m_values.at(size_t(index)) = value; }
    int ValueCount() const { return int(m_values.size()); }
    // Whether SetValues has ever run: a stored form that holds no values leaves it false.
    bool ValuesSet() const { return m_valuesSet; }

    // Runs once the stored form has been read.
    virtual void Loaded() { SyncControl(); }
    // Pushes the stored values into the control's pixel bounds.
    virtual void SyncControl() {}

protected:
    long double Read(int index, bool horizontal) const;
    // Stores the value converted from the current units; returns whether it changed.
    void Store(int index, bool horizontal, long double value);
    // Changes the control's bounds with the layout guard set.
    void SetControlBounds(const QRect& bounds);

    std::vector<long double> m_values;

private:
    vp::Control* m_control;
    TCustomVellum* m_ownerReport = nullptr;
    int m_resolution;
    int m_zoom = 100;
    TVmUnit m_units;
    TVmUnit m_rememberedUnits;
    bool m_layoutGuard = false;
    bool m_valuesSet = false;
};

// Height and width of a band. The width comes from the arrangement of the report's bands.
class TVmBandSize : public TVmUnitBase {
    Q_OBJECT
    Q_PROPERTY(double Height READ Height WRITE SetHeight STORED false)
    Q_PROPERTY(double Width READ Width WRITE SetWidth STORED false)

public:
    enum { IndexHeight, IndexWidth };
    explicit TVmBandSize(vp::Control* band);

    long double Height() const { return Read(IndexHeight, false); }
    void SetHeight(long double v);
    long double Width() const { return Read(IndexWidth, true); }
    void SetWidth(long double v);
    // The stored height in tenths of a millimetre, whatever the units: what runs lay out with.
    long double NativeHeight() const { return NativeValue(IndexHeight); }

    void SyncControl() override;
};

// Position and size of a printable, relative to the band or report it sits on.
class TVmPrintableSize : public TVmUnitBase {
    Q_OBJECT
    Q_PROPERTY(double Height READ Height WRITE SetHeight STORED false)
    Q_PROPERTY(double Left READ Left WRITE SetLeft STORED false)
    Q_PROPERTY(double Top READ Top WRITE SetTop STORED false)
    Q_PROPERTY(double Width READ Width WRITE SetWidth STORED false)

public:
    enum { IndexHeight, IndexLeft, IndexTop, IndexWidth };
    explicit TVmPrintableSize(vp::Control* printable);

    long double Height() const { return ReadScaled(IndexHeight, false); }
    void SetHeight(long double v);
    long double Left() const { return ReadScaled(IndexLeft, true); }
    void SetLeft(long double v);
    long double Top() const { return ReadScaled(IndexTop, false); }
    void SetTop(long double v);
    long double Width() const { return ReadScaled(IndexWidth, true); }
    void SetWidth(long double v);
    // The stored values in tenths of a millimetre, whatever the units: what runs lay out with.
    long double NativeLeft() const { return NativeValue(IndexLeft); }
    long double NativeTop() const { return NativeValue(IndexTop); }
    long double NativeWidth() const { return NativeValue(IndexWidth); }
    long double NativeHeight() const { return NativeValue(IndexHeight); }

    void SyncControl() override;
    // The control was moved or resized on the design surface: takes each pixel value that
    // differs from the one held.
    void TakeControlBounds();

private:
    long double ReadScaled(int index, bool horizontal) const;
};
