#pragma once

#include "platform/core/Component.h"

namespace vp {

// What a reference does with the free notification it asked for once it no longer points at
// that component.
enum class WatchRelease {
    // Gives it back when the reference moves on or goes, unless another reference between the
    // same two components still needs it. The platform keeps one notification per pair of
    // components, whichever asked, and does not count requests.
    WhenUnused,
    // Keeps it until one of the two components goes: other links between them ride on it
    // without asking for it themselves.
    Never,
};

// The untyped part of WatchedRef, which components list so that a notification shared by
// several references stays while any of them needs it.
class WatchedRefBase {
public:
    WatchedRefBase(const WatchedRefBase&) = delete;
    WatchedRefBase& operator=(const WatchedRefBase&) = delete;

protected:
    WatchedRefBase(Component* owner, WatchRelease release);
    ~WatchedRefBase();

    Component* Target() const { return m_target; }
    void Retarget(Component* target);
    void Forget() { m_target = nullptr; }

private:
    void ReleaseIfUnused(Component* old);

    Component* m_owner;
    Component* m_target = nullptr;
    WatchRelease m_release;
};

// A reference from a component (the owner) to another component, cleared when that one is
// removed or destroyed. The owner's Notification calls Removed() for each of its references.
template <typename T>
class WatchedRef : public WatchedRefBase {
public:
    explicit WatchedRef(Component* owner, WatchRelease release = WatchRelease::WhenUnused)
        : WatchedRefBase(owner, release)
    {
    }

    T* Get() const { return m_ptr; }
    operator T*() const { return m_ptr; }
    T* operator->() const { return m_ptr; }

    // Points at `target` (nullptr: at nothing) and asks to hear when it goes.
    void Set(T* target)
    {
        Retarget(target);
        m_ptr = target;
    }

    // Clears the reference when `component` is its target; true when it did.
    bool Removed(const Component* component)
    {
        if (!component || component != Target())
            return false;
        Forget();
        m_ptr = nullptr;
        return true;
    }

private:
    T* m_ptr = nullptr;
};

}  // namespace vp
