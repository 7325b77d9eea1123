#pragma once

#include "platform/core/Component.h"

#include <QObject>

// While one of these exists, its format is offered in the save dialog of every preview.
class TVmTextFilter : public vp::Component {
    Q_OBJECT

public:
    explicit TVmTextFilter(vp::Component* owner = nullptr);
    ~TVmTextFilter() override;
};
