#include "platform/data/DeclaredType.h"

#include <QStringList>

namespace vp {

DeclaredKind KindFromDeclaredType(const QString& declared)
{
    QString type = declared.trimmed().toUpper();
    int size = 0;
    int paren = type.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        int close = type.indexOf(QLatin1Char(')'), paren);
        QString inside = type.mid(paren + 1, close < 0 ? -1 : close - paren - 1);
        size = inside.section(QLatin1Char(','), 0, 0).trimmed().toInt();
        type = type.left(paren).trimmed();
    }
    // "DOUBLE PRECISION", "CHARACTER VARYING", "TIMESTAMP WITHOUT TIME ZONE": the first word
    // decides, except for the few two-word names.
    const QString first = type.section(QLatin1Char(' '), 0, 0);
    struct Entry {
        const char* name;
        FieldKind kind;
    };
    static const Entry entries[] = {
        {"INTEGER", FieldKind::Integer},   {"INT", FieldKind::Integer},
        {"INT4", FieldKind::Integer},      {"MEDIUMINT", FieldKind::Integer},
        {"SMALLINT", FieldKind::SmallInt}, {"INT2", FieldKind::SmallInt},
        {"TINYINT", FieldKind::SmallInt},  {"WORD", FieldKind::Word},
        {"AUTOINC", FieldKind::AutoInc},   {"SERIAL", FieldKind::AutoInc},
        {"BIGINT", FieldKind::LargeInt},   {"LARGEINT", FieldKind::LargeInt},
        {"INT8", FieldKind::LargeInt},     {"FLOAT", FieldKind::Float},
        {"FLOAT4", FieldKind::Float},      {"FLOAT8", FieldKind::Float},
        {"DOUBLE", FieldKind::Float},      {"REAL", FieldKind::Float},
        {"CURRENCY", FieldKind::Currency}, {"MONEY", FieldKind::Currency},
        {"BCD", FieldKind::BCD},           {"NUMERIC", FieldKind::BCD},
        {"DECIMAL", FieldKind::BCD},       {"BOOLEAN", FieldKind::Boolean},
        {"BOOL", FieldKind::Boolean},      {"LOGICAL", FieldKind::Boolean},
        {"DATE", FieldKind::Date},         {"TIME", FieldKind::Time},
        {"DATETIME", FieldKind::DateTime}, {"TIMESTAMP", FieldKind::DateTime},
        {"TIMESTAMPTZ", FieldKind::DateTime}, {"TIMETZ", FieldKind::Time},
        {"VARCHAR", FieldKind::String},    {"CHAR", FieldKind::String},
        {"CHARACTER", FieldKind::String},  {"NVARCHAR", FieldKind::String},
        {"NCHAR", FieldKind::String},      {"BPCHAR", FieldKind::String},
        {"STRING", FieldKind::String},     {"ALPHA", FieldKind::String},
        {"MEMO", FieldKind::Memo},         {"TEXT", FieldKind::Memo},
        {"CLOB", FieldKind::Memo},         {"BLOB", FieldKind::Blob},
        {"BYTEA", FieldKind::Blob},        {"BINARY", FieldKind::Blob},
        {"GRAPHIC", FieldKind::Graphic},
    };
    for (const Entry& e : entries) {
        if (first == QLatin1String(e.name)) {
            DeclaredKind result{e.kind, 0};
            if (e.kind == FieldKind::String)
                result.size = size;
            return result;
        }
    }
    return DeclaredKind{FieldKind::String, size};
}

}  // namespace vp
