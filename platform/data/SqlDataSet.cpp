#include "platform/data/SqlDataSet.h"

#include "platform/data/DatabaseAliases.h"
#include "platform/core/Errors.h"
#include "platform/data/SqlDriver_p.h"

namespace vp {

namespace {
// Rows kept behind the current one: enough for the data loop's one step back around group
// footers; further steps back re-run the statement.
constexpr size_t kWindow = 3;

// Driver messages name the alias; the dataset's name goes in front so the message says which
// dataset of a form failed.
template <typename F>
auto Named(const DataSet& ds, F&& f)
{
    try {
        return f();
    } catch (const EDatabaseError& e) {
        if (e.Message().startsWith(ds.DisplayName() + QLatin1Char(':')))
            throw;
        throw EDatabaseError(ds.DisplayName() + QStringLiteral(": ") + e.Message());
    }
}
}  // namespace

SqlDataSet::SqlDataSet(Component* owner) : DataSet(owner) {}

SqlDataSet::~SqlDataSet()
{
    m_statement.reset();
    m_connection.reset();
}

void SqlDataSet::SetDatabaseName(const QString& name)
{
    if (name == m_databaseName)
        return;
    Close();
    m_statement.reset();
    m_connection.reset();
    m_preparedSql.clear();
    m_databaseName = name;
}

std::unique_ptr<SqlConnection> OpenAliasConnection(const QString& alias, const QString& owner, bool writable)
{
    if (alias.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no database alias (DatabaseName) is set").arg(owner));
    std::optional<DatabaseTarget> target = ResolveDatabaseAlias(alias);
    if (!target)
        throw EDatabaseError(QStringLiteral("%1: unknown database alias '%2'").arg(owner, alias));
    if (target->driver == DatabaseTarget::Driver::PostgreSQL)
        return OpenPostgresConnection(target->location, alias);
    return OpenSqliteConnection(target->location, alias, writable);
}

SqlConnection& SqlDataSet::Connection()
{
    if (m_connection && m_connection->Broken()) {
        m_statement.reset();
        m_preparedSql.clear();
        m_connection.reset();
    }
    if (!m_connection)
        m_connection = OpenAliasConnection(m_databaseName, DisplayName(), false);
    return *m_connection;
}

void SqlDataSet::Unprepare()
{
    if (Active())
        return;  // the text is compared again at the next open
    m_statement.reset();
    m_preparedSql.clear();
}

std::vector<DataSet::Column> SqlDataSet::DoOpen()
{
    return Named(*this, [&] {
        SqlConnection& connection = Connection();
        if (m_statement)
            m_statement->Finish();
        Statement statement = BuildStatement(connection);
        if (!m_statement || statement.sql != m_preparedSql) {
            m_statement.reset();
            m_preparedSql.clear();
            m_statement = connection.Prepare(statement.sql, statement.paramCount);
            m_preparedSql = statement.sql;
            ++m_prepareCount;
        }
        m_binds = BindValues();
        m_statement->Execute(m_binds);
        m_window.clear();
        m_windowStart = 0;
        m_position = -1;
        m_exhausted = false;
        m_recordCount = -1;
        std::vector<Column> columns;
        for (const SqlColumn& c : m_statement->Columns())
            columns.push_back(Column{c.name, c.kind, c.size});
        return columns;
    });
}

void SqlDataSet::DoClose()
{
    if (m_statement)
        m_statement->Finish();
    m_window.clear();
    m_windowStart = 0;
    m_position = -1;
    m_exhausted = false;
}

bool SqlDataSet::FetchOne()
{
    // Reuse the row that falls out of the window: no allocation per record once walking.
    std::vector<QVariant> row;
    if (m_window.size() >= kWindow)
        row = std::move(m_window.front());
    bool fetched = false;
    try {
        fetched = m_statement->Fetch(row);
    } catch (...) {
        if (m_window.size() >= kWindow)
            m_window.front() = std::move(row);
        throw;
    }
    if (!fetched) {
        if (m_window.size() >= kWindow)
            m_window.front() = std::move(row);
        m_exhausted = true;
        return false;
    }
    if (m_window.size() >= kWindow) {
        m_window.pop_front();
        ++m_windowStart;
    }
    m_window.push_back(std::move(row));
    return true;
}

void SqlDataSet::Rerun()
{
    // A connection the server ended (stopped, restarted, or the session ended by its
    // administrator) is opened afresh and the statement prepared there again, so that a dataset
    // left open reads again once the server is back.
    if (m_connection && m_connection->Broken()) {
        SqlConnection& connection = Connection();
        const Statement statement = BuildStatement(connection);
        m_statement = connection.Prepare(statement.sql, statement.paramCount);
        m_preparedSql = statement.sql;
        ++m_prepareCount;
    }
    m_statement->Execute(m_binds);
    m_window.clear();
    m_windowStart = 0;
    m_position = -1;
    m_exhausted = false;
}

bool SqlDataSet::DoFirst()
{
    return Named(*this, [&] {
        if (m_connection && m_connection->Broken()) {
            // What was read before may be gone or changed by the time the server is back.
            Rerun();
        } else if (m_windowStart == 0 && !m_window.empty()) {
            m_position = 0;
            return true;
        } else if (m_window.empty() && m_exhausted) {
            return false;  // an empty result
        } else if (!m_window.empty()) {
            Rerun();
        }
        if (!FetchOne())
            return false;
        m_position = 0;
        return true;
    });
}

bool SqlDataSet::DoNext()
{
    return Named(*this, [&] {
        if (m_position < 0)
            return false;
        const int end = m_windowStart + int(m_window.size());
        if (m_position + 1 < end) {
            ++m_position;
            return true;
        }
        if (m_exhausted || !FetchOne())
            return false;
        ++m_position;
        return true;
    });
}

bool SqlDataSet::DoPrior()
{
    return Named(*this, [&] {
        if (m_position <= 0)
            return false;
        const int target = m_position - 1;
        if (target >= m_windowStart) {
            m_position = target;
            return true;
        }
        const int current = m_position;
        Rerun();
        for (int i = 0; i <= target; ++i) {
            if (!FetchOne()) {
                // The data changed under us; stay at the end of what there is now.
                m_position = m_windowStart + int(m_window.size()) - 1;
                return m_position >= 0 && m_position < current;
            }
        }
        m_position = target;
        return true;
    });
}

const QVariant& SqlDataSet::ColumnValue(int index) const
{
    if (!Active() || m_position < 0)
        return NullValue();
    const std::vector<QVariant>& row = m_window[size_t(m_position - m_windowStart)];
    if (index < 0 || index >= int(row.size()))
        return NullValue();
    return row[size_t(index)];
}

int SqlDataSet::RecordCount()
{
    return Named(*this, [&] {
        CheckActive("count the records of");
        if (m_recordCount >= 0)
            return m_recordCount;
        if (m_exhausted) {
            m_recordCount = m_windowStart + int(m_window.size());
            return m_recordCount;
        }
        SqlConnection& counting = Connection().CountingConnection();
        QVariant count =
            counting.QueryValue(QStringLiteral("SELECT COUNT(*) FROM (%1\n) AS vp_count").arg(m_preparedSql), m_binds);
        m_recordCount = int(count.toLongLong());
        return m_recordCount;
    });
}

}  // namespace vp
