/*
 * Registers each watched reference with its owner and removes the owner's free notification on a
 * target once nothing links the two.
 */
#include "platform/core/WatchedRef.h"

#include <algorithm>

namespace vp {

WatchedRefBase::WatchedRefBase(Component* owner, WatchRelease release)
    : m_owner(owner), m_release(release)
{
    // The owner must be non-null and must outlive the reference, since the destructor uses its
    // list again.
    m_owner->m_watchedRefs.push_back(this);
}

WatchedRefBase::~WatchedRefBase()
{
    auto& refs = m_owner->m_watchedRefs;
    refs.erase(std::remove(refs.begin(), refs.end(), this), refs.end());
    ReleaseIfUnused(m_target);
}

void WatchedRefBase::Retarget(Component* target)
{
    Component* old = m_target;
    m_target = target;
    // Pointing again at the same target keeps its notification.
    if (old != target)
        ReleaseIfUnused(old);
    if (target)
        m_owner->FreeNotification(target);
}

void WatchedRefBase::ReleaseIfUnused(Component* old)
{
    if (!old || m_release == WatchRelease::Never)
        return;
    for (const WatchedRefBase* ref : m_owner->m_watchedRefs)
        if (ref != this && ref->m_target == old)
            return;
    // A reference held by the old target that points back at the owner also keeps the
    // notification.
    for (const WatchedRefBase* ref : old->m_watchedRefs)
        if (ref->m_target == m_owner)
            return;
    m_owner->RemoveFreeNotification(old);
}

}  // namespace vp
