#pragma once

// The common base of the report and its bands.

#include "platform/gui/Control.h"
#include "platform/gui/Font.h"
#include "library/Vellum/VmFrame.h"
#include "library/Vellum/VmSizes.h"

// Common base of the report and of every band.
class TVmBasePanel : public vp::Control {
    Q_OBJECT
    Q_PROPERTY(TVmFrame* Frame READ Frame)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::Font* Font READ Font)
    VM_DEFAULT(Color, "#ffffff")

public:
    explicit TVmBasePanel(vp::Component* owner);

    TVmFrame* Frame() const { return m_frame; }
    QColor Color() const { return ControlColor(); }
    void SetColor(const QColor& color) { SetControlColor(color); }
    vp::Font* Font() const { return ControlFont(); }

    int Zoom() const { return m_zoom; }
    // A zoom of 0 is ignored; others go to every child printable and child panel.
    virtual void SetZoom(int zoom);
    int RulerFontSize() const { return m_rulerFontSize; }

    // The size object of a printable placed on a panel, or null for any other control.
    static TVmPrintableSize* PrintableSizeOf(vp::Control* control);

protected:
    // Gives a printable placed here this panel's report, units and zoom.
    void ControlInserted(vp::Control* child) override;
    // The units printables placed here take.
    virtual TVmUnit PanelUnits() const = 0;
    virtual TCustomVellum* PanelReport() const = 0;

    int m_zoom = 100;

private:
    TVmFrame* m_frame;
    int m_rulerFontSize = 12;
};
