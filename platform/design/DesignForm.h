#pragma once

#include "platform/core/Component.h"

#include <functional>

namespace vp::design {

// The root of a design that stands for one of a program's forms. A design names the form's
// class (any identifier: forms are the program's classes, not the library's) and may bind the
// form's OnCreate, which runs once the whole design is loaded.
class Form : public Component {
    Q_OBJECT

public:
    using CreateEvent = std::function<void(Component* Sender)>;

    explicit Form(Component* owner = nullptr) : Component(owner) {}

    const QString& FormClass() const { return m_formClass; }
    void SetFormClass(const QString& name) { m_formClass = name; }

    CreateEvent OnCreate;

private:
    QString m_formClass = QStringLiteral("TForm");
};

}  // namespace vp::design
