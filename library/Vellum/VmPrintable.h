#pragma once

// The base of everything printed inside a band or directly on a report.

#include "platform/core/Alignment.h"
#include "platform/gui/Control.h"
#include "library/Vellum/VmFrame.h"
#include "library/Vellum/VmPrintContext.h"
#include "library/Vellum/VmSizes.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// How a design surface shows a printable: where its client area lies on the surface's canvas,
// its size in pixels at the zoom it is shown at, and the screen's pixels per inch. A surface
// may show the design at another zoom than the report's own, so painting takes these from here
// and never from the control's bounds.
struct TVmDesignView {
    QPoint origin;
    int width = 0;
    int height = 0;
    int zoom = 100;
    int dpi = 96;

    QRect Client() const { return QRect(origin, QSize(width, height)); }
};

// Base of everything printed inside a band or directly on a report. Holds the size in report
// units, the frame and the placement in the band; prints only its frame.
class TVmPrintable : public vp::Control {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TVmFrame* Frame READ Frame)
    Q_PROPERTY(TVmPrintableSize* Size READ Size)
    VM_DEFAULT(Enabled, "true")

public:
    explicit TVmPrintable(vp::Component* owner);
    ~TVmPrintable() override;

    bool Enabled() const { return ControlEnabled(); }
    void SetEnabled(bool on) { SetControlEnabled(on); }
    TVmFrame* Frame() const { return m_frame; }
    TVmPrintableSize* Size() const { return m_size; }
    TAlignment Alignment() const { return m_alignment; }
    virtual void SetAlignment(TAlignment alignment);
    bool AlignToBand() const { return m_alignToBand; }
    void SetAlignToBand(bool on);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    int Zoom() const { return m_size->Zoom(); }
    void SetZoom(int zoom);

    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    void SetOwnerReport(TCustomVellum* report);
    bool PrintActive() const { return m_printActive; }
    TVmPrinter* OutputDevice() const { return m_outputDevice; }
    // False asks the band to print the printable again on the next column or page.
    bool PrintComplete = true;
    // Whether the last PrintAt of an unfinished printable printed any of its content. The band
    // sets it false before each call; a printable that continues over pages sets it when it
    // made progress. A continuation that makes none on a fresh column ends the printable.
    bool PrintAdvanced = false;

    // A visible printable that is not enabled does not print.
    virtual bool IsPrintEnabled() const;
    virtual void AlignInBand();
    virtual void BeginPrinting();
    // Offsets in 0.1 mm: the band's top-left corner, or the paper's for a printable placed on
    // the report. Draws and hands texts on only through `context`.
    virtual void PrintAt(const TVmPrintContext& context, int x, int y);
    // Code 2: the band changed its size. Other codes are for descendants.
    virtual void ReportNotify(QObject* sender, int code);
    virtual void EndPrinting();
    // Whether the printable shows the document's total number of pages: a run of a report
    // with such a printable counts its pages first.
    virtual bool UsesPageTotal() const { return false; }

    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(vp::Control* parent) override;

    // The design-surface look at the control's own bounds and zoom, from the canvas origin.
    void PaintDesign(vp::Canvas& canvas) const;
    // The design-surface look as `view` shows it. The base paints the neutral look: white box
    // unless transparent, corner marks and the frame; descendants add their content. Nothing
    // while printing, and nothing of the design is written.
    virtual void PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const;

protected:
    void Loaded() override;
    // The base look's parts, for descendants that paint between them.
    void PaintDesignBox(vp::Canvas& canvas, const TVmDesignView& view) const;
    static void DrawCornerMarks(vp::Canvas& canvas, const TVmDesignView& view);
    void DrawDesignFrame(vp::Canvas& canvas, const TVmDesignView& view) const;

private:
    bool m_aligning = false;
    TAlignment m_alignment = taLeftJustify;
    bool m_alignToBand = false;
    TVmFrame* m_frame;
    bool m_printActive = false;
    TCustomVellum* m_ownerReport = nullptr;
    TVmPrinter* m_outputDevice = nullptr;
    TVmPrintableSize* m_size;
    bool m_transparent = false;
    int m_loadedBounds[4] = {0, 0, 0, 0};
};
