#pragma once

#include "platform/core/Component.h"

#include <QChar>
#include <QObject>

// While one of these exists, its format is offered in the save dialog of every preview.
class TVmCSVFilter : public vp::Component {
    Q_OBJECT
    // No default: the separator is always stored with a design.
    Q_PROPERTY(QChar Separator READ Separator WRITE SetSeparator)
    Q_PROPERTY(bool FormulasAsText READ FormulasAsText WRITE SetFormulasAsText)

public:
    // Also resets the shared separator to "," and FormulasAsText to false.
    explicit TVmCSVFilter(vp::Component* owner = nullptr);
    ~TVmCSVFilter() override;

    // One value shared by all CSV filter components (VmCsvSeparator).
    QChar Separator() const;
    void SetSeparator(QChar separator);
    // One value shared by all CSV filter components (VmCsvFormulasAsText); default false.
    bool FormulasAsText() const;
    void SetFormulasAsText(bool on);
};
