/*
 * Copies published state between Persistent objects by matching Qt property names.
 */
#include "platform/core/Persistent.h"

#include <QMetaProperty>

namespace vp {

void Persistent::Assign(const Persistent& source)
{
    const QMetaObject* mine = metaObject();
    const QMetaObject* theirs = source.metaObject();
    // Starts after QObject's own properties. Properties the target lacks, or cannot write, are
    // skipped.
    for (int i = QObject::staticMetaObject.propertyCount(); i < theirs->propertyCount(); ++i) {
        QMetaProperty from = theirs->property(i);
        int to = mine->indexOfProperty(from.name());
        if (to >= 0 && mine->property(to).isWritable())
            mine->property(to).write(this, from.read(&source));
    }
}

}  // namespace vp
