#include "platform/data/MemoryDataSet.h"

#include "platform/core/Errors.h"

namespace vp {

MemoryDataSet::MemoryDataSet(Component* owner) : DataSet(owner) {}

MemoryDataSet::~MemoryDataSet() = default;

void MemoryDataSet::AddColumn(const QString& name, FieldKind kind, int size)
{
    if (Active())
        throw EDatabaseError(
            QStringLiteral("%1: cannot add column '%2' while the dataset is open").arg(DisplayName(), name));
    m_columns.push_back(Column{name, kind, size});
}

void MemoryDataSet::ClearColumns()
{
    if (Active())
        throw EDatabaseError(
            QStringLiteral("%1: cannot remove columns while the dataset is open").arg(DisplayName()));
    m_columns.clear();
    m_rows.clear();
}

void MemoryDataSet::AppendRow(std::vector<QVariant> values)
{
    if (values.size() > m_columns.size())
        throw EDatabaseError(QStringLiteral("%1: row has %2 values but the dataset has %3 columns")
                                 .arg(DisplayName())
                                 .arg(values.size())
                                 .arg(m_columns.size()));
    values.resize(m_columns.size());
    m_rows.push_back(std::move(values));
}

void MemoryDataSet::ClearRows()
{
    m_rows.clear();
    m_position = -1;
}

int MemoryDataSet::RecordCount()
{
    CheckActive("count the records of");
    return int(m_rows.size());
}

const QVariant& MemoryDataSet::ColumnValue(int index) const
{
    if (!Active() || m_position < 0 || m_position >= int(m_rows.size()) || index < 0 ||
        index >= int(m_columns.size()))
        return NullValue();
    return m_rows[size_t(m_position)][size_t(index)];
}

std::vector<DataSet::Column> MemoryDataSet::DoOpen()
{
    m_position = -1;
    return m_columns;
}

void MemoryDataSet::DoClose()
{
    m_position = -1;
}

bool MemoryDataSet::DoFirst()
{
    if (m_rows.empty()) {
        m_position = -1;
        return false;
    }
    m_position = 0;
    return true;
}

bool MemoryDataSet::DoNext()
{
    if (m_position + 1 >= int(m_rows.size()))
        return false;
    ++m_position;
    return true;
}

bool MemoryDataSet::DoPrior()
{
    if (m_position <= 0)
        return false;
    --m_position;
    return true;
}

}  // namespace vp
