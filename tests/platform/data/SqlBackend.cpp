/*
 * Adapts a database to the test Backend interface. The constructor maps an alias to the target and
 * opens it. CreateTable builds and fills a table, and Select returns a query that reaches the data
 * only through that alias.
 */
#include "tests/platform/data/Backends.h"

#include "platform/data/Database.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/data/Query.h"

namespace {

class SqlBackend : public Backend {
public:
    SqlBackend(QString alias, const QString& target) : m_alias(std::move(alias))
    {
        // Select's queries name only the alias, so the alias is registered before the database is
        // opened.
        vp::SetDatabaseAlias(m_alias, target);
        m_db = vp::Database::Open(target);
    }
    void CreateTable(const QString& table, const std::vector<ColumnDecl>& columns,
                     const std::vector<std::vector<QVariant>>& rows) override
    {
        std::vector<vp::Database::ColumnDef> defs;
        QStringList names;
        for (const ColumnDecl& c : columns) {
            defs.push_back({c.name, c.declared});
            names.append(c.name);
        }
        // columns must not be empty, because front() supplies the only name in the third argument.
        m_db->CreateTable(table, defs, {columns.front().name});
        // All rows are inserted inside one transaction, with each row's values in the order of
        // names.
        m_db->Begin();
        m_db->Insert(table, names, rows);
        m_db->Commit();
    }
    std::unique_ptr<vp::DataSet> Select(const QString& table, bool empty) override
    {
        auto q = std::make_unique<vp::Query>();
        q->SetName(table);
        q->SetDatabaseName(m_alias);
        // When empty is true, WHERE 1 = 0 returns no rows but keeps the columns. ORDER BY 1 sorts
        // on the first column so the row order is fixed.
        q->SetSQL(QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM ") + table,
                              empty ? QStringLiteral("WHERE 1 = 0") : QString(), QStringLiteral("ORDER BY 1")});
        return q;
    }
    QString Alias() const override { return m_alias; }

private:
    QString m_alias;
    std::unique_ptr<vp::Database> m_db;
};

}  // namespace

std::unique_ptr<Backend> MakeSqlBackend(const QString& alias, const QString& target)
{
    return std::make_unique<SqlBackend>(alias, target);
}
