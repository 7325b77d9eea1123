/*
 * Gives command-line values to a design before its run and checks afterwards that each one reached
 * something. ApplyRunParameters must run before the datasets open: it sets every matching query
 * parameter and rewrites the matching Functions entry as an expression of the entry's kind.
 * CheckRunParametersUsed must run after they open, because only then do masters' fields show which
 * query parameters a master feeds. A Functions entry counts as a use in both passes.
 */
#include "tools/vellum/RunParameters.h"

#include "library/Vellum/Vellum.h"
#include "library/VmExpr/VmExpr.h"
#include "platform/data/Query.h"

#include <QRegularExpression>

namespace {

// The entries a run keeps up to date itself: a value given for one would be overwritten.
bool SetByTheRun(const QString& name)
{
    // Names are compared without regard to case, so "pagenumber" is also refused.
    for (const char* own : {"PAGENUMBER", "COLUMNNUMBER", "REPORTTITLE"})
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<vp::Query*> Queries(vp::Component* root)
{
    QList<vp::Query*> queries = root->findChildren<vp::Query*>();
    // The root itself is included when it is a query, since findChildren searches only below it.
    if (auto* self = qobject_cast<vp::Query*>(root))
        queries.prepend(self);
    return queries;
}

bool FedByMaster(const vp::Query* query, const QString& name)
{
    const vp::DataSource* source = query->GetDataSource();
    const vp::DataSet* master = source ? source->GetDataSet() : nullptr;
    // The parameter counts as fed when the query's data source has a dataset with a field of the
    // same name; a query without a source is never fed.
    return master && master->FindField(name);
}

// The Functions entry a parameter replaces; -1 when there is none.
int FunctionsEntry(TCustomVellum* report, const QString& name)
{
    // The names a run sets never match an entry, which leaves ApplyRunParameters to give its own
    // message for them.
    if (!report || SetByTheRun(name))
        return -1;
    return report->Functions()->IndexOf(name);
}

const QRegularExpression& NumberPattern()
{
    // The pattern accepts "12", "-3.5" and "+7", and rejects ".5", "1." and "1e3".
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    return pattern;
}

// The new expression of an entry: of the kind its stored expression has (a number stays a
// number, TRUE or FALSE a truth value), else a string.
QString EntryExpression(const QString& name, const QString& stored, const QString& value)
{
    const QString old = stored.trimmed();
    const QString given = value.trimmed();
    if (NumberPattern().match(old).hasMatch()) {
        if (!NumberPattern().match(given).hasMatch())
            throw ParameterError(QStringLiteral("--param %1: '%2' is not a number, as the report's entry %1 needs")
                                     .arg(name, value));
        // With the stored entry "10", the value " +25 " gives "25", while "abc" throws.
        return given.startsWith(QLatin1Char('+')) ? given.mid(1) : given;
    }
    for (const char* truth : {"TRUE", "FALSE"}) {
        if (old.compare(QLatin1String(truth), Qt::CaseInsensitive) != 0)
            continue;
        // When the stored entry is "true" in any case, "1" gives TRUE and "No" throws.
        if (given.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || given == QLatin1String("1"))
            return QStringLiteral("TRUE");
        if (given.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || given == QLatin1String("0"))
            return QStringLiteral("FALSE");
        throw ParameterError(QStringLiteral("--param %1: '%2' is not true or false, as the report's entry %1 needs")
                                 .arg(name, value));
    }
    // Any other stored expression, including one that computes a value, is replaced by the given
    // value as a string.
    return StringExpression(value);
}

}  // namespace

QString StringExpression(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('\''));
    QStringList quoted;
    for (const QString& piece : pieces)
        quoted << QLatin1Char('\'') + piece + QLatin1Char('\'');
    // "it's" splits into "it" and "s" and gives 'it' + COPY('''', 1, 1) + 's'. Empty text gives
    // ''.
    return quoted.join(QStringLiteral(" + COPY('''', 1, 1) + "));
}

void ApplyRunParameters(const std::vector<RunParameter>& parameters, vp::Component* root, TCustomVellum* report)
{
    const QList<vp::Query*> queries = Queries(root);
    for (const RunParameter& p : parameters) {
        bool used = false;
        for (vp::Query* query : queries) {
            // Set on a parameter a master feeds too: the master's value wins when the query
            // opens, and whether it feeds one is known only once the master is open.
            if (vp::Param* param = query->FindParam(p.name)) {
                param->SetValue(p.value);
                used = true;
            }
        }
        if (const int entry = FunctionsEntry(report, p.name); entry >= 0) {
            TVmEvEnvironment* functions = report->Functions();
            QStringList expressions = functions->Data();
            // The data list is padded with empty expressions when it is shorter than the index of
            // the entry.
            while (expressions.size() <= entry)
                expressions << QString();
            expressions[entry] = EntryExpression(p.name, expressions[entry], p.value);
            functions->SetData(expressions);
            used = true;
        }
        if (used)
            continue;
        // The message about names the run sets is used only when there is a report; without one,
        // such a name gets the general message.
        if (report && SetByTheRun(p.name))
            throw ParameterError(QStringLiteral("--param %1: the report sets %1 itself").arg(p.name));
        throw ParameterError(QStringLiteral("--param %1: no query of the design has a parameter :%1 and the report "
                                            "has no Functions entry %1")
                                 .arg(p.name));
    }
}

void CheckRunParametersUsed(const std::vector<RunParameter>& parameters, vp::Component* root, TCustomVellum* report)
{
    const QList<vp::Query*> queries = Queries(root);
    for (const RunParameter& p : parameters) {
        // A Functions entry alone is enough, even when every query parameter of that name is fed.
        if (FunctionsEntry(report, p.name) >= 0)
            continue;
        bool used = false;
        for (const vp::Query* query : queries)
            if (query->FindParam(p.name) && !FedByMaster(query, p.name))
                used = true;
        if (!used)
            throw ParameterError(QStringLiteral("--param %1: every query parameter :%1 takes its value from a master "
                                                "dataset")
                                     .arg(p.name));
    }
}
