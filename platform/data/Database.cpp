/*
 * Builds and fills tables through one owned SqlConnection. Open picks a PostgreSQL, SQLite or
 * alias connection from the target text. CreateTable, CreateIndex and Insert compose SQL, with
 * every identifier passed through Name. Execute turns text into the connection's dialect with
 * ParseSql and binds values without a declared kind. On PostgreSQL, identifiers are lower-cased,
 * declared kinds without a native type become domains, and mixed-case column names are kept as
 * column comments.
 */
#include "platform/data/Database.h"

#include "platform/data/DatabaseAliases.h"
#include "platform/core/Errors.h"
#include "platform/data/SqlDriver_p.h"
#include "platform/data/SqlText_p.h"

namespace vp {

std::unique_ptr<SqlConnection> OpenAliasConnection(const QString& alias, const QString& owner, bool writable);

namespace {

// Every value is bound with FieldKind::Unknown; no declared kind is passed along.
std::vector<SqlBind> Binds(const std::vector<QVariant>& values)
{
    std::vector<SqlBind> binds;
    for (const QVariant& v : values)
        binds.push_back(SqlBind{v, FieldKind::Unknown});
    return binds;
}

// PostgreSQL spelling of a declared type; the kinds PostgreSQL has no type for become domains
// named after them, which the driver maps back.
QString PostgresType(const QString& declared)
{
    // Only the part before '(' is compared, upper-cased. "FLOAT(8)" gives "double precision",
    // "BCD(10,2)" gives "numeric", and "CURRENCY" gives "currency", a domain CreateTable creates.
    // Any other type, such as "VARCHAR(30)", is returned exactly as declared.
    const QString upper = declared.trimmed().toUpper();
    const QString first = upper.section(QLatin1Char('('), 0, 0).trimmed();
    if (first == QStringLiteral("FLOAT") || first == QStringLiteral("DOUBLE") || first == QStringLiteral("REAL"))
        return QStringLiteral("double precision");
    if (first == QStringLiteral("DATETIME"))
        return QStringLiteral("timestamp");
    if (first == QStringLiteral("BLOB"))
        return QStringLiteral("bytea");
    if (first == QStringLiteral("BCD"))
        return QStringLiteral("numeric");
    if (first == QStringLiteral("CURRENCY") || first == QStringLiteral("MEMO") || first == QStringLiteral("GRAPHIC") ||
        first == QStringLiteral("WORD") || first == QStringLiteral("AUTOINC"))
        return first.toLower();
    return declared;
}

}  // namespace

Database::Database(std::unique_ptr<SqlConnection> connection) : m_connection(std::move(connection)) {}

Database::~Database() = default;

std::unique_ptr<Database> Database::Open(const QString& target)
{
    // A parsed target that is not PostgreSQL opens as SQLite, writable, with its location passed
    // twice. Text that does not parse is taken as an alias.
    if (std::optional<DatabaseTarget> t = ParseDatabaseTarget(target)) {
        if (t->driver == DatabaseTarget::Driver::PostgreSQL)
            return std::unique_ptr<Database>(new Database(OpenPostgresConnection(t->location, QStringLiteral("database"))));
        return std::unique_ptr<Database>(new Database(OpenSqliteConnection(t->location, t->location, true)));
    }
    return std::unique_ptr<Database>(new Database(OpenAliasConnection(target, QStringLiteral("database"), true)));
}

bool Database::IsPostgreSQL() const
{
    return m_connection->Dialect() == SqlDialect::PostgreSQL;
}

// Every identifier in this class goes through here, so CREATE, INDEX and INSERT use the same
// lower-cased spelling on PostgreSQL.
QString Database::Name(const QString& name) const
{
    return QuoteIdentifier(IsPostgreSQL() ? name.toLower() : name);
}

void Database::CreateTable(const QString& table, const std::vector<ColumnDef>& columns, const QStringList& primaryKey)
{
    // Any table of that name is dropped first, so the call replaces the table rather than failing.
    Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Name(table)));
    QStringList parts;
    for (const ColumnDef& c : columns) {
        QString type = c.declared;
        if (IsPostgreSQL()) {
            type = PostgresType(c.declared);
            static const char* const domains[][2] = {{"currency", "double precision"}, {"memo", "text"},
                                                     {"graphic", "bytea"},             {"word", "integer"},
                                                     {"autoinc", "integer"}};
            // Each domain is created in a DO block that ignores duplicate_object, so tables
            // created later that use the same kind do not fail.
            for (const auto& d : domains)
                if (type == QLatin1String(d[0]))
                    Execute(QStringLiteral("DO $$ BEGIN CREATE DOMAIN %1 AS %2; "
                                           "EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                                .arg(QLatin1String(d[0]), QLatin1String(d[1])));
        }
        parts.append(Name(c.name) + QLatin1Char(' ') + type);
    }
    if (!primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString& k : primaryKey)
            keys.append(Name(k));
        parts.append(QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", "))));
    }
    Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(Name(table), parts.join(QStringLiteral(", "))));
    // Lower-casing loses a column's mixed-case spelling, so the original is stored as its comment
    // with quotes doubled: O'Id becomes 'O''Id'.
    if (IsPostgreSQL()) {
        for (const ColumnDef& c : columns)
            if (c.name != c.name.toLower())
                Execute(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                            .arg(Name(table), Name(c.name),
                                 QLatin1Char('\'') + QString(c.name).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                     QLatin1Char('\'')));
    }
}

void Database::CreateIndex(const QString& index, const QString& table, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted.append(Name(c));
    Execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(Name(index), Name(table), quoted.join(QStringLiteral(", "))));
}

void Database::Insert(const QString& table, const QStringList& columns, const std::vector<std::vector<QVariant>>& rows)
{
    QStringList names;
    QStringList marks;
    // Placeholders are numbered $1, $2 on PostgreSQL and ?1, ?2 otherwise. Three columns give
    // "VALUES ($1, $2, $3)", which goes to Prepare along with the column count.
    for (int i = 0; i < columns.size(); ++i) {
        names.append(Name(columns[i]));
        marks.append((IsPostgreSQL() ? QStringLiteral("$") : QStringLiteral("?")) + QString::number(i + 1));
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(Name(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    std::unique_ptr<SqlStatement> statement = m_connection->Prepare(sql, int(columns.size()));
    std::vector<QVariant> ignored;
    // One prepared statement serves all rows. Each execution's results are read to the end before
    // the next row is bound.
    for (const auto& row : rows) {
        statement->Execute(Binds(row));
        while (statement->Fetch(ignored)) {
        }
    }
}

void Database::Execute(const QString& sql, const std::vector<QVariant>& values)
{
    // Values are bound positionally, in the order given.
    SqlText text = ParseSql(sql, m_connection->Dialect());
    m_connection->Execute(text.sql, Binds(values));
}

void Database::Begin()
{
    // Begin and Commit send plain statements; this class keeps no transaction state of its own.
    Execute(QStringLiteral("BEGIN"));
}

void Database::Commit()
{
    Execute(QStringLiteral("COMMIT"));
}

}  // namespace vp
