#pragma once

#include "platform/data/SqlDataSet.h"

namespace vp {

// All rows of one table of a database alias. TableName may carry a ".DB" extension, which is
// dropped, and is found without regard to case. Rows come in the order of IndexFieldNames
// (field names separated by ";") when set, else of the index IndexName, else of the primary
// key. The layer only reads; ReadOnly is kept for designs that state it.
class Table : public SqlDataSet {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString IndexName READ IndexName WRITE SetIndexName)
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
    VM_DEFAULT(ReadOnly, "false")

public:
    explicit Table(Component* owner = nullptr);
    ~Table() override;

    const QString& TableName() const { return m_tableName; }
    void SetTableName(const QString& name);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    const QString& IndexName() const { return m_indexName; }
    void SetIndexName(const QString& name);
    const QString& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& names);

protected:
    Statement BuildStatement(SqlConnection& connection) override;
    std::vector<SqlBind> BindValues() override;

private:
    QString m_tableName;
    bool m_readOnly = false;
    QString m_indexName;
    QString m_indexFieldNames;
};

}  // namespace vp
