/*
 * Barcode printable whose data is read from a dataset field. BeginPrinting looks the field up by
 * name and keeps its index. PrintData reads the field on each print, and EndPrinting forgets it.
 * Removing the dataset clears the field.
 */
#include "library/VmExtra/VmDBBarcode.h"

#include "platform/data/DataSet.h"

TVmDBBarcode::TVmDBBarcode(vp::Component* owner) : TVmCustomBarcode(owner) {}

TVmDBBarcode::~TVmDBBarcode() = default;

void TVmDBBarcode::SetDataSet(vp::DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet.Set(dataSet);
}

void TVmDBBarcode::Notification(vp::Component* component, vp::Operation operation)
{
    TVmCustomBarcode::Notification(component, operation);
    if (operation == vp::Operation::Remove && m_dataSet.Removed(component))
        m_field = nullptr;
}

void TVmDBBarcode::BeginPrinting()
{
    TVmCustomBarcode::BeginPrinting();
    // Looked up once per print run. A missing dataset or field leaves both cleared.
    m_field = m_dataSet ? m_dataSet->FindField(m_dataField) : nullptr;
    m_fieldIndex = m_field ? m_field->Index() : -1;
}

void TVmDBBarcode::EndPrinting()
{
    m_field = nullptr;
    m_fieldIndex = -1;
    TVmCustomBarcode::EndPrinting();
}

QString TVmDBBarcode::PrintData()
{
    // Empty data prints nothing.
    if (!m_field || !m_dataSet)
        return QString();
    if (m_dataSet->DefaultFields()) {
        // A dataset that makes its own fields replaces them when it reopens: find ours again.
        vp::Field* field = m_fieldIndex >= 0 && m_fieldIndex < m_dataSet->FieldCount()
                               ? m_dataSet->Fields(m_fieldIndex)
                               : nullptr;
        if (!field || field->FieldName().compare(m_dataField, Qt::CaseInsensitive) != 0)
            field = m_dataSet->FindField(m_dataField);
        m_field = field;
        // When the field is found again by name, its new index serves the next print.
        m_fieldIndex = field ? field->Index() : -1;
        if (!field)
            return QString();
    }
    // A null value prints nothing rather than an empty symbol.
    if (m_field->IsNull())
        return QString();
    return m_field->AsString();
}
