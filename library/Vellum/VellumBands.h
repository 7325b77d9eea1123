#pragma once

// The report's switches for its standard bands.

#include "platform/core/Persistent.h"
#include "library/Vellum/VmReportTypes.h"

// The report's switches for its standard bands, each bound to a band type through an index.
class TVellumBands : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(bool HasTitle READ HasTitle WRITE SetHasTitle STORED false)
    Q_PROPERTY(bool HasPageHeader READ HasPageHeader WRITE SetHasPageHeader STORED false)
    Q_PROPERTY(bool HasColumnHeader READ HasColumnHeader WRITE SetHasColumnHeader STORED false)
    Q_PROPERTY(bool HasDetail READ HasDetail WRITE SetHasDetail STORED false)
    Q_PROPERTY(bool HasPageFooter READ HasPageFooter WRITE SetHasPageFooter STORED false)
    Q_PROPERTY(bool HasSummary READ HasSummary WRITE SetHasSummary STORED false)

public:
    explicit TVellumBands(TCustomVellum* report);

    // The first band in band order of the type bound to `index` (1 title, 2 page header,
    // 3 column header, 4 detail, 6 page footer, 7 summary); none for other indexes.
    TVmCustomBand* BandByIndex(int index) const;
    bool GetBand(int index) const { return BandByIndex(index) != nullptr; }
    void SetBand(int index, bool on);

    bool HasTitle() const { return GetBand(1); }
    void SetHasTitle(bool on) { SetBand(1, on); }
    bool HasPageHeader() const { return GetBand(2); }
    void SetHasPageHeader(bool on) { SetBand(2, on); }
    bool HasColumnHeader() const { return GetBand(3); }
    void SetHasColumnHeader(bool on) { SetBand(3, on); }
    bool HasDetail() const { return GetBand(4); }
    void SetHasDetail(bool on) { SetBand(4, on); }
    bool HasPageFooter() const { return GetBand(6); }
    void SetHasPageFooter(bool on) { SetBand(6, on); }
    bool HasSummary() const { return GetBand(7); }
    void SetHasSummary(bool on) { SetBand(7, on); }

private:
    TCustomVellum* m_report;
};
