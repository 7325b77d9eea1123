#pragma once

#include "platform/core/Component.h"

#include <QObject>

// While one of these exists, its format is offered in the save dialog of every preview.
class TVmHTMLFilter : public vp::Component {
    Q_OBJECT

public:
    explicit TVmHTMLFilter(vp::Component* owner = nullptr);
    ~TVmHTMLFilter() override;
};
