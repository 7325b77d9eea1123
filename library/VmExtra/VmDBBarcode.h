#pragma once

// Barcodes of a field's value.

#include "library/VmExtra/VmBarcode.h"
#include "platform/core/WatchedRef.h"

#include <QString>

namespace vp {
class DataSet;
class Field;
}  // namespace vp

// A barcode of the current record's value of one field (its text form). A missing dataset or
// field, or a null value, prints nothing.
class TVmDBBarcode : public TVmCustomBarcode {
    Q_OBJECT
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    VM_DEFAULT(DataSet, "")
    VM_DEFAULT(DataField, "")

public:
    explicit TVmDBBarcode(vp::Component* owner);
    ~TVmDBBarcode() override;

    vp::DataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(vp::DataSet* dataSet);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& field) { m_dataField = field; }

    void BeginPrinting() override;
    void EndPrinting() override;

protected:
    QString PrintData() override;
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    vp::WatchedRef<vp::DataSet> m_dataSet{this};
    vp::Field* m_field = nullptr;
    int m_fieldIndex = -1;
    QString m_dataField;
};
