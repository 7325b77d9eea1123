#pragma once

#include "platform/data/DataSet.h"

#include <deque>
#include <memory>
#include <vector>

namespace vp {

class SqlConnection;
class SqlStatement;
struct SqlBind;
enum class SqlDialect;

// A dataset read from a database alias through a prepared statement. Rows stream: only the
// current record and the two before it are held, so memory does not grow with the result;
// a Prior further back than that re-runs the statement. The statement is prepared once and
// re-run with fresh bindings whenever the dataset reopens with the same SQL text.
//
// The connection is opened on first use and kept until the alias changes or the dataset is
// destroyed. A dataset may be opened on one thread and walked on another, one thread at a
// time.
class SqlDataSet : public DataSet {
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)

public:
    explicit SqlDataSet(Component* owner = nullptr);
    ~SqlDataSet() override;

    const QString& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name);

    int RecordCount() override;
    const QVariant& ColumnValue(int index) const override;

    // How many times a statement was prepared (diagnostics and tests).
    int PrepareCount() const { return m_prepareCount; }

protected:
    // What the adapter runs: SQL for the connection's dialect with $n / ?n placeholders.
    struct Statement {
        QString sql;
        int paramCount = 0;
    };
    virtual Statement BuildStatement(SqlConnection& connection) = 0;
    virtual std::vector<SqlBind> BindValues() = 0;
    // Forget the prepared statement (the text changed).
    void Unprepare();
    SqlConnection& Connection();

    std::vector<Column> DoOpen() override;
    void DoClose() override;
    bool DoFirst() override;
    bool DoNext() override;
    bool DoPrior() override;

private:
    bool FetchOne();
    void Rerun();

    QString m_databaseName;
    std::unique_ptr<SqlConnection> m_connection;
    std::unique_ptr<SqlStatement> m_statement;
    QString m_preparedSql;
    std::vector<SqlBind> m_binds;
    int m_prepareCount = 0;
    int m_recordCount = -1;

    // The streaming window: rows m_windowStart .. m_windowStart + size - 1 of the result.
    std::deque<std::vector<QVariant>> m_window;
    int m_windowStart = 0;
    int m_position = -1;
    bool m_exhausted = false;
};

}  // namespace vp
