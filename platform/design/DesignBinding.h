#pragma once

// Reading a design tree into components and writing components back as a tree, driven by the
// property system: every stored Q_PROPERTY is a design property, a read-only property holding a
// Persistent is a sub-object written as "Font.Name", a VM_DEFAULT leaves the property out while
// it has its default. What the property system cannot say (which classes a design may create,
// events, extra stored values such as collections) is declared in a Registry.

#include "platform/design/DesignText.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>
#include <vector>

struct QMetaObject;
class QObject;

namespace vp {
class Component;
}

namespace vp::design {

// The event handlers a program offers its designs, by name. A handler is stored with the exact
// event type it serves (`Add<TVmBandBeforePrintEvent>("DetailBand1BeforePrint", ...)`); binding
// it to an event of another type is an error naming both.
class Handlers {
public:
    template <class Event, class F>
    void Add(const QString& name, F&& handler)
    {
        m_handlers[name] = Event(std::forward<F>(handler));
    }
    const std::any* Find(const QString& name) const;
    bool IsEmpty() const { return m_handlers.isEmpty(); }

private:
    QMap<QString, std::any> m_handlers;
};

// A value stored beside the published properties, read and written by the class itself
// (a dataset's field definitions, a query's parameter types).
struct ExtraProperty {
    QString name;
    // Throws (any std::exception) with a message when the value does not fit.
    std::function<void(QObject* object, const Value& value)> read;
    // Nothing when the value is its default and is left out.
    std::function<std::optional<Value>(const QObject* object)> write;
    // The default value, for a sub-object written whole (a control's own font); none leaves
    // the value out there too.
    std::function<Value(const QObject* object)> writeDefault;
};

class Registry {
public:
    using Factory = std::function<Component*(Component* owner)>;

    // The registry the library's classes register with (VmRegisterDesignClasses).
    static Registry& Global();

    // A class designs may create, under the name they store it by.
    template <class T>
    void AddClass(const QString& storedName)
    {
        AddClass(storedName, &T::staticMetaObject, [](Component* owner) -> Component* { return new T(owner); });
    }
    void AddClass(const QString& storedName, const QMetaObject* meta, Factory factory);

    // An event of class T (and the classes derived from it), a std::function member.
    template <class T, class Event>
    void AddEvent(const QString& name, Event T::*member)
    {
        AddEvent(&T::staticMetaObject, name,
                 [member](QObject* object, const std::any& handler) {
                     const Event* event = std::any_cast<Event>(&handler);
                     if (!event)
                         return false;
                     static_cast<T*>(object)->*member = *event;
                     return true;
                 });
    }
    using EventBinder = std::function<bool(QObject* object, const std::any& handler)>;
    void AddEvent(const QMetaObject* meta, const QString& name, EventBinder bind);

    // An extra stored value of class `meta` (and derived classes), written after the published
    // properties. Sub-objects (Persistent classes) may have them too.
    void AddExtra(const QMetaObject* meta, ExtraProperty extra);

    // Lookups. StoredName is empty for a class that is not registered.
    const QMetaObject* FindClass(const QString& storedName) const;
    QString StoredName(const QMetaObject* meta) const;
    Component* Create(const QString& storedName, Component* owner) const;

    struct Event {
        const QMetaObject* meta;
        QString name;
        EventBinder bind;
    };
    // The events and extras that apply to `meta`, base classes' first.
    std::vector<const Event*> EventsOf(const QMetaObject* meta) const;
    std::vector<const ExtraProperty*> ExtrasOf(const QMetaObject* meta) const;

private:
    struct Class {
        QString storedName;
        const QMetaObject* meta;
        Factory factory;
    };
    std::vector<Class> m_classes;
    std::vector<Event> m_events;
    std::vector<std::pair<const QMetaObject*, ExtraProperty>> m_extras;
};

// The root of a design that stands for a program's form: it holds the design's components,
// keeps the form class the design names (any identifier: forms are the program's own classes)
// and runs OnCreate once the design is loaded.
class Form;

// Reads `tree` into `root`, which takes the top block's name and properties; every nested block
// becomes a new component owned by root (a control nested in a control's block is shown on it).
// References to other components are resolved by name once every block exists, then each
// component's loaded hook runs, last created first. Errors throw DesignError naming `fileName`
// and the line; on an error the components this call created are destroyed again.
void Load(const Object& tree, Component* root, const Handlers& handlers, const QString& fileName,
          const Registry& registry = Registry::Global());

// Parses and reads the design file at `path` (errors name the file).
void LoadFile(const QString& path, Component* root, const Handlers& handlers, const Limits& limits = {},
              const Registry& registry = Registry::Global());

// The design of `root` and everything it owns that a design holds.
Object Save(const Component* root, const Registry& registry = Registry::Global());

// The name of the handler bound to `event` of `object` by a design, empty when none.
QString BoundHandler(const QObject* object, const QString& event);
// Records that `handler` serves `event` of `object`, so that saving writes it (for designs built
// in code whose events come from a Handlers table).
void SetBoundHandler(QObject* object, const QString& event, const QString& handler);

}  // namespace vp::design
