#pragma once

#include "platform/core/Component.h"

#include <QObject>

// While one of these exists, the XLSX workbook is offered in the save dialog of every preview.
class TVmXLSXFilter : public vp::Component {
    Q_OBJECT
    Q_PROPERTY(bool SheetPerPage READ SheetPerPage WRITE SetSheetPerPage)
    VM_DEFAULT(SheetPerPage, "false")

public:
    // Also resets the shared SheetPerPage to false.
    explicit TVmXLSXFilter(vp::Component* owner = nullptr);
    ~TVmXLSXFilter() override;

    // One value shared by all XLSX filter components (VmXlsxSheetPerPage).
    bool SheetPerPage() const;
    void SetSheetPerPage(bool on);
};
