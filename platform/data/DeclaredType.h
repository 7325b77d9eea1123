#pragma once

#include "platform/data/DataSet.h"

#include <QString>

namespace vp {

// The field kind and size a declared column type stands for, as both database adapters read
// it: INTEGER/INT, SMALLINT, WORD, AUTOINC, BIGINT/LARGEINT, FLOAT/DOUBLE/REAL, CURRENCY/MONEY,
// BCD/NUMERIC/DECIMAL, BOOLEAN/BOOL, DATE, TIME, DATETIME/TIMESTAMP, VARCHAR(n)/CHAR(n),
// MEMO/TEXT, BLOB/BYTEA, GRAPHIC. Anything else is a string. Case does not matter.
struct DeclaredKind {
    FieldKind kind = FieldKind::String;
    int size = 0;
};
DeclaredKind KindFromDeclaredType(const QString& declared);

}  // namespace vp
