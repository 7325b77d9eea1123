#pragma once

// The base of everything printed inside a band or directly on a report.

#include "platform/core/Alignment.h"
#include "platform/gui/Control.h"
#include "library/Vellum/VmFrame.h"
#include "library/Vellum/VmPrintContext.h"
#include "library/Vellum/VmSizes.h"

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

    // The neutral design-surface look in client pixels: white box unless transparent, corner
    // marks and the frame. Nothing while printing.
    virtual void PaintDesign(vp::Canvas& canvas) const;

protected:
    void Loaded() override;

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
