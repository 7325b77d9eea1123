#pragma once

// Reading the SQL text of a query: its named parameters and its date literals. Internal.

#include "platform/data/SqlDriver_p.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vp {

struct SqlText {
    // Parameter names in order of first appearance (one entry per name, compared without
    // regard to case).
    QStringList params;
    // The text for the dialect: ":Name" becomes ?n or $n (n from 1, the same number for every
    // use of a name), and date literals in the short date format that a comparison sets against
    // a column become ISO dates (see ParseSql).
    QString sql;
};

// Parses `text` for `dialect`. Quoted strings, quoted identifiers, comments and "::" casts are
// left alone. A single-quoted literal that reads completely as a date in the current short
// date format (e.g. '01/01/1990' for M/d/yyyy), and that stands on one side of a comparison
// (=, <>, !=, <, >, <=, >=, BETWEEN ... AND) whose other side is a column name, is rewritten
// to 'yyyy-mm-dd': the form both databases store and compare dates in.
SqlText ParseSql(const QString& text, SqlDialect dialect);

}  // namespace vp
