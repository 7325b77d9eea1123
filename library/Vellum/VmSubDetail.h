#pragma once

// Bands that walk records of their own: sub-details.

#include "platform/core/WatchedRef.h"
#include "library/Vellum/VmBand.h"
#include "library/Vellum/VmController.h"

// A band that owns a controller of its own, driven by the records of its master.
class TVmControllerBand : public TVmCustomBand {
    Q_OBJECT
    Q_PROPERTY(vp::Component* Master READ Master WRITE SetMaster)

public:
    explicit TVmControllerBand(vp::Component* owner);
    ~TVmControllerBand() override;

    TVmController* Controller() const { return m_controller; }
    vp::Component* Master() const { return m_master; }
    // Refused when following the masters from `master` through controller bands comes back to
    // this band; the band itself is ignored.
    virtual void SetMaster(vp::Component* master);
    void SetOwnerReport(TCustomVellum* report) override;

protected:
    virtual TVmController* CreateController();
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    TVmController* m_controller = nullptr;
    vp::WatchedRef<vp::Component> m_master{this, vp::WatchRelease::Never};
};

class TVmSubDetail;

// The header and footer switches of a sub-detail.
class TVmSubDetailGroupBands : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(bool HasHeader READ HasHeader WRITE SetHasHeader STORED false)
    Q_PROPERTY(bool HasFooter READ HasFooter WRITE SetHasFooter STORED false)

public:
    explicit TVmSubDetailGroupBands(TVmSubDetail* owner);
    bool HasHeader() const;
    void SetHasHeader(bool on);
    bool HasFooter() const;
    void SetHasFooter(bool on);

private:
    TVmSubDetail* m_owner;
};

// The detail band of a nested dataset.
class TVmSubDetail : public TVmControllerBand {
    Q_OBJECT
    Q_PROPERTY(TVmSubDetailGroupBands* Bands READ Bands)
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(TVmCustomBand* FooterBand READ FooterBand WRITE SetFooterBand)
    Q_PROPERTY(TVmCustomBand* HeaderBand READ HeaderBand WRITE SetHeaderBand)
    Q_PROPERTY(bool PrintBefore READ PrintBefore WRITE SetPrintBefore)
    Q_PROPERTY(bool PrintIfEmpty READ PrintIfEmpty WRITE SetPrintIfEmpty)
    VM_DEFAULT(DataSet, "")
    VM_DEFAULT(FooterBand, "")
    VM_DEFAULT(HeaderBand, "")
    VM_DEFAULT(PrintBefore, "false")
    VM_DEFAULT(PrintIfEmpty, "true")

public:
    explicit TVmSubDetail(vp::Component* owner);
    ~TVmSubDetail() override;

    TVmSubDetailGroupBands* Bands() const { return m_bands; }
    vp::DataSet* DataSet() const;
    void SetDataSet(vp::DataSet* dataSet);
    TVmCustomBand* HeaderBand() const;
    // Makes the band a group header.
    void SetHeaderBand(TVmCustomBand* band);
    TVmCustomBand* FooterBand() const;
    // Makes the band a group footer.
    void SetFooterBand(TVmCustomBand* band);
    bool PrintBefore() const;
    void SetPrintBefore(bool on);
    bool PrintIfEmpty() const;
    void SetPrintIfEmpty(bool on);
    TVmOnNeedDataEvent& OnNeedData();

private:
    TVmSubDetailGroupBands* m_bands;
};
