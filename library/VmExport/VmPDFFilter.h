#pragma once

#include "platform/core/Component.h"

#include <QObject>

// While one of these exists, PDF is offered in the save dialog of every preview.
class TVmPDFFilter : public vp::Component {
    Q_OBJECT

public:
    explicit TVmPDFFilter(vp::Component* owner = nullptr);
    ~TVmPDFFilter() override;
};
