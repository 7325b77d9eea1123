#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace vp {

class SqlConnection;
class SqlStatement;

// A writable connection for tools that build databases (the demo data generator, tests):
// tables from declared column types, rows through prepared statements. Datasets do not use
// it; they only read.
class Database {
public:
    // `target` is an alias or a target text ("sqlite:PATH", a PostgreSQL connection string).
    // A SQLite file is created when missing.
    static std::unique_ptr<Database> Open(const QString& target);
    ~Database();

    bool IsPostgreSQL() const;

    struct ColumnDef {
        QString name;
        QString declared;  // INTEGER, VARCHAR(30), FLOAT, CURRENCY, DATETIME, MEMO, GRAPHIC, ...
    };
    // Drops any table of that name, then creates it. On PostgreSQL, names are stored in lower
    // case (so unquoted SQL finds them) and the declared types become types and domains of
    // the same meaning; the mixed-case column names are kept for the fields.
    void CreateTable(const QString& table, const std::vector<ColumnDef>& columns, const QStringList& primaryKey);
    void CreateIndex(const QString& index, const QString& table, const QStringList& columns);

    // Rows into `table`, values in the order of `columns`; one prepared statement for all.
    void Insert(const QString& table, const QStringList& columns, const std::vector<std::vector<QVariant>>& rows);

    // A statement with ":Name" parameters bound in order of first appearance.
    void Execute(const QString& sql, const std::vector<QVariant>& values = {});
    void Begin();
    void Commit();

private:
    explicit Database(std::unique_ptr<SqlConnection> connection);
    QString Name(const QString& name) const;
    std::unique_ptr<SqlConnection> m_connection;
};

}  // namespace vp
