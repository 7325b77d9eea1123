/*
 * Builds the tree of controllers that print under a master and lists its bands in print order.
 * CollectDependents finds the controllers and groups whose master is this controller's host, hands
 * them the same owner report, and sorts the controllers into a before list and an after list by
 * PrintBefore, recursing into each one. ListBands then walks that tree and registers bands with
 * the owner report. PrintNestedBefore and PrintNestedAfter run the dependents' loops. The lists
 * are empty until CollectDependents runs, and Notification keeps them free of removed components.
 */
#include "library/Vellum/Vellum.h"

#include "platform/data/DataSet.h"

#include <algorithm>

namespace {

// Controller trees are as deep as sub-details are nested; a bound stops a damaged design whose
// masters loop through plain controllers.
constexpr int kMaxNesting = 64;

bool Contains(const std::vector<TVmCustomController*>& list, const TVmCustomController* c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVmCustomController
// ---------------------------------------------------------------------------------------------

TVmCustomController::TVmCustomController(vp::Component* host) : vp::Component(host), m_host(host)
{
}

TVmCustomController::~TVmCustomController()
{
    BeginDestroy();
}

void TVmCustomController::SetMasterLink(vp::Component* master)
{
    // A controller cannot be its own master. Any master that is not a report, controller band or
    // controller is ignored, and the old link stays.
    if (master == this)
        return;
    if (master && !qobject_cast<TCustomVellum*>(master) &&
        !qobject_cast<TVmControllerBand*>(master) && !qobject_cast<TVmCustomController*>(master))
        return;
    m_masterLink.Set(master);
}

void TVmCustomController::CollectDependents()
{
    CollectDependents(0);
}

void TVmCustomController::CollectDependents(int depth)
{
    if (IsDestroying())
        return;
    // The lists are rebuilt on every call, so a dependent whose master has changed drops out. With
    // no host, or past the depth bound, they stay empty.
    m_beforeList.clear();
    m_afterList.clear();
    m_groupChain.clear();
    if (!m_host || depth > kMaxNesting)
        return;

    // Dependents normally sit beside the host in its owner. When the host is itself a controller,
    // they are found under that controller's host instead.
    vp::Component* container = m_host->Owner();
    if (auto* hostController = qobject_cast<TVmCustomController*>(m_host))
        container = hostController->Host();

    auto scan = [this, depth](vp::Component* holder) {
        if (!holder)
            return;
        const std::vector<vp::Component*> components = holder->ComponentList();
        for (vp::Component* x : components) {
            TVmCustomController* d = qobject_cast<TVmCustomController*>(x);
            if (auto* band = qobject_cast<TVmControllerBand*>(x))
                d = band->Controller();
            if (d) {
                // A dependent can turn up in both the container scan and the host scan. The
                // Contains checks keep it from being listed twice.
                if (d == this || d->IsDestroying() || d->MasterLink() != m_host ||
                    Contains(m_beforeList, d) || Contains(m_afterList, d))
                    continue;
                // The owner report is passed on before the recursion, so each level hands it
                // further down.
                d->SetOwnerReport(m_ownerReport);
                (d->PrintBefore() ? m_beforeList : m_afterList).push_back(d);
                // Depths 0 through 64 collect, so a master loop among plain controllers stops
                // after 65 levels instead of recursing without end.
                d->CollectDependents(depth + 1);
            } else if (auto* group = qobject_cast<TVmGroup*>(x)) {
                if (group->Master() == m_host && !group->IsDestroying() &&
                    std::find(m_groupChain.begin(), m_groupChain.end(), group) ==
                        m_groupChain.end()) {
                    m_groupChain.push_back(group);
                    group->SetOwnerReport(m_ownerReport);
                }
            }
        }
    };
    scan(container);
    // Components owned by the host itself can also be dependents. The host is scanned once more
    // only when it differs from the container, which avoids a duplicate scan.
    if (container != m_host)
        scan(m_host);
    ListDataSets();
}

void TVmCustomController::PrintNestedBefore()
{
    // The loop iterates over a copy, so a RunLoop that rebuilds or trims m_beforeList cannot
    // invalidate the iteration.
    for (TVmCustomController* c : std::vector<TVmCustomController*>(m_beforeList))
        c->RunLoop();
}

void TVmCustomController::PrintNestedAfter()
{
    for (TVmCustomController* c : std::vector<TVmCustomController*>(m_afterList))
        c->RunLoop();
}

void TVmCustomController::PrintWhenEmpty()
{
    PrintNestedBefore();
    PrintNestedAfter();
}

void TVmCustomController::ListGroupHeaders(std::vector<TVmCustomBand*>& order)
{
    if (!m_ownerReport)
        return;
    for (TVmGroup* g : m_groupChain)
        m_ownerReport->RegisterBand(order, g);
}

void TVmCustomController::ListGroupFooters(std::vector<TVmCustomBand*>& order)
{
    if (!m_ownerReport)
        return;
    // Footers close the innermost group first. For a chain [A, B], B's footer is registered before
    // A's.
    for (auto it = m_groupChain.rbegin(); it != m_groupChain.rend(); ++it)
        if ((*it)->FooterBand())
            m_ownerReport->RegisterBand(order, (*it)->FooterBand());
}

void TVmCustomController::ListNested(const std::vector<TVmCustomController*>& list,
                                     std::vector<TVmCustomBand*>& order)
{
    for (TVmCustomController* c : list)
        c->ListBands(order);
}

void TVmCustomController::ListBands(std::vector<TVmCustomBand*>& order)
{
    ListGroupHeaders(order);
    ListNested(m_beforeList, order);
    ListNested(m_afterList, order);
    ListGroupFooters(order);
}

void TVmCustomController::Notification(vp::Component* component, vp::Operation operation)
{
    vp::Component::Notification(component, operation);
    if (operation != vp::Operation::Remove)
        return;
    // Every reference to the removed component is dropped, from the master link, the host, all
    // three lists and the group states, so none is used after it is gone.
    m_masterLink.Removed(component);
    if (component == m_host)
        m_host = nullptr;
    auto drop = [component](std::vector<TVmCustomController*>& list) {
        list.erase(std::remove(list.begin(), list.end(), component), list.end());
    };
    drop(m_beforeList);
    drop(m_afterList);
    m_groupChain.erase(std::remove(m_groupChain.begin(), m_groupChain.end(), component),
                       m_groupChain.end());
    if (auto* group = qobject_cast<TVmGroup*>(component))
        m_groupStates.erase(group);
}

// ---------------------------------------------------------------------------------------------
// TVmController
// ---------------------------------------------------------------------------------------------

TVmController::TVmController(vp::Component* host) : TVmCustomController(host) {}

void TVmController::SetDataSet(vp::DataSet* dataSet)
{
    m_dataSet.Set(dataSet);
}

void TVmController::SetHeaderBand(TVmCustomBand* band)
{
    m_headerBand.Set(band);
}

void TVmController::SetDetailBand(TVmCustomBand* band)
{
    m_detailBand.Set(band);
}

void TVmController::SetFooterBand(TVmCustomBand* band)
{
    m_footerBand.Set(band);
}

void TVmController::ListBands(std::vector<TVmCustomBand*>& order)
{
    TCustomVellum* report = OwnerReport();
    if (!report)
        return;
    // The order is header, group headers, before dependents, detail, after dependents, group
    // footers, then footer. Each band is registered only when it is set.
    if (m_headerBand)
        report->RegisterBand(order, m_headerBand);
    ListGroupHeaders(order);
    ListNested(BeforeList(), order);
    if (m_detailBand)
        report->RegisterBand(order, m_detailBand);
    ListNested(AfterList(), order);
    ListGroupFooters(order);
    if (m_footerBand)
        report->RegisterBand(order, m_footerBand);
}

void TVmController::Notification(vp::Component* component, vp::Operation operation)
{
    TVmCustomController::Notification(component, operation);
    if (operation != vp::Operation::Remove)
        return;
    // The base class has already cleared the shared lists. These are the references only this
    // class holds.
    m_dataSet.Removed(component);
    m_headerBand.Removed(component);
    m_detailBand.Removed(component);
    m_footerBand.Removed(component);
}
