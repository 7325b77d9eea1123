#pragma once

#include "platform/data/DataSet.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

// One storage the shared dataset suite runs against. Tables are created from declared SQL
// column types, so every backend sees the same schema and the same rows.
class Backend {
public:
    virtual ~Backend() = default;
    struct ColumnDecl {
        QString name;
        QString declared;
    };
    virtual void CreateTable(const QString& table, const std::vector<ColumnDecl>& columns,
                             const std::vector<std::vector<QVariant>>& rows) = 0;
    // Every row of `table` in the order of its first column; none when `empty`.
    virtual std::unique_ptr<vp::DataSet> Select(const QString& table, bool empty = false) = 0;
    // The alias datasets of this backend use; empty for the memory backend, which has no
    // queries, parameters or tables.
    virtual QString Alias() const { return QString(); }
};

// A SQL backend on a database target ("sqlite:PATH" or a PostgreSQL connection string).
std::unique_ptr<Backend> MakeSqlBackend(const QString& alias, const QString& target);

// A throwaway PostgreSQL server for this test process, started on first use and stopped at
// exit. Empty when the server binaries are absent (`why` says so).
QString PostgresConninfo(std::string* why = nullptr);
// Stops that server at once (pg_ctl's immediate mode), and starts it again on the same data
// and connection string; false when that failed (`why` says why).
bool StopPostgresAtOnce(std::string* why = nullptr);
bool StartPostgresAgain(std::string* why = nullptr);

// Backends by name: "memory", and whatever the other files add.
std::unique_ptr<Backend> MakeBackend(const std::string& name);
std::vector<std::string> BackendNames();
