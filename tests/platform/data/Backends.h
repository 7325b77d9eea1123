#pragma once

#include "DataSet.h"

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
    struct ColumnSpec {
        QString name;
        QString declared;
    };
    virtual void CreateTable(const QString& table, const std::vector<ColumnSpec>& columns,
                             const std::vector<std::vector<QVariant>>& rows) = 0;
    // Every row of `table` in the order of its first column; none when `empty`.
    virtual std::unique_ptr<vp::DataSet> Select(const QString& table, bool empty = false) = 0;
    // Whether queries with parameters and master links exist for this backend.
    virtual bool HasQueries() const { return false; }
};

// Backends by name: "memory", and whatever the other files add.
std::unique_ptr<Backend> MakeBackend(const std::string& name);
std::vector<std::string> BackendNames();
