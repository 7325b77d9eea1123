#pragma once

// Bands: horizontal strips of a report that each play one role on the printed page, and the
// child bands that continue them.

#include "platform/core/WatchedRef.h"
#include "library/Vellum/VmBasePanel.h"
#include "library/Vellum/VmSizes.h"

#include <QRect>

// A horizontal strip of a report that plays one role on the printed page.
class TVmCustomBand : public TVmBasePanel {
    Q_OBJECT
    Q_PROPERTY(bool AlignToBottom READ AlignToBottom WRITE SetAlignToBottom)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool ForceNewColumn READ ForceNewColumn WRITE SetForceNewColumn)
    Q_PROPERTY(bool ForceNewPage READ ForceNewPage WRITE SetForceNewPage)
    Q_PROPERTY(bool HasChild READ HasChild WRITE SetHasChild STORED false)
    Q_PROPERTY(TVmCustomBand* LinkBand READ LinkBand WRITE SetLinkBand)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TVmBandSize* Size READ Size)
    VM_DEFAULT(AlignToBottom, "false")
    VM_DEFAULT(Enabled, "true")
    VM_DEFAULT(ForceNewColumn, "false")
    VM_DEFAULT(ForceNewPage, "false")
    VM_DEFAULT(LinkBand, "")
    VM_DEFAULT(ParentFont, "true")

public:
    explicit TVmCustomBand(vp::Component* owner);
    ~TVmCustomBand() override;

    TVmBandSize* Size() const { return m_size; }
    TVmBandType BandType() const { return m_bandType; }

    bool AlignToBottom() const { return m_alignToBottom; }
    void SetAlignToBottom(bool on) { m_alignToBottom = on; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    bool ForceNewColumn() const { return m_forceNewColumn; }
    void SetForceNewColumn(bool on) { m_forceNewColumn = on; }
    bool ForceNewPage() const { return m_forceNewPage; }
    void SetForceNewPage(bool on) { m_forceNewPage = on; }
    bool ParentFont() const { return ParentFontFlag(); }
    void SetParentFont(bool on) { SetParentFontFlag(on); }

    // The first child band in the report's band order that continues this band.
    TVmChildBand* ChildBand() const;
    bool HasChild() const { return ChildBand() != nullptr; }
    void SetHasChild(bool on);

    TVmCustomBand* LinkBand() const { return m_linkBand; }
    // Refused when following the links from `band` comes back to this band.
    void SetLinkBand(TVmCustomBand* band);

    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    virtual void SetOwnerReport(TCustomVellum* report);
    TVmCustomController* OwningController() const { return m_owningController; }
    void SetOwningController(TVmCustomController* controller) { m_owningController = controller; }

    // Caption on the design surface and stem of the names the report gives new bands.
    virtual QString BandTypeName() const;
    virtual QString BandBaseName() const;

    void SetZoom(int zoom) override;

    TVmBandBeforePrintEvent BeforePrint;
    TVmBandAfterPrintEvent AfterPrint;

    // Run state of page composition: the growth of the band's stretching printables while it
    // prints, and its device rectangle.
    long double Expansion = 0;
    QRect BandRect;
    // Width the band is laid out with, in page units from the page's geometry (never from the
    // design surface's pixels, which depend on the zoom).
    long double RunWidth() const;

    // Page composition of this band by its report's run; nothing outside a run.
    void RenderBand();
    void EnsureRoom();
    long double HeightWithLinks() const;
    bool CanGrowBy(long double x) const;
    // Lets a stretching printable grow the band; `total` and `grown` are the printable's own.
    void GrowBy(long double x, long double& total, bool& grown);

    // Set while the report's arrangement moves and sizes the band.
    bool Arranging() const { return m_arranging; }
    void SetArranging(bool on) { m_arranging = on; }

protected:
    void SetBandTypeValue(TVmBandType type);
    // Moves the band out of the report while it is still whole; every band class's destructor
    // calls it first.
    void LeaveReport();
    // Runs the report's reorder and arrangement after a change of the band's relations.
    void Rearrange() const;
    void ControlInserted(vp::Control* child) override;
    void BoundsChanged(const QRect& old) override;
    void Loaded() override;
    void Notification(vp::Component* component, vp::Operation operation) override;
    TVmUnit PanelUnits() const override;
    TCustomVellum* PanelReport() const override { return m_ownerReport; }

private:
    TVmBandSize* m_size;
    TVmBandType m_bandType = rbTitle;
    TCustomVellum* m_ownerReport = nullptr;
    TVmCustomController* m_owningController = nullptr;
    vp::WatchedRef<TVmCustomBand> m_linkBand{this, vp::WatchRelease::Never};
    bool m_alignToBottom = false;
    bool m_enabled = true;
    bool m_forceNewColumn = false;
    bool m_forceNewPage = false;
    bool m_arranging = false;
    int m_loadedHeight = -1;
};

// An ordinary band of a chosen type.
class TVmBand : public TVmCustomBand {
    Q_OBJECT
    Q_PROPERTY(VmEngine::TVmBandType BandType READ BandType WRITE SetBandType)
    VM_DEFAULT(BandType, "rbTitle")

public:
    explicit TVmBand(vp::Component* owner);
    ~TVmBand() override;
    void SetBandType(TVmBandType type);
};

// A continuation of another band, printed right after it.
class TVmChildBand : public TVmCustomBand {
    Q_OBJECT
    Q_PROPERTY(TVmCustomBand* ParentBand READ ParentBand WRITE SetParentBand)
    VM_DEFAULT(ParentBand, "")

public:
    explicit TVmChildBand(vp::Component* owner);
    ~TVmChildBand() override;

    TVmCustomBand* ParentBand() const { return m_parentBand; }
    // Refused when `band` is, through child bands, continued by this band.
    void SetParentBand(TVmCustomBand* band);

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    vp::WatchedRef<TVmCustomBand> m_parentBand{this, vp::WatchRelease::Never};
};
