/*
 * Builds the single query a Table runs: SELECT * from the named table, with an ORDER BY chosen
 * from the index settings and no parameters. SqlDataSet calls BuildStatement with its connection
 * and prepares the text it returns; BindValues is empty because that text holds no placeholders.
 */
#include "platform/data/Table.h"

#include "platform/core/Errors.h"
#include "platform/data/SqlDriver_p.h"

namespace vp {

Table::Table(Component* owner) : SqlDataSet(owner) {}

Table::~Table() = default;

void Table::SetTableName(const QString& name)
{
    // Changing the table closes the dataset first. The index setters do not close it, so a new
    // order applies only when BuildStatement runs again.
    if (name == m_tableName)
        return;
    Close();
    m_tableName = name;
}

void Table::SetIndexName(const QString& name)
{
    m_indexName = name;
}

void Table::SetIndexFieldNames(const QString& names)
{
    m_indexFieldNames = names;
}

SqlDataSet::Statement Table::BuildStatement(SqlConnection& connection)
{
    QString name = m_tableName.trimmed();
    // For example, 'Orders.db' is looked up as 'Orders'. Error messages still quote TableName as
    // it was set.
    if (name.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive))
        name.chop(3);
    if (name.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no TableName is set").arg(DisplayName()));
    const QString table = connection.FindTable(name);
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: table '%2' not found in database '%3'")
                                 .arg(DisplayName(), m_tableName, DatabaseName()));
    QStringList order;
    if (!m_indexFieldNames.trimmed().isEmpty()) {
        const QStringList columns = connection.TableColumns(table);
        // Each ';'-separated name is trimmed and matched to a column without regard to case, and
        // the stored spelling is used. So ' id ;name' orders by ID, Name when the table stores
        // them that way.
        for (const QString& wanted : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString found;
            for (const QString& c : columns)
                if (c.compare(wanted.trimmed(), Qt::CaseInsensitive) == 0)
                    found = c;
            if (found.isEmpty())
                throw EDatabaseError(QStringLiteral("%1: field '%2' of IndexFieldNames not found in table '%3'")
                                         .arg(DisplayName(), wanted.trimmed(), m_tableName));
            order.append(found);
        }
    } else if (!m_indexName.trimmed().isEmpty()) {
        order = connection.IndexColumns(table, m_indexName.trimmed());
        if (order.isEmpty())
            throw EDatabaseError(QStringLiteral("%1: index '%2' not found on table '%3'")
                                     .arg(DisplayName(), m_indexName, m_tableName));
    } else {
        // With neither setting, the primary key decides the order; a table without one gets no
        // ORDER BY.
        order = connection.PrimaryKey(table);
    }
    QString sql = QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table);
    if (!order.isEmpty()) {
        QStringList quoted;
        for (const QString& c : order)
            quoted.append(QuoteIdentifier(c));
        sql += QStringLiteral(" ORDER BY ") + quoted.join(QStringLiteral(", "));
    }
    // paramCount is 0 because the built text has no placeholders, which keeps Prepare's
    // placeholder check satisfied.
    return Statement{sql, 0};
}

std::vector<SqlBind> Table::BindValues()
{
    return {};
}

}  // namespace vp
