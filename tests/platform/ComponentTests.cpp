/*
 * Exercises the component ownership tree and the control parent tree, which are separate: owners
 * destroy what they own, removals are announced, names are made unique, ownership moves, state
 * flags spread, controls are reparented and fonts follow their parent. Probe logs its own
 * destruction into a global list and clears a watched pointer when told of its removal. Panel
 * records the insert and remove hooks a control receives. The log is set only for the destruction
 * test and must be reset before the list it points to goes out of scope.
 */
#include "platform/core/Component.h"
#include "platform/gui/Control.h"

#include <gtest/gtest.h>

#include <QMetaClassInfo>

#include <string>
#include <vector>

namespace {

// Null except inside OwnerDestroysOwnedLastFirst, so Probes destroyed by every other test log
// nothing.
std::vector<std::string>* g_destroyed = nullptr;

// Records its destruction and clears its reference to a watched component when told.
class Probe : public vp::Component {
public:
    explicit Probe(vp::Component* owner, const char* name) : Component(owner)
    {
        SetName(QString::fromLatin1(name));
    }
    ~Probe() override
    {
        if (g_destroyed)
            g_destroyed->push_back(Name().toStdString());
    }
    // Asks for a free notification so that m_ref is cleared even when the watched component has
    // another owner, where no sibling announcement would reach this Probe.
    void Watch(vp::Component* other)
    {
        m_ref = other;
        FreeNotification(other);
    }
    vp::Component* Ref() const { return m_ref; }

protected:
    void Notification(vp::Component* c, vp::Operation op) override
    {
        // Base handling runs first so the component's own bookkeeping for the removal is not
        // skipped.
        Component::Notification(c, op);
        if (op == vp::Operation::Remove && c == m_ref)
            m_ref = nullptr;
    }

private:
    vp::Component* m_ref = nullptr;
};

class Panel : public vp::Control {
public:
    using Control::Control;
    std::vector<vp::Control*> inserted, removed;

protected:
    void ControlInserted(vp::Control* c) override { inserted.push_back(c); }
    void ControlRemoved(vp::Control* c) override { removed.push_back(c); }
};

TEST(Component, OwnerDestroysOwnedLastFirst)
{
    std::vector<std::string> log;
    g_destroyed = &log;
    {
        auto* form = new Probe(nullptr, "form");
        new Probe(form, "a");
        auto* b = new Probe(form, "b");
        new Probe(b, "b1");
        new Probe(form, "c");
        // Three, not four: b1 is owned by b, and only direct components are counted.
        ASSERT_EQ(form->ComponentCount(), 3);
        EXPECT_EQ(form->Components(1), b);
        // The expected log traces as: form's destructor body, then c, then b, which takes b1 with
        // it before a goes last.
        delete form;
    }
    g_destroyed = nullptr;
    // The owner's own destructor body runs first; then its components, last first, each
    // taking what it owns with it.
    EXPECT_EQ(log, (std::vector<std::string>{"form", "c", "b", "b1", "a"}));
}

TEST(Component, DestroyingOneLeavesOwnerList)
{
    Probe form(nullptr, "form");
    auto* a = new Probe(&form, "a");
    new Probe(&form, "b");
    delete a;
    ASSERT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(form.Components(0)->Name(), QStringLiteral("b"));
}

TEST(Component, FreeNotificationClearsReferences)
{
    Probe formA(nullptr, "formA");
    Probe formB(nullptr, "formB");
    auto* watcher = new Probe(&formA, "watcher");
    auto* sibling = new Probe(&formA, "sibling");
    auto* elsewhere = new Probe(&formB, "elsewhere");

    // Across owners only an explicit free notification reaches the watcher.
    watcher->Watch(elsewhere);
    delete elsewhere;
    // Only the explicit free notification from Watch can have cleared this, since elsewhere
    // belongs to formB.
    EXPECT_EQ(watcher->Ref(), nullptr);

    // Within one owner, removal is announced to every sibling.
    watcher->Watch(sibling);
    delete sibling;
    EXPECT_EQ(watcher->Ref(), nullptr);

    // A watcher that goes first is forgotten by what it watched: no dangling call later.
    auto* target = new Probe(&formB, "target");
    auto* shortLived = new Probe(&formA, "short");
    shortLived->Watch(target);
    // The test has no expectation here: it passes by not crashing when target is deleted next.
    delete shortLived;
    delete target;
}

TEST(Component, MakeUniqueNameAndFindIgnoreCase)
{
    Probe form(nullptr, "form");
    // With no component yet named TitleBand-something, numbering starts at 1.
    EXPECT_EQ(vp::Component::MakeUniqueName(&form, QStringLiteral("TitleBand")),
              QStringLiteral("TitleBand1"));
    new Probe(&form, "TitleBand1");
    new Probe(&form, "titleband2");
    // Names match without case, so titleband2 takes number 2 and the next free one is 3.
    EXPECT_EQ(vp::Component::MakeUniqueName(&form, QStringLiteral("TitleBand")),
              QStringLiteral("TitleBand3"));
    EXPECT_NE(form.FindComponent(QStringLiteral("TITLEBAND1")), nullptr);
    EXPECT_EQ(form.FindComponent(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(form.FindComponent(QString()), nullptr);
}

TEST(Component, InsertComponentMovesOwnership)
{
    Probe a(nullptr, "a");
    Probe b(nullptr, "b");
    auto* c = new Probe(&a, "c");
    // One call both removes c from a's list and adds it to b's, as the counts below check.
    b.InsertComponent(c);
    EXPECT_EQ(a.ComponentCount(), 0);
    ASSERT_EQ(b.ComponentCount(), 1);
    EXPECT_EQ(c->Owner(), &b);
    // The QObject parent follows the owner, so Qt's own tree moves too.
    EXPECT_EQ(c->parent(), &b);
}

TEST(Component, DesigningAndLoadingStates)
{
    Probe form(nullptr, "form");
    auto* a = new Probe(&form, "a");
    // Set on the owner only; the check below shows the owned component reports it as well.
    form.SetDesigning(true);
    EXPECT_TRUE(a->IsDesigning());
    a->BeginLoading();
    EXPECT_TRUE(a->IsLoading());
    a->EndLoading();
    EXPECT_FALSE(a->IsLoading());
    EXPECT_FALSE(a->IsDestroying());
}

TEST(Control, ReparentingKeepsOrderedChildLists)
{
    // The form owns every control; the parent relation set below is separate from ownership.
    vp::Component form;
    auto* p1 = new Panel(&form);
    auto* p2 = new Panel(&form);
    auto* x = new vp::Control(&form);
    auto* y = new vp::Control(&form);
    x->SetParent(p1);
    y->SetParent(p1);
    ASSERT_EQ(p1->ControlCount(), 2);
    EXPECT_EQ(p1->Controls(0), x);

    x->SetParent(p2);
    EXPECT_EQ(p1->ControlCount(), 1);
    EXPECT_EQ(p1->Controls(0), y);
    EXPECT_EQ(p2->Controls(0), x);
    // Each hook fires exactly once, on the panel losing and the panel gaining x.
    EXPECT_EQ(p1->removed, std::vector<vp::Control*>{x});
    EXPECT_EQ(p2->inserted, std::vector<vp::Control*>{x});

    p2->SetChildIndex(y, 0);  // not a child of p2: ignored
    EXPECT_EQ(p2->ControlCount(), 1);
}

TEST(Control, DestroyingParentDestroysChildControlsOwnedElsewhere)
{
    vp::Component form;
    auto* panel = new Panel(&form);
    auto* child = new vp::Control(&form);
    child->SetParent(panel);
    ASSERT_EQ(form.ComponentCount(), 2);
    delete panel;
    // Although form owns the child, deleting its parent control destroys it and removes it from
    // form's list: 2 becomes 0.
    EXPECT_EQ(form.ComponentCount(), 0);  // the child went with its parent and left the owner
}

TEST(Control, ParentFontFollowsUntilSetDirectly)
{
    vp::Component form;
    auto* panel = new Panel(&form);
    auto* child = new vp::Control(&form);
    child->SetParent(panel);
    panel->ControlFont()->SetSize(20);
    EXPECT_EQ(child->ControlFont()->Size(), 20);
    // Setting any font property directly clears the flag, so the child keeps size 20 when the
    // panel changes to 8.
    child->ControlFont()->SetName(QStringLiteral("Courier New"));
    EXPECT_FALSE(child->ParentFontFlag());
    panel->ControlFont()->SetSize(8);
    EXPECT_EQ(child->ControlFont()->Size(), 20);
    child->SetParentFontFlag(true);
    // Setting the flag again copies the whole parent font: size 8, and the name reverts from
    // Courier New to the panel's.
    EXPECT_EQ(child->ControlFont()->Size(), 8);
    EXPECT_EQ(child->ControlFont()->Name(), QStringLiteral("Arial"));
}

TEST(Component, PublishedPropertiesDeclareDefaults)
{
    const QMetaObject* mo = &vp::Control::staticMetaObject;
    EXPECT_GE(mo->indexOfProperty("Name"), 0);
    EXPECT_GE(mo->indexOfProperty("Left"), 0);
    // Defaults are published as class info keyed "default:" plus the property name, with the value
    // as text.
    int info = mo->indexOfClassInfo("default:Visible");
    ASSERT_GE(info, 0);
    EXPECT_STREQ(mo->classInfo(info).value(), "true");
}

}  // namespace
