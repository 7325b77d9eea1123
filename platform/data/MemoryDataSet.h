#pragma once

#include "platform/data/DataSet.h"

#include <QVariant>

#include <vector>

namespace vp {

// A dataset held in memory: columns defined in code, rows appended as QVariants (an invalid
// QVariant is a null). For code that builds data itself, and for tests.
class MemoryDataSet : public DataSet {
    Q_OBJECT

public:
    explicit MemoryDataSet(Component* owner = nullptr);
    ~MemoryDataSet() override;

    // Columns can change only while the dataset is closed; AddColumn raises otherwise.
    void AddColumn(const QString& name, FieldKind kind, int size = 0);
    void ClearColumns();
    int ColumnCount() const { return int(m_columns.size()); }
    const QString& ColumnName(int index) const { return m_columns.at(size_t(index)).name; }
    FieldKind ColumnKind(int index) const { return m_columns.at(size_t(index)).kind; }
    int ColumnSize(int index) const { return m_columns.at(size_t(index)).size; }

    // A row has one value per column (missing trailing values are nulls; extra ones raise).
    // Rows may be appended while open; the cursor does not move.
    void AppendRow(std::vector<QVariant> values);
    void ClearRows();
    int RowCount() const { return int(m_rows.size()); }
    const std::vector<QVariant>& Row(int index) const { return m_rows.at(size_t(index)); }

    int RecordCount() override;
    const QVariant& ColumnValue(int index) const override;
    // Position of the current record, from 0; -1 when there is none.
    int RecNo() const { return m_position; }

protected:
    std::vector<Column> DoOpen() override;
    void DoClose() override;
    bool DoFirst() override;
    bool DoNext() override;
    bool DoPrior() override;

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    int m_position = -1;
};

}  // namespace vp
