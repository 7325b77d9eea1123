/*
 * Keeps the ownership tree and the mutual watch lists of components. Owning is held in two places
 * that Insert and Remove keep in step, the owner's m_components and the owned component's m_owner,
 * and each move also sets the QObject parent to match. InsertComponent and RemoveComponent
 * announce each change through NotifyAll to the owner and every sibling, while a destroyed
 * component tells the components on its free-notify list directly. A destructor tears down in a
 * fixed order: owned components first, then watchers, then its own place in its owner.
 */
#include "platform/core/Component.h"

#include <algorithm>

namespace vp {

// The owner learns of the new component through Insert only, so neither the owner nor its other
// components get an Insert notification here, unlike with InsertComponent.
Component::Component(Component* owner) : QObject(owner)
{
    if (owner)
        owner->Insert(this);
}

Component::~Component()
{
    // Set first so that the owned components and watchers notified below can already see through
    // IsDestroying that this component is going.
    m_state |= ComponentStateFlag::Destroying;
    DestroyComponents();
    // Tell everyone who watches us, then forget them; they forget us in turn.
    while (!m_freeNotifies.empty()) {
        // Each watcher is taken off both lists before it is told, so a handler that calls
        // RemoveFreeNotification finds no entry left for this pair, and the loop never visits the
        // same watcher twice.
        Component* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        auto& theirs = other->m_freeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        other->Notification(this, Operation::Remove);
    }
    // Null when the owner's DestroyComponents is deleting this component, because Remove cleared
    // m_owner before the delete.
    if (m_owner)
        m_owner->RemoveComponent(this);
}

void Component::SetName(const QString& name)
{
    setObjectName(name);
}

Component* Component::FindComponent(const QString& name) const
{
    // An empty name never matches, even though unnamed components have empty names.
    if (name.isEmpty())
        return nullptr;
    // When two names differ only by case, the first in insertion order wins.
    for (Component* c : m_components)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void Component::InsertComponent(Component* component)
{
    if (!component || component->m_owner == this)
        return;
    // The old owner and its components hear a Remove before the new group hears the Insert.
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    component->setParent(this);
    Insert(component);
    NotifyAll(component, Operation::Insert);
}

void Component::RemoveComponent(Component* component)
{
    if (!component || component->m_owner != this)
        return;
    // Notified while the component is still listed, then unlinked; NotifyAll skips the component
    // itself in the sibling loop.
    NotifyAll(component, Operation::Remove);
    Remove(component);
    component->setParent(nullptr);
}

void Component::DestroyComponents()
{
    while (!m_components.empty()) {
        Component* c = m_components.back();
        // Remove first so the owned component's destructor does not look for us again.
        NotifyAll(c, Operation::Remove);
        Remove(c);
        c->setParent(nullptr);
        delete c;
    }
}

void Component::SetDesigning(bool designing)
{
    SetState(ComponentStateFlag::Designing, designing);
    for (Component* c : m_components)
        c->SetDesigning(designing);
}

void Component::BeginLoading()
{
    SetState(ComponentStateFlag::Loading, true);
}

void Component::EndLoading()
{
    SetState(ComponentStateFlag::Loading, false);
    // Loading is cleared first, so Loaded already sees IsLoading() as false.
    Loaded();
}

void Component::FreeNotification(Component* other)
{
    if (!other || other == this)
        return;
    // Each list is checked on its own, so calling twice, or from either side, still leaves one
    // entry on each list.
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), other) == m_freeNotifies.end())
        m_freeNotifies.push_back(other);
    if (std::find(other->m_freeNotifies.begin(), other->m_freeNotifies.end(), this) ==
        other->m_freeNotifies.end())
        other->m_freeNotifies.push_back(this);
}

void Component::RemoveFreeNotification(Component* other)
{
    if (!other)
        return;
    m_freeNotifies.erase(std::remove(m_freeNotifies.begin(), m_freeNotifies.end(), other),
                         m_freeNotifies.end());
    other->m_freeNotifies.erase(
        std::remove(other->m_freeNotifies.begin(), other->m_freeNotifies.end(), this),
        other->m_freeNotifies.end());
}

QString Component::MakeUniqueName(const Component* owner, const QString& base)
{
    // Numbers are tried from 1 upward: with base "Label" and components Label1 and label2, the
    // result is Label3, because the search ignores case. Without an owner the first candidate is
    // returned at once.
    for (int i = 1;; ++i) {
        QString candidate = base + QString::number(i);
        if (!owner || !owner->FindComponent(candidate))
            return candidate;
    }
}

void Component::Notification(Component* component, Operation operation)
{
    Q_UNUSED(component);
    Q_UNUSED(operation);
}

void Component::SetState(ComponentStateFlag flag, bool on)
{
    m_state.setFlag(flag, on);
}

void Component::Insert(Component* component)
{
    m_components.push_back(component);
    component->m_owner = this;
}

void Component::Remove(Component* component)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component),
                       m_components.end());
    component->m_owner = nullptr;
}

// The owner hears of every insertion and removal among its components, and so does each of
// them: references between siblings of one form are cleared without explicit registration.
void Component::NotifyAll(Component* component, Operation operation)
{
    Notification(component, operation);
    // Copy: a handler may create or destroy components.
    const std::vector<Component*> siblings = m_components;
    for (Component* c : siblings)
        if (c != component)
            c->Notification(component, operation);
}

}  // namespace vp
