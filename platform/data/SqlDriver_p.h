#pragma once

// The two database drivers behind one small interface. Internal to the dataset layer.

#include "platform/data/DataSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace vp {

enum class SqlDialect { SQLite, PostgreSQL };

// A value to bind, with the kind the parameter declares (Unknown: by the value's own type).
struct SqlBind {
    QVariant value;
    FieldKind kind = FieldKind::Unknown;
};

// A column as a statement describes it, before the dataset turns it into a field.
struct SqlColumn {
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;
};

// A statement prepared once and executed any number of times with fresh bindings. Rows stream:
// the driver holds one row at a time.
class SqlStatement {
public:
    virtual ~SqlStatement() = default;
    // Starts a run with these values for $1..$n; any run still going is abandoned first.
    virtual void Execute(const std::vector<SqlBind>& binds) = 0;
    // Valid after Execute.
    virtual const std::vector<SqlColumn>& Columns() = 0;
    // The next row of the run, converted to the column kinds; false at the end.
    virtual bool Fetch(std::vector<QVariant>& row) = 0;
    // Abandons the run (the connection is free again).
    virtual void Finish() = 0;
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlDialect Dialect() const = 0;
    // `sql` uses the dialect's numbered placeholders (?1 or $1).
    virtual std::unique_ptr<SqlStatement> Prepare(const QString& sql, int paramCount) = 0;
    // Runs a statement that returns no rows (schema, inserts).
    virtual void Execute(const QString& sql, const std::vector<SqlBind>& binds = {}) = 0;
    // The first column of the first row of a query, or a null.
    virtual QVariant QueryValue(const QString& sql, const std::vector<SqlBind>& binds = {}) = 0;
    // The table's name as stored, found without regard to case; empty when there is none.
    virtual QString FindTable(const QString& name) = 0;
    virtual QStringList TableColumns(const QString& table) = 0;
    virtual QStringList PrimaryKey(const QString& table) = 0;
    // Columns of the named index on `table`, in index order; empty when there is no such index.
    virtual QStringList IndexColumns(const QString& table, const QString& index) = 0;
    // A connection of its own for counting while a statement streams on this one.
    virtual SqlConnection& CountingConnection() { return *this; }
    // True once the connection cannot be used again (its server stopped answering); the
    // dataset then opens a fresh one.
    virtual bool Broken() const { return false; }
};

// Opens the connection an alias target names ("sqlite:PATH" or a PostgreSQL connection
// string). `label` names it in messages (the alias); credentials are never part of a message.
std::unique_ptr<SqlConnection> OpenSqliteConnection(const QString& path, const QString& label,
                                                    bool writable);
std::unique_ptr<SqlConnection> OpenPostgresConnection(const QString& conninfo, const QString& label);

// Identifier quoting shared by both dialects.
QString QuoteIdentifier(const QString& name);

// Text forms both drivers store dates and times in.
QString IsoDate(const QDate& d);
QString IsoTime(const QTime& t);
QString IsoDateTime(const QDateTime& dt);
// Reads "yyyy-MM-dd", "HH:mm:ss[.fff...]" and "yyyy-MM-dd[ T]HH:mm:ss[.fff...][zone]"; an
// invalid QVariant when the text is none of these.
QVariant ParseIsoValue(const QString& text, FieldKind kind);

}  // namespace vp
