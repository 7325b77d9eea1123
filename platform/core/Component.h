#pragma once

#include <QFlags>
#include <QObject>
#include <QString>

#include <vector>

namespace vp {

class Component;
class WatchedRefBase;

enum class Operation { Insert, Remove };

// Lifetime states a component can be in. Designing: shown on a design surface (events do not
// fire); Loading: its stored form is being read; Destroying: its destructor has begun.
enum class ComponentStateFlag {
    Designing = 0x1,
    Loading = 0x2,
    Destroying = 0x4,
};
Q_DECLARE_FLAGS(ComponentState, ComponentStateFlag)

// Declares the default of a published property for the stored-design writer, which leaves out
// a property whose value equals its default. The text is the stored form of the value.
#define VM_DEFAULT(Prop, Text) Q_CLASSINFO("default:" #Prop, Text)

// A named object with an owner (also its QObject parent). The owner destroys what it owns, last
// first; owned components are kept in the order they were inserted. A derived class whose owned
// components call back into it while they go calls DestroyComponents() in its own destructor,
// while it is still whole. A component that
// refers to another asks for a free notification and clears its reference in Notification();
// WatchedRef does both.
class Component : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    VM_DEFAULT(Tag, "0")

public:
    explicit Component(Component* owner = nullptr);
    ~Component() override;
    // Marks the component as going; derived destructors call it before their own teardown.
    void BeginDestroy() { m_state |= ComponentStateFlag::Destroying; }

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    QString Name() const { return objectName(); }
    virtual void SetName(const QString& name);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    Component* Owner() const { return m_owner; }
    int ComponentCount() const { return int(m_components.size()); }
    Component* Components(int index) const { return m_components.at(size_t(index)); }
    const std::vector<Component*>& ComponentList() const { return m_components; }
    // Finds an owned component by name without regard to case; nullptr when none.
    Component* FindComponent(const QString& name) const;
    // Moves an owned component to another owner (nullptr: no owner, caller must free it).
    void InsertComponent(Component* component);
    void RemoveComponent(Component* component);
    // Destroys every owned component, last first.
    void DestroyComponents();

    ComponentState ComponentStateFlags() const { return m_state; }
    bool IsDesigning() const { return m_state.testFlag(ComponentStateFlag::Designing); }
    bool IsLoading() const { return m_state.testFlag(ComponentStateFlag::Loading); }
    bool IsDestroying() const { return m_state.testFlag(ComponentStateFlag::Destroying); }
    // Marks this component and everything it owns as shown on a design surface.
    void SetDesigning(bool designing);
    // Called by the stored-design reader around reading this component's properties.
    void BeginLoading();
    void EndLoading();

    // Asks to be told (through Notification) when `other` is destroyed. Mutual, as for owners.
    void FreeNotification(Component* other);
    void RemoveFreeNotification(Component* other);

    // The first of base + "1", base + "2", ... that names no component of the owner.
    static QString MakeUniqueName(const Component* owner, const QString& base);

protected:
    // Told when `component` is inserted into or removed from (also destroyed) the owner this
    // component belongs to, or when a component it asked to watch is destroyed. Overrides
    // clear their references and call the base.
    virtual void Notification(Component* component, Operation operation);
    // Runs once the stored form has been read (EndLoading).
    virtual void Loaded() {}
    void SetState(ComponentStateFlag flag, bool on);

private:
    friend class WatchedRefBase;

    void Insert(Component* component);
    void Remove(Component* component);
    void NotifyAll(Component* component, Operation operation);

    Component* m_owner = nullptr;
    std::vector<Component*> m_components;
    std::vector<Component*> m_freeNotifies;
    // The WatchedRef members of this component, which register themselves.
    std::vector<WatchedRefBase*> m_watchedRefs;
    ComponentState m_state;
    int m_tag = 0;
};

}  // namespace vp

Q_DECLARE_OPERATORS_FOR_FLAGS(vp::ComponentState)
