/*
 * Turns a parsed design tree into live components and turns live components back into a tree,
 * using Qt's meta-object properties as the bridge. Reading runs in phases: it creates and names
 * every block through the Registry's factories, converts and writes each assignment, and queues
 * references to other components until all blocks exist. It then runs each component's
 * end-of-loading hook in post-order and, for a form, its OnCreate handler. Writing walks the
 * root's owned components and its control tree, emitting only stored values that differ from the
 * defaults declared in class info, plus sub-object paths, extra properties and the handler names
 * that binding recorded as dynamic properties. The Registry maps stored class names to
 * meta-objects and factories, and looks up events and extra properties along a class's base chain.
 */
#include "platform/design/DesignBinding.h"

#include "platform/core/Persistent.h"
#include "platform/design/DesignForm.h"
#include "platform/gui/Control.h"
#include "platform/gui/Font.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QMetaProperty>
#include <QPointer>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vp::design {

namespace {

// Prefix of the dynamic property that holds a bound handler's name; the event name is appended, so
// an OnCreate binding lives under this prefix followed by OnCreate.
const char kEventPrefix[] = "vp.design.event.";

// Sub-objects nest a few levels at most (Font inside a printable); a deeper path is a fault.
constexpr int kMaxPathDepth = 4;

struct NamedColor {
    const char* name;
    quint32 bgr;
};
// The standard colour names designs use, with their stored values (blue in the high byte).
constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000},  {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},   {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},    {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
};

// Packs red into the low byte and blue into the third; alpha is dropped. For example red 0x12,
// green 0x34, blue 0x56 gives 0x563412.
quint32 ToBgr(const QColor& c)
{
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// Inverse of ToBgr, using only the low three bytes: 0x563412 gives back red 0x12, green 0x34, blue
// 0x56.
QColor FromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF));
}

// True for a property typed as a pointer to a QObject-derived class; both sub-objects and
// component references pass this test.
bool IsPointer(const QMetaProperty& p)
{
    return p.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// A read-only property holding a Persistent is a sub-object whose properties are stored with
// its owner's; a writable object property is a reference to another component.
bool IsSubObject(const QMetaProperty& p)
{
    if (!IsPointer(p) || p.isWritable())
        return false;
    // A pointer type with no meta-object is not counted as a sub-object.
    const QMetaObject* target = p.metaType().metaObject();
    return target && target->inherits(&Persistent::staticMetaObject);
}

// Tries the exact name first, then a case-insensitive scan, so "caption" still finds "Caption".
// When several names differ only in case, the lowest index wins; -1 when nothing matches.
int FindProperty(const QMetaObject* meta, const QString& name)
{
    const QByteArray latin = name.toLatin1();
    int index = meta->indexOfProperty(latin.constData());
    if (index >= 0)
        return index;
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The name used in error messages: the registered stored name, or the C++ class name for an
// unregistered class.
QString ClassLabel(const Registry& registry, const QMetaObject* meta)
{
    const QString stored = registry.StoredName(meta);
    return stored.isEmpty() ? QString::fromLatin1(meta->className()) : stored;
}

// Phrases shaped to follow "found" in messages; an empty string for a kind the switch does not
// list.
QString KindName(Value::Kind kind)
{
    switch (kind) {
    case Value::Kind::Integer: return QStringLiteral("an integer");
    case Value::Kind::Float: return QStringLiteral("a number");
    case Value::Kind::String: return QStringLiteral("a string");
    case Value::Kind::Identifier: return QStringLiteral("a name");
    case Value::Kind::Set: return QStringLiteral("a set");
    case Value::Kind::List: return QStringLiteral("a list");
    case Value::Kind::Items: return QStringLiteral("a collection");
    }
    return QString();
}

// The value a property takes from `v`, or a message saying why it cannot.
struct Converted {
    QVariant value;
    QString error;
};

Converted Fail(QString message)
{
    return {QVariant(), std::move(message)};
}

// For example, an integer property given a string yields "expected an integer, found a string".
Converted Mismatch(const Value& v, const char* wanted)
{
    return Fail(QStringLiteral("expected %1, found %2").arg(QLatin1String(wanted), KindName(v.kind)));
}

// Picks the conversion by the property's type. Flags are tested before enums because Qt also
// reports a flag property as an enum type.
Converted ToVariant(const QMetaProperty& p, const Value& v)
{
    if (p.isFlagType()) {
        if (v.kind != Value::Kind::Set)
            return Mismatch(v, "a set [a, b]");
        const QMetaEnum e = p.enumerator();
        // Set elements are ORed together: [a, b] with keys worth 1 and 4 gives 5, an empty set
        // gives 0, and a repeated element changes nothing.
        int bits = 0;
        for (const Value& element : v.elements) {
            bool ok = false;
            const int bit = e.keyToValue(element.text.toLatin1().constData(), &ok);
            if (!ok)
                return Fail(QStringLiteral("'%1' is not one of %2").arg(element.text, QLatin1String(e.name())));
            bits |= bit;
        }
        return {QVariant(bits), QString()};
    }
    if (p.isEnumType()) {
        if (v.kind != Value::Kind::Identifier)
            return Mismatch(v, "a name");
        const QMetaEnum e = p.enumerator();
        bool ok = false;
        const int value = e.keyToValue(v.text.toLatin1().constData(), &ok);
        if (!ok)
            return Fail(QStringLiteral("'%1' is not one of %2").arg(v.text, QLatin1String(e.name())));
        return {QVariant(value), QString()};
    }
    const QMetaType type = p.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        // Only the identifiers True and False, in any case, are accepted; anything else falls
        // through to the mismatch.
        if (v.kind == Value::Kind::Identifier) {
            if (v.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return {QVariant(true), QString()};
            if (v.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return {QVariant(false), QString()};
        }
        return Mismatch(v, "True or False");
    case QMetaType::Int:
        if (v.kind != Value::Kind::Integer)
            return Mismatch(v, "an integer");
        // The stored integer can exceed int, so 3000000000 fails here instead of wrapping.
        if (v.integer < std::numeric_limits<int>::min() || v.integer > std::numeric_limits<int>::max())
            return Fail(QStringLiteral("%1 is out of range").arg(v.integer));
        return {QVariant(int(v.integer)), QString()};
    case QMetaType::LongLong:
        if (v.kind != Value::Kind::Integer)
            return Mismatch(v, "an integer");
        return {QVariant(v.integer), QString()};
    case QMetaType::Double:
    case QMetaType::Float:
        // Both types receive a double, and an integer literal is widened, so a number property
        // accepts 2 as well as 2.5.
        if (v.kind == Value::Kind::Integer)
            return {QVariant(double(v.integer)), QString()};
        if (v.kind == Value::Kind::Float)
            return {QVariant(v.number), QString()};
        return Mismatch(v, "a number");
    case QMetaType::QString:
        if (v.kind != Value::Kind::String)
            return Mismatch(v, "a string");
        return {QVariant(v.text), QString()};
    case QMetaType::QChar:
        // Exactly one character: both an empty string and a longer one fail.
        if (v.kind != Value::Kind::String || v.text.size() != 1)
            return Fail(QStringLiteral("expected a string of one character"));
        return {QVariant(v.text.at(0)), QString()};
    case QMetaType::QStringList: {
        if (v.kind != Value::Kind::List)
            return Mismatch(v, "a list of strings");
        QStringList list;
        for (const Value& e : v.elements) {
            if (e.kind != Value::Kind::String)
                return Fail(QStringLiteral("expected a list of strings, found %1 in it").arg(KindName(e.kind)));
            list << e.text;
        }
        return {QVariant(list), QString()};
    }
    case QMetaType::QColor:
        // An integer colour is read with red in the low byte, so $0000FF gives full red; values
        // outside the 24-bit range fail.
        if (v.kind == Value::Kind::Integer) {
            if (v.integer < 0 || v.integer > 0xFFFFFF)
                return Fail(QStringLiteral("a colour is $000000 to $FFFFFF"));
            return {QVariant(FromBgr(quint32(v.integer))), QString()};
        }
        if (v.kind == Value::Kind::Identifier) {
            // Colour names match case-insensitively against the table, and the first match wins.
            for (const NamedColor& c : kColors)
                if (v.text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                    return {QVariant(FromBgr(c.bgr)), QString()};
            return Fail(QStringLiteral("'%1' is not a colour name").arg(v.text));
        }
        return Mismatch(v, "a colour");
    default: break;
    }
    // QList<double> has no fixed type id, so it is compared after the switch; integer elements are
    // widened to double.
    if (type == QMetaType::fromType<QList<double>>()) {
        if (v.kind != Value::Kind::List)
            return Mismatch(v, "a list of numbers");
        QList<double> list;
        for (const Value& e : v.elements) {
            if (e.kind == Value::Kind::Integer)
                list << double(e.integer);
            else if (e.kind == Value::Kind::Float)
                list << e.number;
            else
                return Fail(QStringLiteral("expected a list of numbers, found %1 in it").arg(KindName(e.kind)));
        }
        return {QVariant::fromValue(list), QString()};
    }
    // Any other type ends here. Pointer properties never reach this function, because Assign
    // queues them as references first.
    return Fail(QStringLiteral("a property of type %1 cannot be stored").arg(QLatin1String(type.name())));
}

// The stored value of `value`, a property of type `p`; nothing for a type designs do not hold.
std::optional<Value> FromVariant(const QMetaProperty& p, const QVariant& value)
{
    // Writes the name of every key whose nonzero bits are all set, so a key worth 0 is never
    // written; with keys A=1, B=2, AB=3 and bits 3, all three names are written.
    if (p.isFlagType()) {
        const QMetaEnum e = p.enumerator();
        const int bits = value.toInt();
        std::vector<Value> names;
        for (int i = 0; i < e.keyCount(); ++i) {
            const int bit = e.value(i);
            if (bit != 0 && (bits & bit) == bit)
                names.push_back(Value::Ident(QString::fromLatin1(e.key(i))));
        }
        return Value::SetOf(std::move(names));
    }
    if (p.isEnumType()) {
        const char* key = p.enumerator().valueToKey(value.toInt());
        // A value with no matching key is written as a bare integer.
        if (!key)
            return Value::Int(value.toInt());
        return Value::Ident(QString::fromLatin1(key));
    }
    const QMetaType type = p.metaType();
    switch (type.id()) {
    case QMetaType::Bool: return Value::Ident(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    case QMetaType::Int:
    case QMetaType::LongLong: return Value::Int(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Value::Real(value.toDouble());
    case QMetaType::QString: return Value::Str(value.toString());
    case QMetaType::QChar: return Value::Str(QString(value.toChar()));
    case QMetaType::QStringList: {
        std::vector<Value> list;
        for (const QString& s : value.toStringList())
            list.push_back(Value::Str(s));
        return Value::ListOf(std::move(list));
    }
    case QMetaType::QColor: {
        // A colour that equals a table entry is written by its name; any other colour is written
        // as an integer.
        const quint32 bgr = ToBgr(value.value<QColor>());
        for (const NamedColor& c : kColors)
            if (c.bgr == bgr)
                return Value::Ident(QString::fromLatin1(c.name));
        return Value::Int(bgr, true);
    }
    default: break;
    }
    if (type == QMetaType::fromType<QList<double>>()) {
        std::vector<Value> list;
        for (double d : value.value<QList<double>>())
            list.push_back(Value::Real(d));
        return Value::ListOf(std::move(list));
    }
    // Nothing for a type with no stored form, which the writer turns into an error.
    return std::nullopt;
}

// The declared default of `p` as the stored value it would write, or nothing when the class
// declares none. Text, lists and references without a declared default default to empty.
std::optional<Value> DefaultOf(const QObject* object, const QMetaProperty& p)
{
    // Reads class info "default:<property>" from the object's meta-object, parses the text by the
    // property's type, and passes it through FromVariant. The default therefore has the same
    // stored form as the live value it is compared with: "default:Width" = "64" gives
    // Value::Int(64).
    const QMetaObject* meta = object->metaObject();
    const QByteArray key = QByteArray("default:") + p.name();
    const int info = meta->indexOfClassInfo(key.constData());
    const QMetaType type = p.metaType();
    if (info < 0) {
        if (type.id() == QMetaType::QString)
            return Value::Str(QString());
        if (type.id() == QMetaType::QStringList || type == QMetaType::fromType<QList<double>>())
            return Value::ListOf({});
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(meta->classInfo(info).value());
    QVariant value;
    if (p.isFlagType()) {
        // Empty text means no bits; otherwise keysToValue parses the text as one or more key
        // names.
        value = text.isEmpty() ? 0 : p.enumerator().keysToValue(text.toLatin1().constData());
    } else if (p.isEnumType()) {
        value = p.enumerator().keyToValue(text.toLatin1().constData());
    } else {
        switch (type.id()) {
        // Only the exact lower-case text "true" gives true; any other text gives false.
        case QMetaType::Bool: value = text == QLatin1String("true"); break;
        case QMetaType::Int:
        case QMetaType::LongLong: value = text.toLongLong(); break;
        case QMetaType::Double:
        case QMetaType::Float: value = text.toDouble(); break;
        // Qt's colour parsing accepts forms such as "#RRGGBB" and named colours.
        case QMetaType::QColor: value = QColor::fromString(text); break;
        case QMetaType::QChar: value = text.isEmpty() ? QChar() : text.at(0); break;
        default: value = text;
        }
    }
    return FromVariant(p, value);
}

bool SameValue(const Value& a, const Value& b)
{
    // Compares the two values by printing each as the single assignment of an otherwise empty
    // Object and comparing the texts. Two values are therefore equal exactly when Print renders
    // them identically.
    Object x, y;
    x.properties.push_back({QStringLiteral("v"), a, 0});
    y.properties.push_back({QStringLiteral("v"), b, 0});
    return Print(x) == Print(y);
}

// --- Reading ---------------------------------------------------------------------------------

class Reader {
public:
    // Keeps references to the handlers, file name and registry, so all three must outlive the Read
    // call.
    Reader(Component* root, const Handlers& handlers, const QString& file, const Registry& registry)
        : m_root(root), m_handlers(handlers), m_file(file), m_registry(registry)
    {
    }

    void Read(const Object& tree)
    {
        // A form takes whatever class name the design gives. Any other root must match its
        // registered stored name, ignoring case, and fails before anything is changed.
        if (auto* form = qobject_cast<Form*>(m_root)) {
            form->SetFormClass(tree.className);
        } else {
            const QString expected = m_registry.StoredName(m_root->metaObject());
            if (tree.className.compare(expected, Qt::CaseInsensitive) != 0)
                Fail(tree.line, QStringLiteral("the design holds a %1, not a %2").arg(tree.className, expected));
        }
        // When the root already owns components, new names are also checked against them, and
        // references may resolve to them.
        m_rootOwnedBefore = m_root->ComponentCount() > 0;
        // Every BeginLoading is paired with an EndLoading, either in the loop below or in Discard.
        m_root->BeginLoading();
        try {
            if (!tree.name.isEmpty())
                m_root->SetName(tree.name);
            ReadProperties(tree, m_root);
            for (const Object& child : tree.children)
                ReadObject(child, m_root);
            // Runs only after every block exists, so a property may name a component declared
            // further down the file.
            for (const Reference& ref : m_references)
                Resolve(ref);
            m_loading.push_back({m_root, tree.line});
        } catch (...) {
            Discard();
            throw;
        }
        // A block's nested blocks before the block, siblings in the order written, the root
        // last: a report arranges its bands once every band has taken its stored size, and a
        // master dataset opens before its details.
        // A failure here (a dataset stored open that cannot open) names the component's block.
        for (const Loading& entry : m_loading) {
            Component* c = entry.component;
            // A queued component destroyed before its turn (for example by an earlier hook) reads
            // as null through QPointer and is skipped.
            if (!c)
                continue;
            try {
                c->EndLoading();
            } catch (const std::exception& error) {
                QString message = QString::fromUtf8(error.what());
                // Prefixes the component's name unless the message already starts with it: "cannot
                // open" from Orders becomes "Orders: cannot open", while "Orders: cannot open" is
                // left as it is.
                if (!c->Name().isEmpty() && !message.startsWith(c->Name() + QLatin1Char(':')))
                    message = c->Name() + QStringLiteral(": ") + message;
                // The root is last in the list, so its hook has run only when the root is the
                // component that failed.
                DiscardLoaded(c == m_root);
                Fail(entry.line, message);
            }
        }
        // OnCreate runs only after every hook has succeeded.
        if (auto* form = qobject_cast<Form*>(m_root); form && form->OnCreate)
            form->OnCreate(form);
    }

private:
    // A pointer assignment waiting for all blocks to exist. The target is a QPointer, so Resolve
    // can tell that the object it belongs to was destroyed in the meantime.
    struct Reference {
        QPointer<QObject> target;
        QMetaProperty property;
        QString path;
        Value value;
        int line;
    };

    // Never returns, so code after a failed check runs only when the check passed.
    [[noreturn]] void Fail(int line, const QString& message) const { throw DesignError(m_file, line, message); }

    // Deletes this load's components newest first. Anything already destroyed along with an
    // earlier one reads as null, and deleting null does nothing. The root then leaves its loading
    // state.
    void Discard()
    {
        for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
            delete it->data();
        m_root->EndLoading();
    }

    // Discard once the loaded hooks have begun: the root's own hook has run already when it was
    // the one that failed, and a second failure of the emptied root adds nothing to the first.
    void DiscardLoaded(bool rootEnded)
    {
        for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
            delete it->data();
        if (rootEnded)
            return;
        // Any exception from the root's hook is swallowed so that the first failure is the one
        // that propagates.
        try {
            m_root->EndLoading();
        } catch (const std::exception&) {
        }
    }

    void ReadObject(const Object& o, Component* enclosing)
    {
        // FindClass succeeding here is what guarantees that Create below finds a factory.
        if (!m_registry.FindClass(o.className))
            Fail(o.line, QStringLiteral("unknown class %1").arg(o.className));
        const QString key = o.name.toLower();
        // Names are unique ignoring case: among this load's names, among components the root
        // already owned, and against the root's own name.
        if (!o.name.isEmpty() && (m_names.contains(key) || (m_rootOwnedBefore && m_root->FindComponent(o.name)) ||
                                  o.name.compare(m_root->Name(), Qt::CaseInsensitive) == 0))
            Fail(o.line, QStringLiteral("a second component is named %1").arg(o.name));
        // Every component is owned by the root, whatever block it is nested in; nesting decides
        // only the control parent.
        QPointer<Component> component = m_registry.Create(o.className, m_root);
        // Recorded before anything below can fail, so Discard can remove it.
        m_created.push_back(component);
        if (!o.name.isEmpty())
            m_names.insert(key, component);
        component->BeginLoading();
        if (!o.name.isEmpty())
            component->SetName(o.name);
        auto* control = qobject_cast<Control*>(component);
        auto* parent = qobject_cast<Control*>(enclosing);
        // A control nested in a non-control block gets no parent, and a non-control nested in a
        // control gets none either.
        if (control && parent)
            control->SetParent(parent);
        ReadProperties(o, component);
        for (const Object& child : o.children)
            ReadObject(child, component);
        // Pushed after its children, giving post-order: root{A{B}, C} runs B, A, C and then the
        // root.
        m_loading.push_back({component, o.line});
    }

    void ReadProperties(const Object& o, Component* component)
    {
        for (const Assignment& a : o.properties)
            Assign(component, a);
    }

    // Resolves the dotted path through sub-objects, then tries an extra property, then an event
    // (on the block's own component only), then a meta property. The first that matches takes the
    // assignment.
    void Assign(Component* component, const Assignment& a)
    {
        // "Font.Size" splits into Font and Size; every part but the last must name a read-only
        // Persistent sub-object.
        const QStringList parts = a.name.split(QLatin1Char('.'));
        if (parts.size() > kMaxPathDepth)
            Fail(a.line, QStringLiteral("the property path %1 is too deep").arg(a.name));
        QObject* target = component;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QMetaObject* meta = target->metaObject();
            const int index = FindProperty(meta, parts[i]);
            if (index < 0 || !IsSubObject(meta->property(index)))
                Fail(a.line, QStringLiteral("%1 has no sub-object %2").arg(ClassLabel(m_registry, meta), parts[i]));
            // The sub-object is changed in place; it is never replaced.
            target = meta->property(index).read(target).value<QObject*>();
            if (!target)
                Fail(a.line, QStringLiteral("the sub-object %1 is missing").arg(parts[i]));
        }
        const QString& name = parts.back();
        const QMetaObject* meta = target->metaObject();
        // Extras are tried before meta properties, so an extra named like a real property takes
        // over its assignment.
        for (const ExtraProperty* extra : m_registry.ExtrasOf(meta)) {
            if (extra->name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            try {
                extra->read(target, a.value);
            } catch (const std::exception& error) {
                Fail(a.line, QStringLiteral("%1: %2").arg(a.name, QString::fromUtf8(error.what())));
            }
            return;
        }
        if (target == component) {
            for (const Registry::Event* event : m_registry.EventsOf(meta)) {
                if (event->name.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                BindEvent(component, *event, a);
                return;
            }
        }
        const int index = FindProperty(meta, name);
        // objectName is never assignable, and Name only on a sub-object: the block's own name is
        // set from the block header.
        if (index < 0 || std::strcmp(meta->property(index).name(), "objectName") == 0 ||
            (target == component && std::strcmp(meta->property(index).name(), "Name") == 0))
            Fail(a.line, QStringLiteral("%1 has no property %2").arg(ClassLabel(m_registry, meta), name));
        const QMetaProperty p = meta->property(index);
        if (IsSubObject(p))
            Fail(a.line, QStringLiteral("%1 is a sub-object: set its properties as %1.Name").arg(a.name));
        // Read-only properties and properties Qt marks as not stored are both refused.
        if (!p.isWritable() || !p.isStored())
            Fail(a.line, QStringLiteral("the property %1 is not stored").arg(a.name));
        // A reference must be an identifier and is only queued here; "nil" and the name lookup are
        // handled in Resolve.
        if (IsPointer(p)) {
            if (a.value.kind != Value::Kind::Identifier)
                Fail(a.line, QStringLiteral("%1 refers to a component by its name, found %2").arg(a.name, KindName(a.value.kind)));
            m_references.push_back({target, p, a.name, a.value, a.line});
            return;
        }
        const Converted converted = ToVariant(p, a.value);
        if (!converted.error.isEmpty())
            Fail(a.line, QStringLiteral("%1: %2").arg(a.name, converted.error));
        Write(target, p, converted.value, a);
    }

    // A setter that throws, or a write that returns false (a conversion Qt cannot make, or a
    // refused value), becomes a DesignError at the assignment's line.
    void Write(QObject* target, const QMetaProperty& p, const QVariant& value, const Assignment& a)
    {
        bool written = false;
        try {
            written = p.write(target, value);
        } catch (const std::exception& error) {
            Fail(a.line, QStringLiteral("%1: %2").arg(a.name, QString::fromUtf8(error.what())));
        }
        if (!written)
            Fail(a.line, QStringLiteral("%1 does not take that value").arg(a.name));
    }

    void BindEvent(Component* component, const Registry::Event& event, const Assignment& a)
    {
        if (a.value.kind != Value::Kind::Identifier)
            Fail(a.line, QStringLiteral("%1 names an event handler, found %2").arg(a.name, KindName(a.value.kind)));
        // Exact name first, then any case; see Handlers::Find.
        const std::any* handler = m_handlers.Find(a.value.text);
        if (!handler)
            Fail(a.line, QStringLiteral("unknown event handler %1 for %2.%3")
                             .arg(a.value.text, component->Name(), event.name));
        // The binder decides whether the stored handler fits the event's signature; false means it
        // does not.
        if (!event.bind(component, *handler))
            Fail(a.line, QStringLiteral("the handler %1 does not fit the event %2 of %3")
                             .arg(a.value.text, event.name, ClassLabel(m_registry, component->metaObject())));
        // Records the handler name so the writer can store the binding again.
        SetBoundHandler(component, event.name, a.value.text);
    }

    void Resolve(const Reference& ref)
    {
        // Looks the name up in order: nil gives null, then the root's name, then this load's
        // names, then components the root owned before the load. When the property's pointee type
        // is known, the found component must inherit it.
        if (!ref.target)
            Fail(ref.line, QStringLiteral("%1 belongs to a component that is gone").arg(ref.path));
        QObject* found = nullptr;
        const QString& name = ref.value.text;
        if (name.compare(QLatin1String("nil"), Qt::CaseInsensitive) != 0) {
            if (name.compare(m_root->Name(), Qt::CaseInsensitive) == 0)
                found = m_root;
            else
                found = m_names.value(name.toLower());
            if (!found && m_rootOwnedBefore)
                found = m_root->FindComponent(name);
            if (!found)
                Fail(ref.line, QStringLiteral("%1 refers to %2, which the design does not hold").arg(ref.path, name));
            const QMetaObject* wanted = ref.property.metaType().metaObject();
            if (wanted && !found->metaObject()->inherits(wanted))
                Fail(ref.line, QStringLiteral("%1 refers to %2, a %3, where a %4 belongs")
                                   .arg(ref.path, name, ClassLabel(m_registry, found->metaObject()),
                                        ClassLabel(m_registry, wanted)));
        }
        // Builds a variant of the property's exact pointer type holding the found pointer, or null
        // for nil.
        const QVariant value(ref.property.metaType(), &found);
        Assignment a{ref.path, ref.value, ref.line};
        Write(ref.target, ref.property, value, a);
        // Links that would close a circle (a band's master, parent or linked band) are refused
        // by the setter, which keeps the link it had; so are components of a kind the setter
        // does not link to where the property's type is wider (a group's master).
        if (ref.property.read(ref.target).value<QObject*>() != found) {
            // Even nil was not accepted by the setter.
            if (!found)
                Fail(ref.line, QStringLiteral("%1 = %2 was refused").arg(ref.path, name));
            Fail(ref.line, QStringLiteral("%1 = %2 was refused: the link would lead back to %3, or %3 does not link to a %4")
                               .arg(ref.path, name, ref.target->objectName(), ClassLabel(m_registry, found->metaObject())));
        }
    }

    Component* m_root;
    const Handlers& m_handlers;
    const QString& m_file;
    const Registry& m_registry;
    std::vector<QPointer<Component>> m_created;  // in creation order
    struct Loading {
        QPointer<Component> component;
        int line;  // of its block
    };
    std::vector<Loading> m_loading;  // in the order their loaded hooks run
    // Pointer assignments queued by Assign, resolved in file order once every block exists.
    std::vector<Reference> m_references;
    // The components this load created, by name in lower case: a design of many components
    // must not look each name up along the owner's list.
    QHash<QString, QPointer<Component>> m_names;
    bool m_rootOwnedBefore = false;
};

// --- Writing ---------------------------------------------------------------------------------

class Writer {
public:
    // Keeps references to the root and registry, which must outlive Write.
    Writer(const Component* root, const Registry& registry) : m_root(root), m_registry(registry) {}

    // Writes the root's properties and events, then owned components not placed on another
    // control, then the root's controls in their control order.
    Object Write() const
    {
        Object o;
        o.name = m_root->Name();
        // A form writes its own class name; any other root must be registered, or saving fails.
        if (auto* form = qobject_cast<const Form*>(m_root)) {
            o.className = form->FormClass();
        } else {
            o.className = m_registry.StoredName(m_root->metaObject());
            if (o.className.isEmpty())
                Fail(QStringLiteral("%1 is of class %2, which designs do not hold")
                         .arg(m_root->Name(), QLatin1String(m_root->metaObject()->className())));
        }
        WriteProperties(m_root, QString(), o.properties, 0);
        WriteEvents(m_root, o.properties);
        const auto* rootControl = qobject_cast<const Control*>(m_root);
        // Components shown on no control of the design, then the root's own controls.
        const bool isForm = qobject_cast<const Form*>(m_root);
        for (const Component* c : m_root->ComponentList()) {
            // A component that stands alone as a design (a report) owns working parts of its
            // own that no design holds; a form owns only what its design made.
            if (!isForm && m_registry.StoredName(c->metaObject()).isEmpty())
                continue;
            auto* control = qobject_cast<const Control*>(c);
            // Controls nested in another control are written inside that control by WriteControls,
            // and those on the root control are written after this loop. Only non-controls and
            // parentless controls are written here.
            if (control && control->Parent() && control->Parent() != rootControl)
                continue;
            if (control && rootControl && control->Parent() == rootControl)
                continue;
            o.children.push_back(WriteComponent(c));
        }
        if (rootControl)
            WriteControls(rootControl, o.children);
        return o;
    }

private:
    [[noreturn]] void Fail(const QString& message) const { throw DesignError(m_root->Name(), 0, message); }

    // Fails on an unregistered class; a control's owned child controls are written as nested
    // blocks.
    Object WriteComponent(const Component* c) const
    {
        Object o;
        o.name = c->Name();
        o.className = m_registry.StoredName(c->metaObject());
        if (o.className.isEmpty())
            Fail(QStringLiteral("%1 is of class %2, which designs do not hold")
                     .arg(c->Name(), QLatin1String(c->metaObject()->className())));
        WriteProperties(c, QString(), o.properties, 0);
        WriteEvents(c, o.properties);
        if (auto* control = qobject_cast<const Control*>(c))
            WriteControls(control, o.children);
        return o;
    }

    void WriteControls(const Control* parent, std::vector<Object>& out) const
    {
        // Only controls owned by the root are written; a child owned elsewhere is left out, along
        // with its own children.
        for (const Control* child : parent->ControlList())
            if (child->Owner() == m_root)
                out.push_back(WriteComponent(child));
    }

    // A control that keeps a font of its own writes all of it: left to the defaults, the font
    // would come back as its parent's when the design is read again.
    static bool KeepsOwnFont(const QObject* object, const QMetaProperty& p)
    {
        // A false ParentFontFlag means the control keeps its own font; a parentless control has no
        // font to inherit.
        auto* control = qobject_cast<const Control*>(object);
        return control && control->Parent() && !control->ParentFontFlag() &&
               std::strcmp(p.name(), "Font") == 0;
    }

    // `whole` writes every value, defaults too.
    void WriteProperties(const QObject* object, const QString& prefix, std::vector<Assignment>& out, int depth,
                         bool whole = false) const
    {
        // Walks the meta properties in index order. Extras take the place of same-named
        // properties, and the remaining extras are appended after them. Sub-objects add a "Name."
        // prefix and recurse, references are written by component name, and other values are
        // skipped when they equal their declared default, unless whole is set.
        const QMetaObject* meta = object->metaObject();
        const std::vector<const ExtraProperty*> extras = m_registry.ExtrasOf(meta);
        std::vector<const ExtraProperty*> pending = extras;
        // Removes the extra it returns, so each extra is written exactly once.
        auto takeExtra = [&](const char* name) -> const ExtraProperty* {
            for (auto it = pending.begin(); it != pending.end(); ++it)
                if ((*it)->name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                    const ExtraProperty* e = *it;
                    pending.erase(it);
                    return e;
                }
            return nullptr;
        };
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            // Name is skipped only at the top level, where the block header carries it; a
            // sub-object's Name is written like any other property.
            if (std::strcmp(p.name(), "objectName") == 0 || (depth == 0 && std::strcmp(p.name(), "Name") == 0))
                continue;
            const QString path = prefix + QString::fromLatin1(p.name());
            if (const ExtraProperty* extra = takeExtra(p.name())) {
                if (std::optional<Value> v = WriteExtra(*extra, object, whole))
                    out.push_back({path, *v, 0});
                continue;
            }
            if (!p.isStored() || !p.isReadable())
                continue;
            if (IsSubObject(p)) {
                if (depth + 1 >= kMaxPathDepth)
                    continue;
                if (const QObject* sub = p.read(object).value<QObject*>())
                    WriteProperties(sub, path + QLatin1Char('.'), out, depth + 1, whole || KeepsOwnFont(object, p));
                continue;
            }
            if (!p.isWritable())
                continue;
            if (IsPointer(p)) {
                const QObject* target = p.read(object).value<QObject*>();
                if (!target)
                    continue;
                auto* component = qobject_cast<const Component*>(target);
                // A reference is written only to a named component that is the root or owned by
                // it, since only such names resolve when the design is read.
                if (!component || component->Name().isEmpty() ||
                    (component != m_root && component->Owner() != m_root))
                    Fail(QStringLiteral("%1 refers to a component the design does not hold").arg(path));
                out.push_back({path, Value::Ident(component->Name()), 0});
                continue;
            }
            const std::optional<Value> value = FromVariant(p, p.read(object));
            if (!value)
                Fail(QStringLiteral("%1 is of type %2, which designs do not hold").arg(path, QLatin1String(p.typeName())));
            // With no declared default, a value is always written.
            const std::optional<Value> def = DefaultOf(object, p);
            if (!whole && def && SameValue(*value, *def))
                continue;
            out.push_back({path, *value, 0});
        }
        // Extras matching no meta property are appended at the end under the same prefix.
        for (const ExtraProperty* extra : pending)
            if (std::optional<Value> v = WriteExtra(*extra, object, whole))
                out.push_back({prefix + extra->name, *v, 0});
    }

    // A null result from write means the value is at its default. In whole mode writeDefault
    // supplies a value instead, so an unstyled font kept by its control writes Style = [].
    static std::optional<Value> WriteExtra(const ExtraProperty& extra, const QObject* object, bool whole)
    {
        std::optional<Value> v = extra.write(object);
        if (!v && whole && extra.writeDefault)
            v = extra.writeDefault(object);
        return v;
    }

    void WriteEvents(const Component* c, std::vector<Assignment>& out) const
    {
        // Events are taken from the class chain, base first; an event with no recorded handler is
        // skipped.
        for (const Registry::Event* event : m_registry.EventsOf(c->metaObject())) {
            const QString handler = BoundHandler(c, event->name);
            if (!handler.isEmpty())
                out.push_back({event->name, Value::Ident(handler), 0});
        }
    }

    const Component* m_root;
    const Registry& m_registry;
};

}  // namespace

// Exact key first, then the first case-insensitive match in the container's iteration order; null
// when neither is found.
const std::any* Handlers::Find(const QString& name) const
{
    auto it = m_handlers.constFind(name);
    if (it == m_handlers.constEnd()) {
        for (auto i = m_handlers.constBegin(); i != m_handlers.constEnd(); ++i)
            if (i.key().compare(name, Qt::CaseInsensitive) == 0)
                return &i.value();
        return nullptr;
    }
    return &it.value();
}

namespace {

struct StyleName {
    FontStyle style;
    const char* name;
};
constexpr StyleName kStyles[] = {{FontStyle::Bold, "fsBold"},
                                 {FontStyle::Italic, "fsItalic"},
                                 {FontStyle::Underline, "fsUnderline"},
                                 {FontStyle::StrikeOut, "fsStrikeOut"}};

// A font's style is a set of names, as designers know it, not the bits it is held in.
ExtraProperty FontStyleSet()
{
    ExtraProperty extra;
    extra.name = QStringLiteral("Style");
    // Matches each element against kStyles ignoring case and ORs the styles together. An unknown
    // name throws, and Assign reports it as the assignment's error. The static_cast relies on this
    // extra being registered only on Font.
    extra.read = [](QObject* object, const Value& value) {
        if (value.kind != Value::Kind::Set)
            throw std::invalid_argument("expected a set such as [fsBold, fsItalic]");
        FontStyles styles;
        for (const Value& e : value.elements) {
            bool found = false;
            for (const StyleName& s : kStyles)
                if (e.text.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                    styles |= s.style;
                    found = true;
                }
            if (!found)
                throw std::invalid_argument(QStringLiteral("'%1' is not a font style").arg(e.text).toStdString());
        }
        static_cast<Font*>(object)->SetStyle(styles);
    };
    // No styles writes nothing, so an unstyled font is left at its default; otherwise the names
    // follow kStyles order.
    extra.write = [](const QObject* object) -> std::optional<Value> {
        const FontStyles styles = static_cast<const Font*>(object)->Style();
        if (!styles)
            return std::nullopt;
        std::vector<Value> names;
        for (const StyleName& s : kStyles)
            if (styles.testFlag(s.style))
                names.push_back(Value::Ident(QString::fromLatin1(s.name)));
        return Value::SetOf(std::move(names));
    };
    extra.writeDefault = [](const QObject*) { return Value::SetOf({}); };
    return extra;
}

}  // namespace

Registry& Registry::Global()
{
    // Built on first use and never deleted. It comes with the form's OnCreate event and the font's
    // Style set; classes are added by callers through AddClass.
    static Registry* registry = [] {
        auto* r = new Registry;
        r->AddEvent<Form, Form::CreateEvent>(QStringLiteral("OnCreate"), &Form::OnCreate);
        r->AddExtra(&Font::staticMetaObject, FontStyleSet());
        return r;
    }();
    return *registry;
}

void Registry::AddClass(const QString& storedName, const QMetaObject* meta, Factory factory)
{
    // A stored name already present, ignoring case, is replaced in place, factory included. A
    // meta-object registered under two names keeps both, and StoredName returns the first.
    for (Class& c : m_classes)
        if (c.storedName.compare(storedName, Qt::CaseInsensitive) == 0) {
            c = {storedName, meta, std::move(factory)};
            return;
        }
    m_classes.push_back({storedName, meta, std::move(factory)});
}

void Registry::AddEvent(const QMetaObject* meta, const QString& name, EventBinder bind)
{
    // The same meta-object and exact event name replaces the binder, keeping its position.
    for (Event& e : m_events)
        if (e.meta == meta && e.name == name) {
            e.bind = std::move(bind);
            return;
        }
    m_events.push_back({meta, name, std::move(bind)});
}

void Registry::AddExtra(const QMetaObject* meta, ExtraProperty extra)
{
    // The same meta-object and exact extra name replaces the extra in place.
    for (auto& [m, e] : m_extras)
        if (m == meta && e.name == extra.name) {
            e = std::move(extra);
            return;
        }
    m_extras.emplace_back(meta, std::move(extra));
}

const QMetaObject* Registry::FindClass(const QString& storedName) const
{
    for (const Class& c : m_classes)
        if (c.storedName.compare(storedName, Qt::CaseInsensitive) == 0)
            return c.meta;
    return nullptr;
}

QString Registry::StoredName(const QMetaObject* meta) const
{
    // Matches the exact meta-object, so a subclass that is not registered itself gets an empty
    // name even when its base is.
    for (const Class& c : m_classes)
        if (c.meta == meta)
            return c.storedName;
    return QString();
}

Component* Registry::Create(const QString& storedName, Component* owner) const
{
    // The factory receives the owner; null when no class has that name, ignoring case.
    for (const Class& c : m_classes)
        if (c.storedName.compare(storedName, Qt::CaseInsensitive) == 0)
            return c.factory(owner);
    return nullptr;
}

namespace {

// The classes from `meta` up to QObject, base first.
std::vector<const QMetaObject*> Chain(const QMetaObject* meta)
{
    std::vector<const QMetaObject*> chain;
    for (; meta; meta = meta->superClass())
        chain.insert(chain.begin(), meta);
    return chain;
}

}  // namespace

// Base-class events come first, and within a class they follow registration order, so a subclass
// of Form still finds OnCreate.
std::vector<const Registry::Event*> Registry::EventsOf(const QMetaObject* meta) const
{
    std::vector<const Event*> out;
    for (const QMetaObject* m : Chain(meta))
        for (const Event& e : m_events)
            if (e.meta == m)
                out.push_back(&e);
    return out;
}

// Same order as EventsOf; Assign takes the first name match, so a base class's extra wins over a
// same-named one on a subclass.
std::vector<const ExtraProperty*> Registry::ExtrasOf(const QMetaObject* meta) const
{
    std::vector<const ExtraProperty*> out;
    for (const QMetaObject* m : Chain(meta))
        for (const auto& [owner, e] : m_extras)
            if (owner == m)
                out.push_back(&e);
    return out;
}

void Load(const Object& tree, Component* root, const Handlers& handlers, const QString& fileName,
          const Registry& registry)
{
    // A fresh Reader for each load; any failure arrives as a DesignError after this load's
    // components are discarded.
    Reader(root, handlers, fileName, registry).Read(tree);
}

void LoadFile(const QString& path, Component* root, const Handlers& handlers, const Limits& limits,
              const Registry& registry)
{
    // The file is refused when it cannot be opened or when its size exceeds maxBytes, and the path
    // becomes the file name in every message.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DesignError(path, 0, QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    if (file.size() > limits.maxBytes)
        throw DesignError(path, 0, QStringLiteral("the design is larger than %1 bytes").arg(limits.maxBytes));
    const QByteArray text = file.read(limits.maxBytes + 1);
    Load(Parse(text, path, limits), root, handlers, path, registry);
}

Object Save(const Component* root, const Registry& registry)
{
    // Throws DesignError when a component, property type or reference cannot be stored.
    return Writer(root, registry).Write();
}

QString BoundHandler(const QObject* object, const QString& event)
{
    // An empty string when no handler is recorded for the event.
    return object->property((QByteArray(kEventPrefix) + event.toLatin1()).constData()).toString();
}

void SetBoundHandler(QObject* object, const QString& event, const QString& handler)
{
    // An empty handler stores an invalid QVariant, which in Qt removes the dynamic property.
    object->setProperty((QByteArray(kEventPrefix) + event.toLatin1()).constData(),
                        handler.isEmpty() ? QVariant() : QVariant(handler));
}

}  // namespace vp::design
