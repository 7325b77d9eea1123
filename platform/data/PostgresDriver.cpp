#include "platform/data/SqlDriver_p.h"

#include "platform/data/DataCancel.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/data/DeclaredType.h"
#include "platform/core/Errors.h"

#include <QElapsedTimer>

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <map>

namespace vp {

namespace {

// How often a wait for the server looks at the thread's stop request.
constexpr int kPollMs = 100;
// How long a cancelled statement may take to end before its connection is given up.
constexpr int kDrainMs = 2000;
constexpr double kDefaultReadTimeout = 300;

// Seconds the server may stay silent while a statement runs before it is cancelled (0: wait
// for ever). VELLUM_PG_READ_TIMEOUT overrides the default.
double ReadTimeoutSeconds()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("VELLUM_PG_READ_TIMEOUT").toDouble(&ok);
    return ok && seconds >= 0 ? seconds : kDefaultReadTimeout;
}

QString Shorten(const QString& sql)
{
    QString s = sql.simplified();
    return s.size() > 200 ? s.left(200) + QStringLiteral("...") : s;
}

// Parameter values in libpq's text form (bytea in binary form), kept alive for one call.
struct PgParams {
    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit PgParams(const std::vector<SqlBind>& binds)
    {
        storage.resize(binds.size());
        values.resize(binds.size());
        lengths.resize(binds.size());
        formats.resize(binds.size());
        for (size_t i = 0; i < binds.size(); ++i) {
            const QVariant& v = binds[i].value;
            if (!v.isValid() || v.isNull()) {
                values[i] = nullptr;
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
                storage[i] = v.toBool() ? "true" : "false";
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                storage[i] = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::QByteArray:
                storage[i] = v.toByteArray();
                formats[i] = 1;
                break;
            case QMetaType::QDate:
                storage[i] = IsoDate(v.toDate()).toLatin1();
                break;
            case QMetaType::QTime:
                storage[i] = IsoTime(v.toTime()).toLatin1();
                break;
            case QMetaType::QDateTime:
                storage[i] = IsoDateTime(v.toDateTime()).toLatin1();
                break;
            default:
                storage[i] = v.toString().toUtf8();
                break;
            }
            values[i] = storage[i].constData();
            lengths[i] = int(storage[i].size());
        }
    }
};

QVariant FromText(const char* data, int length, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Boolean:
        return length > 0 && (data[0] == 't' || data[0] == 'T' || data[0] == '1');
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        QString text = QString::fromLatin1(data, length);
        QVariant v = ParseIsoValue(text, kind);
        return v.isValid() ? v : QVariant(text);
    }
    case FieldKind::Blob:
    case FieldKind::Graphic:
        if (length >= 2 && data[0] == '\\' && data[1] == 'x')
            return QByteArray::fromHex(QByteArray::fromRawData(data + 2, length - 2));
        return QByteArray(data, length);
    default:
        break;
    }
    if (IsIntegerKind(kind)) {
        bool ok = false;
        qint64 n = QByteArray::fromRawData(data, length).toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(QString::fromUtf8(data, length));
    }
    if (IsFloatKind(kind)) {
        bool ok = false;
        double d = QByteArray::fromRawData(data, length).toDouble(&ok);
        return ok ? QVariant(d) : QVariant(QString::fromUtf8(data, length));
    }
    return QString::fromUtf8(data, length);
}

class PgConnection;

class PgStatement : public SqlStatement {
public:
    PgStatement(PgConnection& connection, QByteArray name, QString sql, int paramCount,
                std::vector<SqlColumn> columns)
        : m_connection(connection), m_name(std::move(name)), m_sql(std::move(sql)), m_paramCount(paramCount),
          m_columns(std::move(columns))
    {
    }
    ~PgStatement() override;

    void Execute(const std::vector<SqlBind>& binds) override;
    const std::vector<SqlColumn>& Columns() override { return m_columns; }
    bool Fetch(std::vector<QVariant>& row) override;
    void Finish() override;

private:
    PgConnection& m_connection;
    QByteArray m_name;
    QString m_sql;
    int m_paramCount;
    std::vector<SqlColumn> m_columns;
    bool m_running = false;
};

class PgConnection : public SqlConnection {
public:
    PgConnection(PGconn* conn, QString conninfo, QString label)
        : m_conn(conn), m_conninfo(std::move(conninfo)), m_label(std::move(label)),
          m_readTimeoutMs(qint64(ReadTimeoutSeconds() * 1000))
    {
    }
    ~PgConnection() override { PQfinish(m_conn); }

    SqlDialect Dialect() const override { return SqlDialect::PostgreSQL; }
    // Also when the server ended the session (an administrator's pg_terminate_backend, a
    // restart): libpq then keeps the connection as bad for good.
    bool Broken() const override
    {
        if (m_broken || PQstatus(m_conn) == CONNECTION_BAD)
            return true;
        // A session the server ended while it was idle (a restart, an administrator) shows only
        // on reading: its last words wait on the socket. Looked at without waiting, so that the
        // next statement goes to a fresh connection instead of failing once.
        // The words and the end of the stream may take a read each.
        for (int reads = 0; reads < 4 && PQtransactionStatus(m_conn) == PQTRANS_IDLE; ++reads) {
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (p.fd < 0 || ::poll(&p, 1, 0) <= 0 || !PQconsumeInput(m_conn))
                break;
        }
        return PQstatus(m_conn) == CONNECTION_BAD;
    }
    PGconn* Conn() const { return m_conn; }

    // The next result of the statement running for `sql`, or none when it has ended. Waits
    // without blocking the thread for good: a stop request of the thread, or a server silent
    // for the read timeout, cancels the statement on the server and raises, naming it.
    PGresult* NextResult(const QString& sql)
    {
        if (m_broken)
            ThrowBroken(sql);
        QElapsedTimer silent;
        silent.start();
        while (PQisBusy(m_conn)) {
            if (DataCancelScope::CancelRequested())
                Abandon(sql, QStringLiteral("reading was cancelled"));
            if (m_readTimeoutMs > 0 && silent.elapsed() >= m_readTimeoutMs)
                Abandon(sql, QStringLiteral("the server sent nothing for %1 s (VELLUM_PG_READ_TIMEOUT); "
                                            "the statement was cancelled")
                                 .arg(double(m_readTimeoutMs) / 1000));
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (p.fd < 0)
                Fail(QStringLiteral("connection lost"), sql);
            const int ready = ::poll(&p, 1, kPollMs);
            if (ready < 0 && errno != EINTR)
                Fail(QStringLiteral("connection lost"), sql);
            if (ready > 0) {
                if (!PQconsumeInput(m_conn))
                    Fail(QStringLiteral("connection lost"), sql);
                silent.restart();
            }
        }
        return PQgetResult(m_conn);
    }

    // Every result of the statement running for `sql`; the last one is returned (the caller
    // clears it), as PQexec does.
    PGresult* LastResult(const QString& sql)
    {
        PGresult* last = nullptr;
        try {
            while (PGresult* result = NextResult(sql)) {
                if (last)
                    PQclear(last);
                last = result;
            }
        } catch (...) {
            if (last)
                PQclear(last);
            throw;
        }
        return last;
    }

    [[noreturn]] void Fail(const QString& what, const QString& sql = QString(), PGresult* result = nullptr) const
    {
        QString detail = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
        if (result)
            PQclear(result);
        QString message = QStringLiteral("%1: %2: %3").arg(m_label, what, RedactCredentials(detail));
        if (!sql.isEmpty())
            message += QStringLiteral(" (in: %1)").arg(Shorten(sql));
        throw EDatabaseError(message);
    }

    // Runs a statement to completion and returns its result (the caller clears it).
    PGresult* Run(const QString& sql, const std::vector<SqlBind>& binds)
    {
        if (m_broken)
            ThrowBroken(sql);
        PgParams params(binds);
        QByteArray utf8 = sql.toUtf8();
        if (!PQsendQueryParams(m_conn, utf8.constData(), int(binds.size()), nullptr, params.values.data(),
                               params.lengths.data(), params.formats.data(), 0))
            Fail(QStringLiteral("SQL error"), sql);
        PGresult* result = LastResult(sql);
        ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            Fail(QStringLiteral("SQL error"), sql, result);
        return result;
    }

    std::unique_ptr<SqlStatement> Prepare(const QString& sql, int paramCount) override
    {
        if (m_broken)
            ThrowBroken(sql);
        QByteArray name = "vp_" + QByteArray::number(++m_statements);
        QByteArray utf8 = sql.toUtf8();
        if (!PQsendPrepare(m_conn, name.constData(), utf8.constData(), paramCount, nullptr))
            Fail(QStringLiteral("SQL error"), sql);
        PGresult* result = LastResult(sql);
        if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
            Fail(QStringLiteral("SQL error"), sql, result);
        PQclear(result);
        if (!PQsendDescribePrepared(m_conn, name.constData()))
            Fail(QStringLiteral("SQL error"), sql);
        result = LastResult(sql);
        if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
            Fail(QStringLiteral("SQL error"), sql, result);
        if (PQnparams(result) != paramCount) {
            PQclear(result);
            throw EDatabaseError(QStringLiteral("%1: the SQL text uses placeholders the layer does not bind; "
                                                "name parameters as :Name (in: %2)")
                                     .arg(m_label, Shorten(sql)));
        }
        std::vector<SqlColumn> columns(size_t(PQnfields(result)));
        try {
            for (int i = 0; i < PQnfields(result); ++i)
                columns[size_t(i)] = Describe(result, i);
        } catch (...) {
            PQclear(result);
            throw;
        }
        PQclear(result);
        return std::make_unique<PgStatement>(*this, name, sql, paramCount, std::move(columns));
    }

    void Execute(const QString& sql, const std::vector<SqlBind>& binds) override { PQclear(Run(sql, binds)); }

    QVariant QueryValue(const QString& sql, const std::vector<SqlBind>& binds) override
    {
        PGresult* result = Run(sql, binds);
        QVariant value;
        if (PQntuples(result) > 0 && PQnfields(result) > 0 && !PQgetisnull(result, 0, 0))
            value = QString::fromUtf8(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
        PQclear(result);
        return value;
    }

    QStringList List(const QString& sql, const std::vector<SqlBind>& binds)
    {
        PGresult* result = Run(sql, binds);
        QStringList out;
        for (int r = 0; r < PQntuples(result); ++r)
            out.append(QString::fromUtf8(PQgetvalue(result, r, 0), PQgetlength(result, r, 0)));
        PQclear(result);
        return out;
    }

    QString FindTable(const QString& name) override
    {
        return QueryValue(QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') "
                                         "AND lower(c.relname) = lower($1) AND pg_table_is_visible(c.oid) "
                                         "ORDER BY c.relname = $1 DESC LIMIT 1"),
                          {{name}})
            .toString();
    }
    QStringList TableColumns(const QString& table) override
    {
        return List(QStringLiteral("SELECT a.attname FROM pg_attribute a WHERE a.attrelid = $1::regclass "
                                   "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                    {{QuoteIdentifier(table)}});
    }
    QStringList PrimaryKey(const QString& table) override
    {
        return List(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                                   "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = $1::regclass AND i.indisprimary "
                                   "ORDER BY array_position(i.indkey::int2[], a.attnum)"),
                    {{QuoteIdentifier(table)}});
    }
    QStringList IndexColumns(const QString& table, const QString& index) override
    {
        return List(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid "
                                   "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                                   "WHERE i.indrelid = $1::regclass AND lower(ic.relname) = lower($2) "
                                   "ORDER BY array_position(i.indkey::int2[], a.attnum)"),
                    {{QuoteIdentifier(table)}, {index}});
    }

    SqlConnection& CountingConnection() override
    {
        // The server may end this session alone; the next count then connects afresh.
        if (m_counting && m_counting->Broken())
            m_counting.reset();
        if (!m_counting)
            m_counting = OpenPostgresConnection(m_conninfo, m_label);
        return *m_counting;
    }

    const QString& Label() const { return m_label; }

private:
    // Stops the statement on the server and drains what it still sends. A server that does
    // not end it soon (a stalled backend) leaves a connection nobody can use again: it is
    // marked broken, and the dataset opens a fresh one next time.
    [[noreturn]] void Abandon(const QString& sql, const QString& why)
    {
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            char buffer[256];
            PQcancel(cancel, buffer, sizeof buffer);
            PQfreeCancel(cancel);
        }
        QElapsedTimer waited;
        waited.start();
        bool drained = false;
        while (!drained && waited.elapsed() < kDrainMs) {
            if (!PQisBusy(m_conn)) {
                PGresult* rest = PQgetResult(m_conn);
                drained = rest == nullptr;
                PQclear(rest);
                continue;
            }
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (p.fd < 0 || (::poll(&p, 1, kPollMs) < 0 && errno != EINTR) || !PQconsumeInput(m_conn))
                break;
        }
        m_broken = !drained;
        throw EDatabaseError(QStringLiteral("%1: %2 (in: %3)").arg(m_label, why, Shorten(sql)));
    }

    [[noreturn]] void ThrowBroken(const QString& sql) const
    {
        throw EDatabaseError(QStringLiteral("%1: the connection was given up after the server stopped answering "
                                            "(in: %2)")
                                 .arg(m_label, Shorten(sql)));
    }

    struct ColumnInfo {
        QString type;
        int typmod = -1;
        QString comment;
    };

    SqlColumn Describe(PGresult* result, int i)
    {
        SqlColumn column;
        column.name = QString::fromUtf8(PQfname(result, i));
        Oid table = PQftable(result, i);
        int attnum = PQftablecol(result, i);
        QString type;
        int typmod = PQfmod(result, i);
        if (table != InvalidOid && attnum > 0) {
            const ColumnInfo* info = TableColumn(table, attnum);
            if (info) {
                type = info->type;
                typmod = info->typmod;
                // Tables made by the demo loader keep their columns' mixed-case names as
                // comments, since unquoted names fold to lower case here.
                if (!info->comment.isEmpty() && info->comment.toLower() == column.name)
                    column.name = info->comment;
            }
        }
        if (type.isEmpty())
            type = TypeName(PQftype(result, i));
        DeclaredKind kind = KindFromDeclaredType(type);
        column.kind = kind.kind;
        if (kind.kind == FieldKind::String && typmod > 4)
            column.size = typmod - 4;
        return column;
    }

    const ColumnInfo* TableColumn(Oid table, int attnum)
    {
        auto it = m_tables.find(table);
        if (it == m_tables.end()) {
            std::map<int, ColumnInfo> columns;
            PGresult* result = Run(QStringLiteral("SELECT a.attnum, t.typname, a.atttypmod, "
                                                  "coalesce(col_description(a.attrelid, a.attnum), '') "
                                                  "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                                                  "WHERE a.attrelid = $1::oid AND a.attnum > 0"),
                                   {{QString::number(table)}});
            for (int r = 0; r < PQntuples(result); ++r)
                columns[atoi(PQgetvalue(result, r, 0))] =
                    ColumnInfo{QString::fromUtf8(PQgetvalue(result, r, 1)), atoi(PQgetvalue(result, r, 2)),
                               QString::fromUtf8(PQgetvalue(result, r, 3))};
            PQclear(result);
            it = m_tables.emplace(table, std::move(columns)).first;
        }
        auto col = it->second.find(attnum);
        return col == it->second.end() ? nullptr : &col->second;
    }

    QString TypeName(Oid type)
    {
        auto it = m_types.find(type);
        if (it != m_types.end())
            return it->second;
        QString name = QueryValue(QStringLiteral("SELECT typname FROM pg_type WHERE oid = $1::oid"),
                                  {{QString::number(type)}})
                           .toString();
        m_types[type] = name;
        return name;
    }

    PGconn* m_conn;
    QString m_conninfo;
    QString m_label;
    qint64 m_readTimeoutMs;
    bool m_broken = false;
    int m_statements = 0;
    std::map<Oid, std::map<int, ColumnInfo>> m_tables;
    std::map<Oid, QString> m_types;
    std::unique_ptr<SqlConnection> m_counting;
};

PgStatement::~PgStatement()
{
    try {
        Finish();
    } catch (...) {
    }
    if (PQstatus(m_connection.Conn()) == CONNECTION_OK && !m_connection.Broken()) {
        const QString sql = QStringLiteral("DEALLOCATE ") + QString::fromLatin1(m_name);
        try {
            PQclear(m_connection.Run(sql, {}));
        } catch (const EDatabaseError&) {
        }
    }
}

void PgStatement::Execute(const std::vector<SqlBind>& binds)
{
    Finish();
    std::vector<SqlBind> padded = binds;
    padded.resize(size_t(m_paramCount));
    PgParams params(padded);
    if (!PQsendQueryPrepared(m_connection.Conn(), m_name.constData(), m_paramCount, params.values.data(),
                             params.lengths.data(), params.formats.data(), 0))
        m_connection.Fail(QStringLiteral("SQL error"), m_sql);
    // One row at a time, so memory stays flat however many rows the query returns.
    PQsetSingleRowMode(m_connection.Conn());
    m_running = true;
}

bool PgStatement::Fetch(std::vector<QVariant>& row)
{
    if (!m_running)
        return false;
    PGresult* result = nullptr;
    try {
        result = m_connection.NextResult(m_sql);
    } catch (...) {
        m_running = false;
        throw;
    }
    if (!result) {
        m_running = false;
        return false;
    }
    ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_SINGLE_TUPLE) {
        row.resize(m_columns.size());
        for (int i = 0; i < int(m_columns.size()); ++i)
            row[size_t(i)] = PQgetisnull(result, 0, i)
                                 ? QVariant()
                                 : FromText(PQgetvalue(result, 0, i), PQgetlength(result, 0, i), m_columns[size_t(i)].kind);
        PQclear(result);
        return true;
    }
    m_running = false;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        PQclear(result);
        PQclear(m_connection.LastResult(m_sql));
        return false;
    }
    QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    PQclear(m_connection.LastResult(m_sql));
    throw EDatabaseError(QStringLiteral("%1: SQL error: %2 (in: %3)")
                             .arg(m_connection.Label(), RedactCredentials(message), Shorten(m_sql)));
}

void PgStatement::Finish()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_connection.Broken())
        return;
    // Small remainders are cheaper to read than to cancel; a long one is cancelled.
    int drained = 0;
    PGconn* conn = m_connection.Conn();
    while (drained < 256) {
        PGresult* result = m_connection.NextResult(m_sql);
        if (!result)
            return;
        PQclear(result);
        ++drained;
    }
    if (PGcancel* cancel = PQgetCancel(conn)) {
        char buffer[256];
        PQcancel(cancel, buffer, sizeof buffer);
        PQfreeCancel(cancel);
    }
    PQclear(m_connection.LastResult(m_sql));
}

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgresConnection(const QString& conninfo, const QString& label)
{
    // The target's own settings come after the defaults, so they win; the encoding is ours.
    QByteArray info = conninfo.toUtf8();
    // Keepalives let the operating system notice a server host that vanished mid-read.
    const char* keywords[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "dbname", "client_encoding", nullptr};
    const char* values[] = {"10", "1", "30", "10", "3", info.constData(), "UTF8", nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn)
        throw EDatabaseError(QStringLiteral("%1: cannot connect to PostgreSQL: out of memory").arg(label));
    if (PQstatus(conn) != CONNECTION_OK) {
        QString error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw EDatabaseError(QStringLiteral("%1: cannot connect to PostgreSQL (%2): %3")
                                 .arg(label, RedactCredentials(conninfo), RedactCredentials(error)));
    }
    // Server notices ("table does not exist, skipping") are not errors; the layer prints nothing.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    // Dates compare and print the same whatever the server's settings.
    PGresult* result = PQexec(conn, "SET DateStyle = 'ISO, MDY'; SET TimeZone = 'UTC'");
    PQclear(result);
    return std::make_unique<PgConnection>(conn, conninfo, label);
}

}  // namespace vp
