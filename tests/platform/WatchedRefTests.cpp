/*
 * Tests WatchedRef, a reference held by a component that is cleared when its target is removed,
 * under both release policies. Holder owns two references and forwards every Remove notification
 * to both, logging which components it heard of. The policy decides whether retargeting drops the
 * notification from the old target: WhenUnused drops it, Never keeps it. The tests cover deletion
 * of the target, retargeting, the holder going first, shared and back references, and removal from
 * an owner.
 */
#include "platform/core/WatchedRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using vp::WatchRelease;

// Two references and a log of the removals the component hears of.
class Holder : public vp::Component {
public:
    // Both references are tied to this component and share one release policy.
    explicit Holder(WatchRelease release, vp::Component* owner = nullptr)
        : Component(owner), a(this, release), b(this, release)
    {
    }

    bool Heard(const vp::Component* c) const
    {
        return std::find(heard.begin(), heard.end(), c) != heard.end();
    }

    vp::WatchedRef<vp::Component> a;
    vp::WatchedRef<vp::Component> b;
    std::vector<const vp::Component*> heard;

protected:
    void Notification(vp::Component* c, vp::Operation op) override
    {
        Component::Notification(c, op);
        if (op != vp::Operation::Remove)
            return;
        heard.push_back(c);
        // Each reference is told of every removal; one holding another target keeps it, as
        // TwoReferencesToOneTargetAndOneRetargeted checks.
        a.Removed(c);
        b.Removed(c);
    }
};

// Tests looping over this run once per policy, expecting the same outcome from both.
const WatchRelease kPolicies[] = {WatchRelease::WhenUnused, WatchRelease::Never};

TEST(WatchedRef, TheTargetFreedClearsTheReference)
{
    for (WatchRelease policy : kPolicies) {
        Holder owner(policy);
        auto* target = new vp::Component;
        owner.a.Set(target);
        EXPECT_EQ(owner.a.Get(), target);
        delete target;
        EXPECT_EQ(owner.a.Get(), nullptr);
    }
}

TEST(WatchedRef, RetargetMovesTheNotificationUnlessItIsKept)
{
    struct Case {
        WatchRelease policy;
        bool hearsOldTarget;
    };
    // Under WhenUnused the retarget drops the notification from first, so its deletion is not
    // heard; under Never it is kept and heard.
    const Case cases[] = {{WatchRelease::WhenUnused, false}, {WatchRelease::Never, true}};
    for (const Case& c : cases) {
        Holder owner(c.policy);
        auto first = std::make_unique<vp::Component>();
        auto second = std::make_unique<vp::Component>();
        owner.a.Set(first.get());
        owner.a.Set(second.get());
        const vp::Component* old = first.get();
        first.reset();
        EXPECT_EQ(owner.Heard(old), c.hearsOldTarget);
        EXPECT_EQ(owner.a.Get(), second.get());
        second.reset();
        EXPECT_EQ(owner.a.Get(), nullptr);
    }
}

TEST(WatchedRef, TheOwnerFreedFirstLeavesTheTargetWhole)
{
    for (WatchRelease policy : kPolicies) {
        // The target is a Holder too, so its own destruction runs the component machinery that
        // must not touch the freed owner.
        auto owner = std::make_unique<Holder>(policy);
        auto target = std::make_unique<Holder>(policy);
        owner->a.Set(target.get());
        owner.reset();
        target.reset();  // must not reach the freed owner
    }
}

TEST(WatchedRef, TwoReferencesToOneTargetAndOneRetargeted)
{
    for (WatchRelease policy : kPolicies) {
        Holder owner(policy);
        auto target = std::make_unique<vp::Component>();
        auto other = std::make_unique<vp::Component>();
        owner.a.Set(target.get());
        owner.b.Set(target.get());
        owner.a.Set(other.get());
        // The notification from target stays while b still uses it, so b is cleared even under
        // WhenUnused.
        target.reset();
        EXPECT_EQ(owner.b.Get(), nullptr);
        EXPECT_EQ(owner.a.Get(), other.get());
    }
}

// The platform keeps one notification per pair: a reference back from the target shares it.
TEST(WatchedRef, AReferenceBackFromTheTargetKeepsTheNotification)
{
    auto owner = std::make_unique<Holder>(WatchRelease::WhenUnused);
    Holder target(WatchRelease::WhenUnused);
    owner->a.Set(&target);
    target.a.Set(owner.get());
    // Owner no longer refers to target, but the shared notification must stay for target.a, or
    // target.a would dangle once owner is freed.
    owner->a.Set(nullptr);
    owner.reset();
    EXPECT_EQ(target.a.Get(), nullptr);
}

// Taken out of its owner, the target is gone for the references of its siblings, though alive.
TEST(WatchedRef, ASiblingRemovedFromTheOwnerClearsTheReference)
{
    vp::Component form;
    auto* target = new vp::Component(&form);
    auto* holder = new Holder(WatchRelease::WhenUnused, &form);
    holder->a.Set(target);
    // The removal is announced to the remaining components although target lives; it then has no
    // owner, so the test frees it.
    form.RemoveComponent(target);
    EXPECT_EQ(holder->a.Get(), nullptr);
    delete target;
}

}  // namespace
