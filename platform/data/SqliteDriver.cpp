/*
 * Implements SqlConnection and SqlStatement on the SQLite C library. OpenSqliteConnection opens
 * the file, sets a busy wait and probes it, then returns a SqliteConnection that prepares
 * statements. Each SqliteStatement owns its sqlite3_stmt and keeps a reference to its connection
 * so it can report errors. A run goes Execute, then optionally Columns, then Fetch until it
 * returns false, with Value converting each cell to the column's field kind. Failures are raised
 * as EDatabaseError carrying the alias label and, where there is one, a shortened SQL text.
 */
#include "platform/data/SqlDriver_p.h"

#include "platform/data/DeclaredType.h"
#include "platform/core/Errors.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace vp {

namespace {

// Collapses runs of whitespace and keeps at most 200 characters, adding '...' when it cuts, so a
// long query fits in an error message.
QString Shorten(const QString& sql)
{
    QString s = sql.simplified();
    return s.size() > 200 ? s.left(200) + QStringLiteral("...") : s;
}

class SqliteConnection;

class SqliteStatement : public SqlStatement {
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* stmt, QString sql)
        : m_connection(connection), m_stmt(stmt), m_sql(std::move(sql))
    {
        // Kinds come from each column's declared type. A column that is an expression has no
        // declared type and stays Unknown until Columns looks at the first row.
        const int count = sqlite3_column_count(m_stmt);
        m_columns.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            m_columns[size_t(i)].name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
            const char* declared = sqlite3_column_decltype(m_stmt, i);
            if (declared) {
                DeclaredKind k = KindFromDeclaredType(QString::fromUtf8(declared));
                m_columns[size_t(i)].kind = k.kind;
                m_columns[size_t(i)].size = k.size;
            } else {
                m_undeclared = true;  // an expression: its first value decides
            }
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    void Execute(const std::vector<SqlBind>& binds) override;
    const std::vector<SqlColumn>& Columns() override
    {
        // Resolving kinds needs a row, so the first step is taken here and kept pending for the
        // next Fetch. This must come after Execute: before it, m_done is set and no row is read,
        // so every Unknown column would become String.
        if (m_undeclared) {
            Step();
            m_pending = m_hasRow;
            // Only columns still Unknown are filled. An INTEGER first value gives LargeInt, FLOAT
            // gives Float and BLOB gives Blob; text, NULL or an empty result give String. For
            // example, count(*) becomes LargeInt.
            for (size_t i = 0; i < m_columns.size(); ++i) {
                if (m_columns[i].kind != FieldKind::Unknown)
                    continue;
                switch (m_hasRow ? sqlite3_column_type(m_stmt, int(i)) : SQLITE_TEXT) {
                case SQLITE_INTEGER:
                    m_columns[i].kind = FieldKind::LargeInt;
                    break;
                case SQLITE_FLOAT:
                    m_columns[i].kind = FieldKind::Float;
                    break;
                case SQLITE_BLOB:
                    m_columns[i].kind = FieldKind::Blob;
                    break;
                default:
                    m_columns[i].kind = FieldKind::String;
                    break;
                }
            }
            // Cleared so that later runs of the same statement keep these kinds and do not step
            // ahead inside Columns.
            m_undeclared = false;
        }
        return m_columns;
    }
    bool Fetch(std::vector<QVariant>& row) override
    {
        // A row already stepped by Columns is handed out once, without stepping again.
        if (m_pending)
            m_pending = false;
        else
            Step();
        if (!m_hasRow)
            return false;
        row.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i)
            row[i] = Value(int(i), m_columns[i].kind);
        return true;
    }
    void Finish() override
    {
        // Resetting ends the run and frees the statement. m_done makes any further Fetch return
        // false until the next Execute.
        sqlite3_reset(m_stmt);
        m_hasRow = false;
        m_pending = false;
        m_done = true;
    }

private:
    void Step();
    QVariant Value(int i, FieldKind kind) const
    {
        // The storage class of the cell picks the branch, not the column kind; the kind then
        // decides the C++ type returned. For example, an INTEGER 1 gives true for Boolean, 1.0 for
        // a kind IsFloatKind accepts, "1" for String or Memo, and qint64 1 otherwise.
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER: {
            qint64 n = sqlite3_column_int64(m_stmt, i);
            if (kind == FieldKind::Boolean)
                return n != 0;
            if (IsFloatKind(kind))
                return double(n);
            if (kind == FieldKind::String || kind == FieldKind::Memo)
                return QString::number(n);
            return n;
        }
        case SQLITE_FLOAT: {
            // For String or Memo a REAL is formatted with 15 significant digits, so 0.1 reads as
            // "0.1" rather than a longer binary expansion.
            double d = sqlite3_column_double(m_stmt, i);
            if (kind == FieldKind::Boolean)
                return d != 0;
            if (kind == FieldKind::String || kind == FieldKind::Memo)
                return QString::number(d, 'g', 15);
            return d;
        }
        case SQLITE_BLOB: {
            const char* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
            int size = sqlite3_column_bytes(m_stmt, i);
            if (kind == FieldKind::String || kind == FieldKind::Memo)
                return QString::fromUtf8(data, size);
            return QByteArray(data, size);
        }
        default: {
            // Text is read as UTF-8. A date or time kind is parsed as ISO and keeps the raw text
            // when that fails. A number kind likewise keeps the text when it is not a number, so
            // "42" gives qint64 42 but "4x" stays "4x".
            const char* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
            int size = sqlite3_column_bytes(m_stmt, i);
            if (kind == FieldKind::Blob || kind == FieldKind::Graphic)
                return QByteArray(data, size);
            QString text = QString::fromUtf8(data, size);
            switch (kind) {
            case FieldKind::Date:
            case FieldKind::Time:
            case FieldKind::DateTime: {
                QVariant v = ParseIsoValue(text, kind);
                return v.isValid() ? v : QVariant(text);
            }
            case FieldKind::Boolean:
                return QVariant(text);  // the field reads "true"/"false" texts itself
            default:
                if (IsIntegerKind(kind)) {
                    bool ok = false;
                    qint64 n = text.toLongLong(&ok);
                    return ok ? QVariant(n) : QVariant(text);
                }
                if (IsFloatKind(kind)) {
                    bool ok = false;
                    double d = text.toDouble(&ok);
                    return ok ? QVariant(d) : QVariant(text);
                }
                return text;
            }
        }
        }
    }

    SqliteConnection& m_connection;
    sqlite3_stmt* m_stmt;
    QString m_sql;
    std::vector<SqlColumn> m_columns;
    // Set while some column lacks a declared type; cleared once Columns has filled the kinds.
    bool m_undeclared = false;
    bool m_hasRow = false;
    // A row already stepped by Columns that Fetch has not yet handed out.
    bool m_pending = false;
    // True outside a run and after the last row or an error, and Step then reads nothing. It
    // starts true, so a Fetch before Execute returns false.
    bool m_done = true;
};

class SqliteConnection : public SqlConnection {
public:
    SqliteConnection(sqlite3* db, QString label) : m_db(db), m_label(std::move(label)) {}
    ~SqliteConnection() override { sqlite3_close_v2(m_db); }

    SqlDialect Dialect() const override { return SqlDialect::SQLite; }

    // Builds 'label: what: SQLite message', adds the shortened SQL text when one is given, and
    // always throws.
    [[noreturn]] void Fail(const QString& what, const QString& sql = QString()) const
    {
        QString message = QStringLiteral("%1: %2: %3").arg(m_label, what, QString::fromUtf8(sqlite3_errmsg(m_db)));
        if (!sql.isEmpty())
            message += QStringLiteral(" (in: %1)").arg(Shorten(sql));
        throw EDatabaseError(message);
    }

    // Prepares exactly one statement; SQLITE_PREPARE_PERSISTENT tells SQLite it will be kept and
    // reused. Text holding no statement leaves stmt null. After the statement only whitespace and
    // semicolons may follow, so 'SELECT 1;;' passes and 'SELECT 1; SELECT 2' is refused.
    sqlite3_stmt* RawPrepare(const QString& sql)
    {
        QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               &tail) != SQLITE_OK)
            Fail(QStringLiteral("SQL error"), sql);
        if (!stmt)
            throw EDatabaseError(QStringLiteral("%1: the SQL text holds no statement").arg(m_label));
        while (tail && *tail && (*tail == ' ' || *tail == '\n' || *tail == '\r' || *tail == '\t' || *tail == ';'))
            ++tail;
        if (tail && *tail) {
            sqlite3_finalize(stmt);
            throw EDatabaseError(
                QStringLiteral("%1: the SQL text holds more than one statement (in: %2)").arg(m_label, Shorten(sql)));
        }
        return stmt;
    }

    std::unique_ptr<SqlStatement> Prepare(const QString& sql, int paramCount) override
    {
        sqlite3_stmt* stmt = RawPrepare(sql);
        // sqlite3_bind_parameter_count gives the largest placeholder index. Text with one :Name
        // (paramCount 1) plus a stray ? that SQLite numbers 2 is therefore refused rather than
        // left bound to NULL.
        if (sqlite3_bind_parameter_count(stmt) > paramCount) {
            sqlite3_finalize(stmt);
            throw EDatabaseError(QStringLiteral("%1: the SQL text uses placeholders the layer does not bind; "
                                                "name parameters as :Name (in: %2)")
                                     .arg(m_label, Shorten(sql)));
        }
        return std::make_unique<SqliteStatement>(*this, stmt, sql);
    }

    void Execute(const QString& sql, const std::vector<SqlBind>& binds) override
    {
        // A one-off statement, finalized when it leaves scope. Fetching until false runs the
        // statement to completion, even though it returns no rows.
        SqliteStatement statement(*this, RawPrepare(sql), sql);
        statement.Execute(binds);
        std::vector<QVariant> row;
        while (statement.Fetch(row)) {
        }
    }

    QVariant QueryValue(const QString& sql, const std::vector<SqlBind>& binds) override
    {
        SqliteStatement statement(*this, RawPrepare(sql), sql);
        statement.Execute(binds);
        // Columns settles the kinds of expression columns from the first row, so count(*) comes
        // back as qint64. The row it steps stays pending for Fetch.
        statement.Columns();
        std::vector<QVariant> row;
        if (!statement.Fetch(row) || row.empty())
            return QVariant();
        return row[0];
    }

    QStringList List(const QString& sql, const std::vector<SqlBind>& binds)
    {
        SqliteStatement statement(*this, RawPrepare(sql), sql);
        statement.Execute(binds);
        // Each row's first column becomes text; an empty result gives an empty list.
        statement.Columns();
        QStringList out;
        std::vector<QVariant> row;
        while (statement.Fetch(row))
            out.append(row[0].toString());
        return out;
    }

    QString FindTable(const QString& name) override
    {
        // NOCASE lets 'orders' find a table stored as 'Orders', and the stored name is returned.
        // No match gives a null QVariant, whose text is empty.
        return QueryValue(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                         "AND name = ?1 COLLATE NOCASE"),
                          {{name}})
            .toString();
    }
    QStringList TableColumns(const QString& table) override
    {
        // cid is the column's place in the table definition.
        return List(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"), {{table}});
    }
    QStringList PrimaryKey(const QString& table) override
    {
        // pk is the column's 1-based place in the primary key and 0 for other columns, so a table
        // with no declared primary key gives an empty list.
        return List(QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk"), {{table}});
    }
    QStringList IndexColumns(const QString& table, const QString& index) override
    {
        QString real = QueryValue(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                 "AND tbl_name = ?1 AND name = ?2 COLLATE NOCASE"),
                                  {{table}, {index}})
                           .toString();
        if (real.isEmpty())
            return {};
        return List(QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"), {{real}});
    }

    sqlite3* Db() const { return m_db; }
    const QString& Label() const { return m_label; }

private:
    sqlite3* m_db;
    QString m_label;
};

void SqliteStatement::Execute(const std::vector<SqlBind>& binds)
{
    // Reset ends any run still going. Clearing sets every parameter to NULL, so a value from the
    // previous run is not reused when fewer binds are given.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    const int count = sqlite3_bind_parameter_count(m_stmt);
    // Binds beyond the statement's placeholders are ignored. The bind's kind is not read here; the
    // value's own type chooses the SQLite type.
    for (int i = 0; i < count && i < int(binds.size()); ++i) {
        const QVariant& v = binds[size_t(i)].value;
        int rc = SQLITE_OK;
        const int n = i + 1;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, n);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(m_stmt, n, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(m_stmt, n, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, n, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                QByteArray bytes = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local array is gone by
                // the time the statement runs; the text case below relies on the same flag.
                rc = sqlite3_bind_blob64(m_stmt, n, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                QString text;
                // Dates and times go in as ISO text, the form ParseIsoValue reads back.
                if (v.typeId() == QMetaType::QDate)
                    text = IsoDate(v.toDate());
                else if (v.typeId() == QMetaType::QTime)
                    text = IsoTime(v.toTime());
                else if (v.typeId() == QMetaType::QDateTime)
                    text = IsoDateTime(v.toDateTime());
                else
                    text = v.toString();
                QByteArray utf8 = text.toUtf8();
                rc = sqlite3_bind_text64(m_stmt, n, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        // Fail throws, so the run flags below are not set when a bind fails.
        if (rc != SQLITE_OK)
            m_connection.Fail(QStringLiteral("cannot bind parameter %1").arg(n), m_sql);
    }
    m_hasRow = false;
    m_pending = false;
    m_done = false;
}

void SqliteStatement::Step()
{
    // After the last row or an error, sqlite3_step is not called again, so extra Fetch calls keep
    // returning false instead of starting the run over.
    if (m_done) {
        m_hasRow = false;
        return;
    }
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return;
    }
    m_hasRow = false;
    m_done = true;
    // Any code other than ROW or DONE is an error. The statement is reset before the throw so that
    // the next Execute starts clean.
    if (rc != SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        m_connection.Fail(QStringLiteral("SQL error"), m_sql);
    }
}

}  // namespace

std::unique_ptr<SqlConnection> OpenSqliteConnection(const QString& path, const QString& label, bool writable)
{
    // A read-only open must not create a file, so a missing path is reported by name before SQLite
    // is asked.
    if (!writable && !QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("%1: SQLite database file '%2' does not exist").arg(label, path));
    sqlite3* db = nullptr;
    // NOMUTEX drops SQLite's per-connection lock, so each connection must be used by one thread at
    // a time.
    int flags = (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // On failure SQLite may still return a handle that holds the message and must be closed. A
    // null handle means it could not allocate one.
    if (rc != SQLITE_OK) {
        QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw EDatabaseError(QStringLiteral("%1: cannot open SQLite database '%2': %3").arg(label, path, message));
    }
    // Wait a bounded time for a writer elsewhere rather than failing or hanging.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    auto connection = std::make_unique<SqliteConnection>(db, label);
    // A file that is not a database, or one another writer holds past the wait, fails here
    // with a clear message rather than at first use. The message names the file: the probe's
    // own statement would mean nothing to the user.
    try {
        connection->QueryValue(QStringLiteral("SELECT count(*) FROM sqlite_master"), {});
    } catch (const EDatabaseError&) {
        // sqlite3_errmsg still holds the cause of the failed probe, since Fail only read it.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        throw EDatabaseError(QStringLiteral("%1: cannot open SQLite database '%2': %3").arg(label, path, message));
    }
    return connection;
}

}  // namespace vp
