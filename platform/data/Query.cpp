/*
 * Turns a query's SQL text and named parameters into a prepared statement and its bound values,
 * and keeps a detail query linked to a master dataset through a DataSource. SetSQL parses the text
 * once to rebuild the Param list. BuildStatement parses it again in the connection's dialect when
 * the query opens. BindValues then takes each parameter's value, prefers a same-named field of the
 * master, and converts it to the parameter's declared kind. MasterChanged closes and reopens an
 * active detail when its master reports a change, guarded against reentry.
 */
#include "platform/data/Query.h"

#include "platform/core/Errors.h"
#include "platform/core/Locale.h"
#include "platform/data/SqlDriver_p.h"
#include "platform/data/SqlText_p.h"

#include <cmath>

namespace vp {

// ---------------------------------------------------------------------------------------------
// DataSource

DataSource::DataSource(Component* owner) : Component(owner) {}

void DataSource::SetDataSet(DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet.Set(dataSet);
}

// The watched reference is cleared when its dataset is removed, so GetDataSet does not return a
// dataset that is being deleted.
void DataSource::Notification(Component* component, Operation operation)
{
    if (operation == Operation::Remove)
        m_dataSet.Removed(component);
    Component::Notification(component, operation);
}

// ---------------------------------------------------------------------------------------------
// Query

namespace {

// These names appear only in Convert's error text; every integer kind reads as "integer" and every
// float kind as "float".
QString KindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String: return QStringLiteral("string");
    case FieldKind::Boolean: return QStringLiteral("boolean");
    case FieldKind::Date: return QStringLiteral("date");
    case FieldKind::Time: return QStringLiteral("time");
    case FieldKind::DateTime: return QStringLiteral("date-time");
    default:
        if (IsIntegerKind(kind))
            return QStringLiteral("integer");
        if (IsFloatKind(kind))
            return QStringLiteral("float");
        return QStringLiteral("value");
    }
}

// The value in the form its declared type binds as; raises naming the parameter when it does
// not convert.
QVariant Convert(const QVariant& v, FieldKind kind, const QString& name, const QString& owner)
{
    // Null or invalid input binds as null for every kind, so it never fails.
    if (!v.isValid() || v.isNull())
        return QVariant();
    // The lambda always throws; its QVariant return type lets it stand in the return expressions
    // below.
    auto fail = [&]() -> QVariant {
        throw EDatabaseError(QStringLiteral("%1: parameter '%2': '%3' is not a valid %4")
                                 .arg(owner, name, v.toString(), KindName(kind)));
    };
    // Only string input is trimmed, so " 12 " converts as an integer but a padded value of another
    // type does not.
    const bool isText = v.typeId() == QMetaType::QString;
    const QString text = isText ? v.toString().trimmed() : QString();
    switch (kind) {
    case FieldKind::Unknown:
        return v;
    case FieldKind::String:
    case FieldKind::Memo:
        if (v.typeId() == QMetaType::Double)
            return FloatToStr(v.toDouble());
        return v.toString();
    case FieldKind::Boolean:
        // Text must be true or false (any case), 1 or 0; "yes" raises, while a non-text value goes
        // through toBool.
        if (isText) {
            if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("1"))
                return true;
            if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("0"))
                return false;
            return fail();
        }
        return v.toBool();
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        QDateTime dt;
        // Every input becomes a QDateTime and is then cut to the declared kind; a bare QTime takes
        // the date 1899-12-30 and a QDate takes midnight.
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.typeId() == QMetaType::QTime)
            dt = QDateTime(QDate(1899, 12, 30), v.toTime());
        else if (isText) {
            // Text is tried as ISO first, reading a time alone only for Time, then as a
            // digits-only short date.
            QVariant iso = ParseIsoValue(text, kind == FieldKind::Time ? FieldKind::Time : FieldKind::DateTime);
            if (iso.typeId() == QMetaType::QTime)
                dt = QDateTime(QDate(1899, 12, 30), iso.toTime());
            else if (iso.isValid())
                dt = iso.toDateTime();
            else if (QDate d = ParseShortDate(text, ShortDateForm::Digits); d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            return fail();
        if (kind == FieldKind::Date)
            return dt.date();
        if (kind == FieldKind::Time)
            return dt.time();
        return dt;
    }
    case FieldKind::Blob:
    case FieldKind::Graphic:
        // Values that are not a byte array bind as the UTF-8 bytes of their string form.
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    default:
        break;
    }
    // Doubles round half away from zero, so 2.5 gives 3; text "12.6" fails toLongLong, succeeds as
    // a double and gives 13, and "abc" fails both and raises.
    if (IsIntegerKind(kind)) {
        if (v.typeId() == QMetaType::Double)
            return qint64(std::llround(v.toDouble()));
        bool ok = true;
        qint64 n = isText ? text.toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok && isText) {
            double d = text.toDouble(&ok);
            n = qint64(std::llround(d));
        }
        return ok ? QVariant(n) : fail();
    }
    if (IsFloatKind(kind)) {
        bool ok = true;
        double d = isText ? text.toDouble(&ok) : v.toDouble(&ok);
        return ok ? QVariant(d) : fail();
    }
    // Kinds not handled above bind unchanged.
    return v;
}

}  // namespace

Query::Query(Component* owner) : SqlDataSet(owner) {}

Query::~Query()
{
    // IsDestroying now holds, so MasterChanged ignores calls during teardown; the master is then
    // told to drop this detail.
    BeginDestroy();
    if (DataSet* master = Master())
        master->RemoveDetail(this);
}

void Query::SetSQL(const QStringList& lines)
{
    if (lines == m_sql)
        return;
    // Closing first keeps an open result from outliving the text that produced it.
    Close();
    m_sql = lines;
    // The names do not depend on the dialect; parse once for them.
    SqlText text = ParseSql(m_sql.join(QLatin1Char('\n')), SqlDialect::SQLite);
    std::vector<std::unique_ptr<Param>> params;
    for (const QString& name : text.params) {
        std::unique_ptr<Param> param;
        // Names match without regard to case; the null check skips entries already moved into the
        // new list. Params whose names vanish are destroyed with the old vector.
        for (auto& old : m_params)
            if (old && old->Name().compare(name, Qt::CaseInsensitive) == 0)
                param = std::move(old);
        params.push_back(param ? std::move(param) : std::make_unique<Param>(name));
    }
    m_params = std::move(params);
    // With the query closed above, this drops the prepared statement so the next open prepares the
    // new text.
    Unprepare();
}

// Linear search; the first case-insensitive match wins.
Param* Query::FindParam(const QString& name) const
{
    for (const auto& p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param* Query::ParamByName(const QString& name) const
{
    if (Param* p = FindParam(name))
        return p;
    throw EDatabaseError(QStringLiteral("%1: Parameter '%2' not found").arg(DisplayName(), name));
}

DataSet* Query::Master() const
{
    return m_dataSource ? m_dataSource->GetDataSet() : nullptr;
}

void Query::SetDataSource(DataSource* source)
{
    if (source == m_dataSource)
        return;
    // The old master is detached before the switch so it stops reopening this query.
    if (DataSet* old = Master())
        old->RemoveDetail(this);
    m_dataSource.Set(source);
    if (DataSet* master = Master())
        master->AddDetail(this);
}

void Query::Notification(Component* component, Operation operation)
{
    if (operation == Operation::Remove)
        m_dataSource.Removed(component);
    SqlDataSet::Notification(component, operation);
}

SqlDataSet::Statement Query::BuildStatement(SqlConnection& connection)
{
    // Trailing semicolons and spaces are stripped: "SELECT 1; ;" becomes "SELECT 1;" and then
    // "SELECT 1".
    QString text = m_sql.join(QLatin1Char('\n')).trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    if (text.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: the query has no SQL text").arg(DisplayName()));
    // Unlike SetSQL, this parse uses the connection's dialect; its parameter count sizes the
    // prepared statement.
    SqlText parsed = ParseSql(text, connection.Dialect());
    return Statement{parsed.sql, int(parsed.params.size())};
}

std::vector<SqlBind> Query::BindValues()
{
    DataSet* master = Master();
    if (master)
        master->AddDetail(this);  // the source's dataset may have been set after the link
    std::vector<SqlBind> binds;
    // Binds follow the order of m_params, which SetSQL built in the order the parse listed the
    // names.
    for (const auto& p : m_params) {
        QVariant value = p->Value();
        if (master) {
            // A master field with the parameter's name overrides the parameter's own value; a
            // closed master binds null.
            if (Field* field = master->FindField(p->Name()))
                value = master->Active() ? field->Value() : QVariant();
        }
        FieldKind kind = p->DataType();
        binds.push_back(SqlBind{Convert(value, kind, p->Name(), DisplayName()), kind});
    }
    return binds;
}

void Query::MasterChanged(DataSet* master)
{
    if (master != Master() || !Active() || m_reopening || IsDestroying())
        return;
    // The flag blocks a nested reopen while Close and Open run; it is cleared on failure too, or
    // later changes would be ignored.
    m_reopening = true;
    try {
        Close();
        Open();
    } catch (...) {
        m_reopening = false;
        throw;
    }
    m_reopening = false;
}

}  // namespace vp
