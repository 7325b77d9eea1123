#pragma once

#include "platform/core/Component.h"

#include <QObject>

namespace vp {

// A published sub-object of a component (a frame, a page, a font): stored with its owner's
// design as nested properties ("Frame.Color"), never named, never owned by a form.
class Persistent : public QObject {
    Q_OBJECT

public:
    explicit Persistent(QObject* parent = nullptr) : QObject(parent) {}

    // Copies the published state of `source`; the base copies every shared Q_PROPERTY.
    virtual void Assign(const Persistent& source);
};

}  // namespace vp
