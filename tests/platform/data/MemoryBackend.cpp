#include "tests/platform/data/Backends.h"

#include "platform/data/DeclaredType.h"
#include "platform/data/MemoryDataSet.h"

#include <map>

namespace {

class MemoryBackend : public Backend {
public:
    void CreateTable(const QString& table, const std::vector<ColumnDecl>& columns,
                     const std::vector<std::vector<QVariant>>& rows) override
    {
        m_tables[table] = Table{columns, rows};
    }
    std::unique_ptr<vp::DataSet> Select(const QString& table, bool empty) override
    {
        const Table& t = m_tables.at(table);
        auto ds = std::make_unique<vp::MemoryDataSet>();
        ds->SetName(table);
        for (const ColumnDecl& c : t.columns) {
            vp::DeclaredKind k = vp::KindFromDeclaredType(c.declared);
            ds->AddColumn(c.name, k.kind, k.size);
        }
        if (!empty)
            for (const auto& row : t.rows)
                ds->AppendRow(row);
        return ds;
    }

private:
    struct Table {
        std::vector<ColumnDecl> columns;
        std::vector<std::vector<QVariant>> rows;
    };
    std::map<QString, Table> m_tables;
};

}  // namespace

std::unique_ptr<Backend> MakeMemoryBackend()
{
    return std::make_unique<MemoryBackend>();
}
