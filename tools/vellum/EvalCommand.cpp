#include "Command.h"

#include "VmExpr.h"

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
// and prints its kind and value. An error value is printed with its message and exits with 1.
int RunEval(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("usage: vellum eval EXPR"));
    TVmEvaluator evaluator;
    evaluator.Compile(args[0]);
    TVmEvResult result = evaluator.Compute();
    QTextStream out(stdout);
    out << KindName(result.ValueKind) << ": "
        << (result.ValueKind == evkError ? result.Text() : ResultToText(result)) << "\n";
    return result.ValueKind == evkError ? 1 : 0;
}

VellumCommand eval("eval", "eval EXPR              evaluate an expression and print its kind and value", RunEval);

}  // namespace
