#include "tools/vellum/Command.h"

#include "platform/data/Query.h"
#include "library/VmExpr/VmExpr.h"

#include <QTextStream>

namespace {

QString KindName(TVmEvKind kind)
{
    switch (kind) {
    case evkInteger:
        return QStringLiteral("integer");
    case evkFloat:
        return QStringLiteral("float");
    case evkString:
        return QStringLiteral("string");
    case evkBoolean:
        return QStringLiteral("boolean");
    case evkError:
        break;
    }
    return QStringLiteral("error");
}

// Compiles and evaluates one expression with the built-in functions and the shared environment,
// and prints its kind and value. With --db and --sql, names resolve against the fields of the
// query's first record. An error value is printed with its message and exits with 1.
int RunEval(const QStringList& args)
{
    const QString usage = QStringLiteral("usage: vellum eval EXPR [--db ALIAS --sql QUERY]");
    QString expression, alias, sql;
    bool haveExpression = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool option = args[i] == QStringLiteral("--db") || args[i] == QStringLiteral("--sql");
        if (option && i + 1 >= args.size())
            return UsageError(usage);
        if (args[i] == QStringLiteral("--db"))
            alias = args[++i];
        else if (args[i] == QStringLiteral("--sql"))
            sql = args[++i];
        else if (!haveExpression)
            expression = args[i], haveExpression = true;
        else
            return UsageError(usage);
    }
    if (!haveExpression || alias.isEmpty() != sql.isEmpty())
        return UsageError(usage);

    vp::Query query;
    TVmDataSetList datasets;
    TVmEvaluator evaluator;
    if (!alias.isEmpty()) {
        query.SetName(QStringLiteral("Query"));
        query.SetDatabaseName(alias);
        query.SetSQL(sql);
        query.Open();
        datasets.append(&query);
        evaluator.DatasetList = &datasets;
    }
    evaluator.Compile(expression);
    TVmEvResult result = evaluator.Compute();
    evaluator.Discard();
    QTextStream out(stdout);
    out << KindName(result.ValueKind) << ": "
        << (result.ValueKind == evkError ? result.Text() : ResultToText(result)) << "\n";
    return result.ValueKind == evkError ? 1 : 0;
}

VellumCommand eval("eval", "eval EXPR [--db ALIAS --sql QUERY]  evaluate an expression (fields from the query's first record)",
                   RunEval);

}  // namespace
