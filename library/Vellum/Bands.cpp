/*
 * Implements the band components of a report: the base band with its size, enable state and child
 * and link chains, and the plain, child, controller, sub-detail and group bands built on it.
 * Setters that change how bands relate (type, parent band, link, master, header and footer) are
 * ignored when they would close a cycle, which WalkReaches detects and CircularLinkRefused
 * reports. After a change they call Rearrange, which reorders and re-lays out the owning report.
 * Remove notifications clear references and re-arrange unless the report or the band is going
 * away. The last section hands run-time requests for width, printing, room and growth to the
 * report's page composer when it has one.
 */
#include "library/Vellum/VmPageComposer_p.h"

#include "library/Vm3Const/Vm3Const.h"

#include <unordered_set>

namespace {

// Follows `next` from `start` and tells whether the walk reaches `target`. The visited set
// keeps a damaged design with a loop elsewhere from hanging the walk.
template <typename T, typename Next>
bool WalkReaches(T* start, const T* target, Next next)
{
    // A null start returns false at once; a start equal to target returns true. E.g. A→B→A with
    // target C: A and B are recorded, A fails to insert, result false.
    std::unordered_set<const T*> seen;
    for (T* b = start; b; b = next(b)) {
        if (b == target)
            return true;
        if (!seen.insert(b).second)
            return false;
    }
    return false;
}

}  // namespace

// References to other components are watched for as long as the band lives and never
// unwatched: one component may stand behind several references (a master that is also the
// linked band), and a notification is only ever compared with the current references.

// ---------------------------------------------------------------------------------------------
// TVmCustomBand
// ---------------------------------------------------------------------------------------------

TVmCustomBand::TVmCustomBand(vp::Component* owner)
    : TVmBasePanel(owner), m_size(new TVmBandSize(this))
{
    // 40 is the default height Loaded compares with.
    SetBounds(0, 0, 0, 40);
}

TVmCustomBand::~TVmCustomBand()
{
    // Each derived destructor calls this as well.
    LeaveReport();
}

void TVmCustomBand::LeaveReport()
{
    // Marks the band as going, so ChildBand, WidthType and the ordering code skip it.
    BeginDestroy();
    // A dependant collected by a report it is not placed on is in that report's band order
    // too, and only its parent hears of it leaving.
    if (m_ownerReport && m_ownerReport != Parent())
        m_ownerReport->ForgetBand(this);
    SetParent(nullptr);
}

void TVmCustomBand::Rearrange() const
{
    // Reordering comes first because ArrangeBands lays bands out in the order it builds.
    if (m_ownerReport) {
        m_ownerReport->ReorderBands();
        m_ownerReport->ArrangeBands();
    }
}

void TVmCustomBand::SetBandTypeValue(TVmBandType type)
{
    // Stores the type only, without rearranging; TVmBand::SetBandType adds the rearrangement.
    m_bandType = type;
}

void TVmCustomBand::SetEnabled(bool on)
{
    m_enabled = on;
    SetControlEnabled(on);
    Invalidate();
}

TVmChildBand* TVmCustomBand::ChildBand() const
{
    // Scans the report's order and returns the first child band, not being destroyed, whose parent
    // is this band.
    if (!m_ownerReport)
        return nullptr;
    // A plain band may carry the child type too; only a child band continues another.
    for (TVmCustomBand* b : m_ownerReport->BandOrder())
        if (b->BandType() == rbChild && !b->IsDestroying())
            if (auto* child = qobject_cast<TVmChildBand*>(b); child && child->ParentBand() == this)
                return child;
    return nullptr;
}

void TVmCustomBand::SetHasChild(bool on)
{
    // Turning on creates a child with the same owner and parent; turning off deletes the first
    // child.
    TVmChildBand* child = ChildBand();
    if (on && !child) {
        auto* band = new TVmChildBand(Owner());
        if (IsDesigning())
            band->SetName(vp::Component::MakeUniqueName(Owner(), QStringLiteral("ChildBand")));
        band->SetParent(Parent());
        // SetParentBand does nothing while the child has no owner report and is not loading.
        band->SetParentBand(this);
    } else if (!on && child) {
        // The grandchild, if any, continues this band once its own parent goes.
        if (TVmChildBand* grandchild = child->ChildBand())
            grandchild->SetParentBand(this);
        // The child's destructor takes it out of its report.
        delete child;
    }
}

void TVmCustomBand::SetLinkBand(TVmCustomBand* band)
{
    // Setting the same link again is a no-op.
    if (band == m_linkBand)
        return;
    // The walk follows links from the new band; e.g. with B linked to A, setting A's link to B
    // reaches A and is refused. A null band reaches nothing, so the link is cleared.
    if (WalkReaches<TVmCustomBand>(band, this, [](TVmCustomBand* b) { return b->LinkBand(); })) {
        if (m_ownerReport)
            m_ownerReport->CircularLinkRefused();
        return;
    }
    m_linkBand.Set(band);
}

// The report is passed to the size, to each printable, and to the printable size of other
// children.
void TVmCustomBand::SetOwnerReport(TCustomVellum* report)
{
    m_ownerReport = report;
    m_size->SetOwnerReport(report);
    for (vp::Control* child : ControlList()) {
        if (auto* printable = qobject_cast<TVmPrintable*>(child))
            printable->SetOwnerReport(report);
        else if (TVmPrintableSize* size = PrintableSizeOf(child))
            size->SetOwnerReport(report);
    }
}

QString TVmCustomBand::BandTypeName() const
{
    const VmEngineTexts& t = Vm3Const().engine;
    // Localized names; a value outside the enum gives an empty string.
    switch (m_bandType) {
    case rbTitle: return t.BandTitle;
    case rbPageHeader: return t.BandPageHeader;
    case rbDetail: return t.BandDetail;
    case rbPageFooter: return t.BandPageFooter;
    case rbSummary: return t.BandSummary;
    case rbGroupHeader: return t.BandGroupHeader;
    case rbGroupFooter: return t.BandGroupFooter;
    case rbSubDetail: return t.BandSubDetail;
    case rbColumnHeader: return t.BandColumnHeader;
    case rbOverlay: return t.BandOverlay;
    case rbChild: return t.BandChild;
    }
    return QString();
}

QString TVmCustomBand::BandBaseName() const
{
    // Fixed, untranslated identifiers, unlike the texts of BandTypeName.
    switch (m_bandType) {
    case rbTitle: return QStringLiteral("TitleBand");
    case rbPageHeader: return QStringLiteral("PageHeaderBand");
    case rbDetail: return QStringLiteral("DetailBand");
    case rbPageFooter: return QStringLiteral("PageFooterBand");
    case rbSummary: return QStringLiteral("SummaryBand");
    case rbGroupHeader: return QStringLiteral("GroupHeaderBand");
    case rbGroupFooter: return QStringLiteral("GroupFooterBand");
    case rbSubDetail: return QStringLiteral("SubDetailBand");
    case rbColumnHeader: return QStringLiteral("ColumnHeaderBand");
    case rbOverlay: return QStringLiteral("OverlayBand");
    case rbChild: return QStringLiteral("ChildBand");
    }
    return QString();
}

void TVmCustomBand::SetZoom(int zoom)
{
    // A zoom of 0 is ignored.
    if (zoom == 0)
        return;
    TVmBasePanel::SetZoom(zoom);
    m_size->SetZoom(zoom);
    m_size->SyncControl();
}

TVmUnit TVmCustomBand::PanelUnits() const
{
    return m_size->Units();
}

void TVmCustomBand::ControlInserted(vp::Control* child)
{
    // Bands sit on the report, never inside another band.
    if (qobject_cast<TVmCustomBand*>(child)) {
        child->SetParent(Parent());
        return;
    }
    TVmBasePanel::ControlInserted(child);
}

void TVmCustomBand::BoundsChanged(const QRect& old)
{
    // While loading, only the height is recorded; Loaded applies it.
    if (IsLoading()) {
        m_loadedHeight = Height();
        return;
    }
    // A width change notifies each printable with code 2; the child list is copied in case a
    // notification changes it.
    if (Width() != old.width() && !IsDestroying())
        for (vp::Control* child : std::vector<vp::Control*>(ControlList()))
            if (auto* printable = qobject_cast<TVmPrintable*>(child))
                printable->ReportNotify(this, 2);
    // Bounds set by the size itself, by ArrangeBands or during destruction stop here.
    if (m_size->LayoutGuard() || m_arranging || IsDestroying())
        return;
    // The height drawn on the design surface becomes the band's height; the width always
    // comes from the arrangement, and a moved band is put back in its place.
    if (Height() != old.height()) {
        // The new height is taken in pixels and the band's units restored afterwards.
        m_size->SwitchToPixels();
        m_size->SetHeight(Height());
        m_size->RestoreUnits();
    } else if (Width() != old.width()) {
        m_size->SyncControl();
    }
    if ((Left() != old.left() || Top() != old.top()) && m_ownerReport)
        m_ownerReport->ArrangeBands();
}

void TVmCustomBand::Loaded()
{
    TVmBasePanel::Loaded();
    m_size->Loaded();
    // Restores a loaded height the default 40 overwrote: loaded 120 with Height() 40 sets 120; a
    // loaded 40 changes nothing. -1 marks no pending height.
    if (m_loadedHeight >= 0 && m_loadedHeight != 40 && Height() == 40)
        SetHeight(m_loadedHeight);
    m_loadedHeight = -1;
}

void TVmCustomBand::Notification(vp::Component* component, vp::Operation operation)
{
    TVmBasePanel::Notification(component, operation);
    if (operation != vp::Operation::Remove)
        return;
    // Each reference is checked against the component that is going.
    m_linkBand.Removed(component);
    if (component == m_owningController)
        m_owningController = nullptr;
    if (component == m_ownerReport)
        SetOwnerReport(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TVmBand
// ---------------------------------------------------------------------------------------------

TVmBand::TVmBand(vp::Component* owner) : TVmCustomBand(owner) {}

TVmBand::~TVmBand()
{
    LeaveReport();
}

void TVmBand::SetBandType(TVmBandType type)
{
    // A value outside rbTitle..rbChild is ignored.
    if (int(type) < int(rbTitle) || int(type) > int(rbChild))
        return;
    SetBandTypeValue(type);
    Rearrange();
}

// ---------------------------------------------------------------------------------------------
// TVmChildBand
// ---------------------------------------------------------------------------------------------

TVmChildBand::TVmChildBand(vp::Component* owner) : TVmCustomBand(owner)
{
    // A child band always starts with the child type.
    SetBandTypeValue(rbChild);
}

TVmChildBand::~TVmChildBand()
{
    LeaveReport();
}

void TVmChildBand::SetParentBand(TVmCustomBand* band)
{
    if (band == m_parentBand)
        return;
    // Steps from a child band to its parent; any other band ends the walk.
    auto up = [](TVmCustomBand* b) -> TVmCustomBand* {
        auto* child = qobject_cast<TVmChildBand*>(b);
        return child ? child->ParentBand() : nullptr;
    };
    // E.g. with C a child of B and B a child of A, making C the parent of A walks C, B, A and is
    // refused.
    if (WalkReaches<TVmCustomBand>(band, this, up)) {
        if (OwnerReport())
            OwnerReport()->CircularLinkRefused();
        return;
    }
    // A child band relates to bands of its report; while the design is read it may not be
    // placed yet.
    if (!OwnerReport() && !IsLoading())
        return;
    m_parentBand.Set(band);
    Rearrange();
}

void TVmChildBand::Notification(vp::Component* component, vp::Operation operation)
{
    TVmCustomBand::Notification(component, operation);
    // Re-arranges only when the removed component was the parent band and neither report nor band
    // is going.
    if (operation == vp::Operation::Remove && m_parentBand.Removed(component)) {
        if (OwnerReport() && !OwnerReport()->IsDestroying() && !IsDestroying())
            Rearrange();
    }
}

// ---------------------------------------------------------------------------------------------
// TVmControllerBand
// ---------------------------------------------------------------------------------------------

TVmControllerBand::TVmControllerBand(vp::Component* owner) : TVmCustomBand(owner)
{
    m_controller = CreateController();
}

TVmControllerBand::~TVmControllerBand()
{
    LeaveReport();
}

TVmController* TVmControllerBand::CreateController()
{
    auto* controller = new TVmController(this);
    // The controller's detail band is this band.
    controller->SetDetailBand(this);
    return controller;
}

void TVmControllerBand::SetMaster(vp::Component* master)
{
    // A band cannot be its own master; the same master again is a no-op.
    if (master == this || master == m_master)
        return;
    auto up = [](vp::Component* c) -> vp::Component* {
        auto* band = qobject_cast<TVmControllerBand*>(c);
        return band ? band->Master() : nullptr;
    };
    // Walks up the masters of controller bands; a null master reaches nothing and clears the
    // master.
    if (WalkReaches<vp::Component>(master, this, up)) {
        if (OwnerReport())
            OwnerReport()->CircularLinkRefused();
        return;
    }
    m_master.Set(master);
    if (m_controller)
        m_controller->SetMasterLink(master);
    Rearrange();
}

void TVmControllerBand::SetOwnerReport(TCustomVellum* report)
{
    TVmCustomBand::SetOwnerReport(report);
    if (m_controller)
        m_controller->SetOwnerReport(report);
    // A band with no master takes the report as master, which also rearranges.
    if (report && !m_master)
        SetMaster(report);
}

void TVmControllerBand::Notification(vp::Component* component, vp::Operation operation)
{
    TVmCustomBand::Notification(component, operation);
    if (operation != vp::Operation::Remove)
        return;
    if (component == m_controller)
        m_controller = nullptr;
    // A removed master also clears the controller's master link.
    if (m_master.Removed(component)) {
        if (m_controller)
            m_controller->SetMasterLink(nullptr);
        if (OwnerReport() && !OwnerReport()->IsDestroying() && !IsDestroying())
            Rearrange();
    }
}

// ---------------------------------------------------------------------------------------------
// TVmSubDetail
// ---------------------------------------------------------------------------------------------

TVmSubDetailGroupBands::TVmSubDetailGroupBands(TVmSubDetail* owner)
    : vp::Persistent(owner), m_owner(owner)
{
}

bool TVmSubDetailGroupBands::HasHeader() const
{
    return m_owner->HeaderBand() != nullptr;
}

bool TVmSubDetailGroupBands::HasFooter() const
{
    return m_owner->FooterBand() != nullptr;
}

void TVmSubDetailGroupBands::SetHasHeader(bool on)
{
    TCustomVellum* report = m_owner->OwnerReport();
    if (on && !HasHeader() && report) {
        // Only adds a header when the sub-detail is on a report; the new band is made a group
        // header.
        m_owner->SetHeaderBand(report->AddBand(rbGroupHeader));
    } else if (!on && HasHeader()) {
        // Deleting the band is how the header is turned off.
        delete m_owner->HeaderBand();  // the free notification clears the reference
    }
}

void TVmSubDetailGroupBands::SetHasFooter(bool on)
{
    TCustomVellum* report = m_owner->OwnerReport();
    if (on && !HasFooter() && report) {
        m_owner->SetFooterBand(report->AddBand(rbGroupFooter));
    } else if (!on && HasFooter()) {
        delete m_owner->FooterBand();
    }
}

TVmSubDetail::TVmSubDetail(vp::Component* owner)
    : TVmControllerBand(owner), m_bands(new TVmSubDetailGroupBands(this))
{
    SetBandTypeValue(rbSubDetail);
}

TVmSubDetail::~TVmSubDetail()
{
    LeaveReport();
}

namespace {
// The controller keeps the sub-detail's loop settings; it is gone only while the band is.
TVmController* ControllerOf(const TVmSubDetail* band)
{
    return band->Controller();
}
}  // namespace

// While the controller is gone these accessors return defaults: null bands and data set,
// PrintBefore false, PrintIfEmpty true.
vp::DataSet* TVmSubDetail::DataSet() const
{
    TVmController* c = ControllerOf(this);
    return c ? c->DataSet() : nullptr;
}

void TVmSubDetail::SetDataSet(vp::DataSet* dataSet)
{
    if (TVmController* c = ControllerOf(this))
        c->SetDataSet(dataSet);
}

TVmCustomBand* TVmSubDetail::HeaderBand() const
{
    TVmController* c = ControllerOf(this);
    return c ? c->HeaderBand() : nullptr;
}

void TVmSubDetail::SetHeaderBand(TVmCustomBand* band)
{
    TVmController* c = ControllerOf(this);
    // A sub-detail cannot be its own header.
    if (!c || band == this)
        return;
    c->SetHeaderBand(band);
    // Only a plain band is retyped; other band kinds keep their type.
    if (auto* plain = qobject_cast<TVmBand*>(band))
        plain->SetBandType(rbGroupHeader);
    Rearrange();
}

TVmCustomBand* TVmSubDetail::FooterBand() const
{
    TVmController* c = ControllerOf(this);
    return c ? c->FooterBand() : nullptr;
}

void TVmSubDetail::SetFooterBand(TVmCustomBand* band)
{
    TVmController* c = ControllerOf(this);
    if (!c || band == this)
        return;
    c->SetFooterBand(band);
    if (auto* plain = qobject_cast<TVmBand*>(band))
        plain->SetBandType(rbGroupFooter);
    Rearrange();
}

bool TVmSubDetail::PrintBefore() const
{
    TVmController* c = ControllerOf(this);
    return c ? c->PrintBefore() : false;
}

void TVmSubDetail::SetPrintBefore(bool on)
{
    // Print-before changes where the sub-detail goes in the order, so the report is rearranged.
    if (TVmController* c = ControllerOf(this)) {
        c->SetPrintBefore(on);
        Rearrange();
    }
}

bool TVmSubDetail::PrintIfEmpty() const
{
    TVmController* c = ControllerOf(this);
    return c ? c->PrintIfEmpty() : true;
}

void TVmSubDetail::SetPrintIfEmpty(bool on)
{
    if (TVmController* c = ControllerOf(this))
        c->SetPrintIfEmpty(on);
}

TVmOnNeedDataEvent& TVmSubDetail::OnNeedData()
{
    return Controller()->OnNeedData;
}

// ---------------------------------------------------------------------------------------------
// TVmGroup
// ---------------------------------------------------------------------------------------------

TVmGroup::TVmGroup(vp::Component* owner)
    : TVmCustomBand(owner), m_evaluator(std::make_unique<TVmEvaluator>())
{
    // A group starts as a group header.
    SetBandTypeValue(rbGroupHeader);
}

TVmGroup::~TVmGroup()
{
    LeaveReport();
}

void TVmGroup::SetFooterBand(TVmBand* band)
{
    if (band == m_footerBand)
        return;
    m_footerBand.Set(band);
    if (band)
        band->SetBandType(rbGroupFooter);
    Rearrange();
}

void TVmGroup::SetMaster(vp::Component* master)
{
    // A master must be null, a report or a controller band; anything else is ignored.
    if (master && !qobject_cast<TCustomVellum*>(master) &&
        !qobject_cast<TVmControllerBand*>(master))
        return;
    if (master == m_master)
        return;
    m_master.Set(master);
    Rearrange();
}

void TVmGroup::SetOwnerReport(TCustomVellum* report)
{
    TVmCustomBand::SetOwnerReport(report);
    // A group with no master takes the report.
    if (report && !m_master)
        SetMaster(report);
}

void TVmGroup::Notification(vp::Component* component, vp::Operation operation)
{
    TVmCustomBand::Notification(component, operation);
    if (operation != vp::Operation::Remove)
        return;
    // The footer reference is cleared without rearranging; a removed master rearranges.
    m_footerBand.Removed(component);
    if (m_master.Removed(component)) {
        if (OwnerReport() && !OwnerReport()->IsDestroying() && !IsDestroying())
            Rearrange();
    }
}

// ---------------------------------------------------------------------------------------------
// Page composition, done by the report's run (BandPlacement.cpp)
// ---------------------------------------------------------------------------------------------

namespace {

TVmPageComposer* ComposerOf(const TVmCustomBand* band)
{
    TCustomVellum* report = band->OwnerReport();
    // A composer is reached only through the band's report.
    return report ? report->Composer() : nullptr;
}

}  // namespace

long double TVmCustomBand::RunWidth() const
{
    // While a composer exists it decides the width; otherwise the page's printable or column width
    // is used.
    if (TVmPageComposer* composer = ComposerOf(this))
        return composer->BandWidth(this);
    TCustomVellum* report = OwnerReport();
    if (!report)
        return 0;
    const TVmPage* page = report->Page();
    // const_cast is needed because IsFullWidthBand takes a non-const band.
    return TCustomVellum::IsFullWidthBand(const_cast<TVmCustomBand*>(this))
               ? page->PrintableWidth()
               : (long double)page->ColumnWidth();
}

void TVmCustomBand::RenderBand()
{
    if (TVmPageComposer* composer = ComposerOf(this))
        composer->EmitBand(this);
}

void TVmCustomBand::EnsureRoom()
{
    if (TVmPageComposer* composer = ComposerOf(this))
        composer->EnsureRoom(this);
}

long double TVmCustomBand::HeightWithLinks() const
{
    // Bounds the walk along the links of a damaged design.
    constexpr int kMaxChain = 1000;
    long double height = 0;
    int steps = 0;
    // Sums this band's height and each linked band's, e.g. 30 linked to 20 gives 50; at most 1000
    // bands are counted.
    for (const TVmCustomBand* b = this; b && steps < kMaxChain; b = b->LinkBand(), ++steps)
        height += b->Size()->NativeHeight();
    return height;
}

bool TVmCustomBand::CanGrowBy(long double x) const
{
    TVmPageComposer* composer = ComposerOf(this);
    // Without a composer a band never grows.
    return composer && composer->CanGrowBy(this, x);
}

void TVmCustomBand::GrowBy(long double x, long double& total, bool& grown)
{
    // A refused request leaves total and grown as they were.
    if (!CanGrowBy(x))
        return;
    // A first request smaller than the expansion already made is met by it: with Expansion 50 and
    // x 30, total becomes 50 and Expansion stays. Later requests add: x 20 then gives 70.
    if (!grown && x < Expansion) {
        total = Expansion;
        grown = true;
        return;
    }
    Expansion += x;
    total = Expansion;
    grown = true;
}
