#pragma once

// Every stored property of a form's components, as text: what saving the design would keep.
// Two snapshots differ exactly when the stored design differs.

#include "platform/core/Component.h"
#include "platform/core/Persistent.h"

#include <QMetaProperty>
#include <QStringList>
#include <QTextStream>

namespace design_snapshot {

inline QString ValueText(const QVariant& value)
{
    if (value.canConvert<QObject*>()) {
        QObject* object = value.value<QObject*>();
        if (auto* component = qobject_cast<vp::Component*>(object))
            return QStringLiteral("-> ") + component->Name();
        return object ? QString() : QStringLiteral("null");
    }
    if (value.metaType() == QMetaType::fromType<QList<double>>()) {
        QStringList parts;
        for (double d : value.value<QList<double>>())
            parts << QString::number(d, 'g', 17);
        return QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList().join(QLatin1Char('|'));
    return value.toString();
}

inline void WriteObject(QTextStream& out, const QObject* object, const QString& path, int depth)
{
    if (depth > 8)
        return;
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isStored() || qstrcmp(property.name(), "objectName") == 0)
            continue;
        const QVariant value = property.read(object);
        const QString name = path + QString::fromLatin1(property.name());
        if (value.canConvert<QObject*>()) {
            QObject* sub = value.value<QObject*>();
            if (qobject_cast<vp::Persistent*>(sub) && !qobject_cast<vp::Component*>(sub)) {
                WriteObject(out, sub, name + QLatin1Char('.'), depth + 1);
                continue;
            }
        }
        out << name << " = " << ValueText(value) << '\n';
    }
}

// The components `root` owns, depth first, each with its class, name and stored properties.
inline QString Of(const vp::Component* root)
{
    QString text;
    QTextStream out(&text);
    std::function<void(const vp::Component*, int)> walk = [&](const vp::Component* c, int depth) {
        out << "object " << c->Name() << ": " << c->metaObject()->className() << '\n';
        WriteObject(out, c, QString(), 0);
        if (depth < 16)
            for (const vp::Component* child : c->ComponentList())
                walk(child, depth + 1);
    };
    walk(root, 0);
    return text;
}

// The lines of `after` that are not in `before` at the same place, with their object, for a
// short failure message.
inline std::string Changes(const QString& before, const QString& after)
{
    const QStringList a = before.split(QLatin1Char('\n'));
    const QStringList b = after.split(QLatin1Char('\n'));
    QString out;
    QString object;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QString();
        const QString y = i < b.size() ? b[i] : QString();
        if (x.startsWith(QLatin1String("object ")))
            object = x;
        if (x != y)
            out += object + QLatin1String(": ") + x + QLatin1String(" -> ") + y + QLatin1Char('\n');
    }
    return out.toStdString();
}

}  // namespace design_snapshot
