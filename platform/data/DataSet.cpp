/*
 * Implements fields that read their values through their dataset, and the open, move and detail
 * bookkeeping shared by every dataset adapter. A Field holds no value of its own: each typed
 * getter asks DataSet::ColumnValue for the field's driver column, then converts by the variant's
 * type, or by the declared kind for text. DataSet drives the adapter hooks in a fixed order:
 * DoOpen, then BuildFields, then DoFirst through First. It keeps Eof and Bof itself and tells each
 * detail dataset after open, close and every successful move. Details are dropped from the list
 * when the platform reports them removed.
 */
#include "platform/data/DataSet.h"

#include "platform/core/Errors.h"
#include "platform/core/Locale.h"

#include <algorithm>
#include <cmath>

namespace vp {

// Integer, SmallInt, Word, AutoInc and LargeInt; every other kind, Unknown included, answers
// false.
bool IsIntegerKind(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::SmallInt:
    case FieldKind::Word:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt:
        return true;
    default:
        return false;
    }
}

bool IsFloatKind(FieldKind kind)
{
    return kind == FieldKind::Float || kind == FieldKind::Currency || kind == FieldKind::BCD;
}

bool IsBlobKind(FieldKind kind)
{
    return kind == FieldKind::Memo || kind == FieldKind::Blob || kind == FieldKind::Graphic;
}

// ---------------------------------------------------------------------------------------------
// Field

Field::Field(DataSet* dataSet, int index, const FieldDef& def, int column)
    : m_dataSet(dataSet), m_index(index), m_column(column < 0 ? index : column), m_def(def)
{
}

// Reads the column at m_column, not m_index, so a field from persistent definitions reads the
// driver column of its name whatever its place in the field list.
const QVariant& Field::Value() const
{
    return m_dataSet->ColumnValue(m_column);
}

// Both an invalid QVariant and a valid but null one count as null.
bool Field::IsNull() const
{
    return !Value().isValid() || Value().isNull();
}

// The declared kind picks the converter. Blob and graphic bytes are read as Latin-1, so each byte
// becomes one character; other byte arrays are decoded as UTF-8.
QString Field::AsString() const
{
    const QVariant& v = Value();
    if (!v.isValid() || v.isNull())
        return QString();
    // For a Date field whose variant holds a string, AsDateTime raises here; no text is parsed
    // into a date.
    switch (m_def.kind) {
    case FieldKind::Date:
        return DateToStr(AsDateTime().date());
    case FieldKind::Time:
        return TimeToStr(AsDateTime().time());
    case FieldKind::DateTime:
        return DateTimeToStr(AsDateTime());
    case FieldKind::Boolean:
        return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
        return FloatToStr(AsFloat());
    case FieldKind::Blob:
    case FieldKind::Graphic:
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromLatin1(v.toByteArray());
        return v.toString();
    default:
        // Integer kinds go through AsLargeInt, so a double 2.6 in an Integer field shows as "3".
        if (IsIntegerKind(m_def.kind))
            return QString::number(AsLargeInt());
        if (v.typeId() == QMetaType::Double)
            return FloatToStr(v.toDouble());
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    }
}

// Doubles are rounded by llround, half away from zero: 2.5 gives 3 and -2.5 gives -3. Other
// non-string types go through QVariant::toLongLong.
qint64 Field::AsLargeInt() const
{
    const QVariant& v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return qint64(std::llround(v.toDouble()));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        // The integer parse comes first so that values above 2^53 stay exact. The double fallback
        // turns " 12.7 " into 13; text that neither parse accepts raises.
        qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return qint64(std::llround(d));
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                 .arg(v.toString(), m_def.name));
    }
    default:
        return v.toLongLong();
    }
}

int Field::AsInteger() const
{
    return int(AsLargeInt());
}

double Field::AsFloat() const
{
    const QVariant& v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid floating-point value for field '%2'")
                                     .arg(v.toString(), m_def.name));
        return d;
    }
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        throw EDatabaseError(QStringLiteral("Field '%1' holds a date, not a number").arg(m_def.name));
    return v.toDouble();
}

// Case does not matter for the words: "true", "t", "yes" and "1" are true. Empty text, "false",
// "f", "no" and "0" are false. Any other text, such as "Y", raises.
bool Field::AsBoolean() const
{
    const QVariant& v = Value();
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
            s.compare(QStringLiteral("t"), Qt::CaseInsensitive) == 0 ||
            s.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("1"))
            return true;
        if (s.isEmpty() || s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0 ||
            s.compare(QStringLiteral("f"), Qt::CaseInsensitive) == 0 ||
            s.compare(QStringLiteral("no"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("0"))
            return false;
        throw EDatabaseError(
            QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(s, m_def.name));
    }
    // Any nonzero double is true, so 0.5 reads as true.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0;
    return v.toBool();
}

// Only date, time and date-time variants convert; strings and numbers raise instead of being
// parsed.
QDateTime Field::AsDateTime() const
{
    const QVariant& v = Value();
    if (!v.isValid() || v.isNull())
        return QDateTime();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QTime:
        // A time alone sits on day zero of the date-time scale.
        return QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC);
    default:
        throw EDatabaseError(
            QStringLiteral("Field '%1' does not hold a date or time value").arg(m_def.name));
    }
}

// A non-byte value is turned into text, then into UTF-8, so a one-character string "é" gives two
// bytes.
QByteArray Field::AsBytes() const
{
    const QVariant& v = Value();
    if (!v.isValid() || v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

// An empty display format falls back to plain text. Integer values reach FormatFloat as long
// double, so one picture syntax serves both integer and float fields.
QString Field::DisplayText() const
{
    if (IsNull())
        return QString();
    const QString& format = m_def.displayFormat;
    if (IsIntegerKind(m_def.kind)) {
        if (!format.isEmpty())
            return FormatFloat(format, (long double)AsLargeInt());
        return QString::number(AsLargeInt());
    }
    if (IsFloatKind(m_def.kind)) {
        if (!format.isEmpty())
            return FormatFloat(format, AsFloat());
        // Without a format, currency builds its picture from the locale. With currencyString "$"
        // and currencyDecimals 2 the picture is "$" in quotes followed by #,##0.00, so 1234.5
        // formats with the symbol, a thousands separator and two decimals.
        if (m_def.kind == FieldKind::Currency) {
            const LocaleSettings& loc = CurrentLocale();
            QString symbol = loc.currencyString;
            // The symbol sits inside a quoted literal in the picture, and a quote inside it would
            // end that literal early.
            symbol.replace(QLatin1Char('"'), QString());
            QString picture = QLatin1Char('"') + symbol + QStringLiteral("\"#,##0");
            if (loc.currencyDecimals > 0)
                picture += QLatin1Char('.') + QString(loc.currencyDecimals, QLatin1Char('0'));
            return FormatFloat(picture, AsFloat());
        }
        return FloatToStr(AsFloat());
    }
    switch (m_def.kind) {
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
        if (!format.isEmpty())
            return FormatDateTime(format, AsDateTime());
        return AsString();
    case FieldKind::Boolean:
        // With the format "Yes;No" a true value shows "Yes". A format with no semicolon falls
        // through to "True" or "False".
        if (!format.isEmpty()) {
            // "Yes;No": the text for true, then the text for false.
            int semicolon = format.indexOf(QLatin1Char(';'));
            if (semicolon >= 0)
                return AsBoolean() ? format.left(semicolon) : format.mid(semicolon + 1);
        }
        return AsString();
    // Blob and graphic show a placeholder instead of their content; Memo is not listed, so its
    // text is shown through the default branch.
    case FieldKind::Blob:
        return QStringLiteral("(Blob)");
    case FieldKind::Graphic:
        return QStringLiteral("(Graphic)");
    default:
        return AsString();
    }
}

// Any width of 0 or more that was set wins. Otherwise the kind decides: a String with size 0 gets
// 20, while Integer and AutoInc get 11 through the default branch. Float, Memo and the other kinds
// get 10.
int Field::DisplayWidth() const
{
    if (m_def.displayWidth >= 0)
        return m_def.displayWidth;
    switch (m_def.kind) {
    case FieldKind::String:
        return m_def.size > 0 ? m_def.size : 20;
    case FieldKind::SmallInt:
        return 6;
    case FieldKind::Word:
        return 5;
    case FieldKind::LargeInt:
        return 15;
    case FieldKind::Boolean:
        return 5;
    case FieldKind::Date:
    case FieldKind::Time:
        return 10;
    case FieldKind::DateTime:
        return 18;
    default:
        return IsIntegerKind(m_def.kind) ? 11 : 10;
    }
}

FieldAlignment Field::Alignment() const
{
    // alignmentSet separates a Left chosen on purpose (the field's default value) from no choice
    // at all. With no choice, numeric kinds align right.
    if (m_def.alignmentSet)
        return m_def.alignment;
    return IsIntegerKind(m_def.kind) || IsFloatKind(m_def.kind) ? FieldAlignment::Right
                                                                : FieldAlignment::Left;
}

// ---------------------------------------------------------------------------------------------
// DataSet

DataSet::DataSet(Component* owner) : Component(owner) {}

DataSet::~DataSet()
{
    BeginDestroy();
    // Adapters release their cursors in their own destructors; only the bookkeeping is left.
    m_active = false;
    // Each detail was given a free notification in AddDetail; those are handed back and the list
    // emptied.
    for (DataSet* detail : m_details)
        RemoveFreeNotification(detail);
    m_details.clear();
}

QString DataSet::DisplayName() const
{
    if (!Name().isEmpty())
        return Name();
    return QString::fromLatin1(metaObject()->className());
}

// A single function-local static gives adapters a null they can return by reference, one that
// outlives any call.
const QVariant& DataSet::NullValue()
{
    static const QVariant null;
    return null;
}

void DataSet::Loaded()
{
    Component::Loaded();
    // The flag is cleared before the open, so a failing open or a second Loaded does not try
    // again.
    if (m_streamedActive) {
        m_streamedActive = false;
        SetActive(true);
    }
}

void DataSet::CheckActive(const char* operation) const
{
    // For First the message reads like "Cannot move in dataset 'Orders': it is not open".
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot %1 dataset '%2': it is not open")
                                 .arg(QLatin1String(operation), DisplayName()));
}

void DataSet::SetActive(bool active)
{
    // A stored design opens its datasets once every link and parameter has been read; the
    // closing that setting the SQL or the database does on the way changes nothing.
    if (IsLoading()) {
        // The flag is ORed, so a true read earlier is not undone when a later property closes the
        // dataset.
        m_streamedActive = m_streamedActive || active;
        return;
    }
    // An unchanged state does nothing: no reopen and no notice to details.
    if (active == m_active)
        return;
    if (active) {
        std::vector<Column> columns;
        // BuildFields raises when a persistent field has no column. The cursor DoOpen made is then
        // closed again, and m_active stays false.
        try {
            columns = DoOpen();
            BuildFields(columns);
        } catch (...) {
            DoClose();
            throw;
        }
        // m_active is set before First because First calls CheckActive. Eof and Bof stay true
        // until First decides them.
        m_active = true;
        m_eof = true;
        m_bof = true;
        try {
            // First also tells the details, which is how they learn that the dataset opened.
            First();
        } catch (...) {
            // A statement can fail at its first row; the dataset is then not open.
            DoClose();
            m_active = false;
            throw;
        }
    } else {
        DoClose();
        m_active = false;
        m_eof = true;
        m_bof = true;
        // Details are told after m_active is false, so they see the master closed.
        NotifyDetails();
    }
}

void DataSet::First()
{
    CheckActive("move in");
    bool moved = DoFirst();
    // Bof is set even when a record was found. Eof is true only when there is none, so an empty
    // dataset has both Eof and Bof true. Details are told even when DoFirst finds nothing, unlike
    // Next and Prior.
    m_bof = true;
    m_eof = !moved;
    NotifyDetails();
}

void DataSet::Next()
{
    CheckActive("move in");
    bool moved = DoNext();
    // Bof is cleared even when DoNext fails. The cursor then stays on the last record, which is
    // still readable.
    m_bof = false;
    if (moved)
        m_eof = false;
    else
        m_eof = true;
    AfterMove(moved);
}

void DataSet::Prior()
{
    CheckActive("move in");
    bool moved = DoPrior();
    // A failed Prior sets Bof and leaves Eof alone. A successful one clears both, so Prior after
    // running off the end clears Eof.
    if (moved) {
        m_eof = false;
        m_bof = false;
    } else {
        m_bof = true;
    }
    AfterMove(moved);
}

void DataSet::AfterMove(bool moved)
{
    if (moved)
        NotifyDetails();
}

// A linear search that ignores case; when two fields differ only in case, the first in field order
// wins.
Field* DataSet::FindField(const QString& name) const
{
    for (const auto& field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

Field* DataSet::FieldByName(const QString& name) const
{
    if (Field* field = FindField(name))
        return field;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(DisplayName(), name));
}

void DataSet::SetFieldDefs(std::vector<FieldDef> defs)
{
    m_fieldDefs = std::move(defs);
    // Persistent fields exist while the dataset is closed too, as designs expect.
    if (!m_active) {
        // While the dataset is open, the fields are replaced only at the next open, through
        // BuildFields. The new fields read column -1, meaning their own index, until BuildFields
        // maps them.
        m_fields.clear();
        for (size_t i = 0; i < m_fieldDefs.size(); ++i)
            m_fields.push_back(std::make_unique<Field>(this, int(i), m_fieldDefs[i], -1));
    }
}

void DataSet::BuildFields(const std::vector<Column>& columns)
{
    // Without persistent definitions, a driver kind of Unknown becomes String.
    if (m_fieldDefs.empty()) {
        // Keep the field objects when the columns are the same (a detail reopened for its
        // master's next record), so pointers callers hold stay good in the common case.
        bool same = m_fields.size() == columns.size();
        for (size_t i = 0; same && i < columns.size(); ++i)
            same = m_fields[i]->FieldName() == columns[i].name &&
                   m_fields[i]->Kind() == columns[i].kind && m_fields[i]->Size() == columns[i].size;
        if (same)
            return;
        std::vector<std::unique_ptr<Field>> fields;
        for (size_t i = 0; i < columns.size(); ++i) {
            FieldDef def;
            def.name = columns[i].name;
            def.kind = columns[i].kind == FieldKind::Unknown ? FieldKind::String : columns[i].kind;
            def.size = columns[i].size;
            fields.push_back(std::make_unique<Field>(this, int(i), def, int(i)));
        }
        m_fields = std::move(fields);
        return;
    }
    // Persistent definitions: the fields are the definitions, in their order, each reading
    // the column of its name; the driver's kind and size fill in what a definition leaves open.
    std::vector<int> map;
    // Every definition must find its column, matched without regard to case, before any field
    // changes. With definitions [B, A] and columns [A, B, C], map becomes [1, 0], and C gets no
    // field.
    for (const FieldDef& def : m_fieldDefs) {
        auto it = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
            return c.name.compare(def.name, Qt::CaseInsensitive) == 0;
        });
        if (it == columns.end())
            throw EDatabaseError(
                QStringLiteral("%1: Field '%2' not found in the data").arg(DisplayName(), def.name));
        map.push_back(int(it - columns.begin()));
    }
    // Fields are recreated only when the count differs. Fields built by SetFieldDefs while closed
    // are kept, so pointers to them survive the open.
    if (m_fields.size() != m_fieldDefs.size()) {
        m_fields.clear();
        for (size_t i = 0; i < m_fieldDefs.size(); ++i)
            m_fields.push_back(std::make_unique<Field>(this, int(i), m_fieldDefs[i], -1));
    }
    // Only the column, name, kind and size are overwritten. Display settings changed through the
    // Field's setters stay. A definition of kind Unknown takes the driver's kind (String when that
    // is Unknown too), and a size of 0 takes the driver's size.
    for (size_t i = 0; i < m_fieldDefs.size(); ++i) {
        Field& f = *m_fields[i];
        const Column& c = columns[size_t(map[i])];
        f.m_column = map[i];
        f.m_def.name = m_fieldDefs[i].name;
        f.m_def.kind = m_fieldDefs[i].kind == FieldKind::Unknown
                           ? (c.kind == FieldKind::Unknown ? FieldKind::String : c.kind)
                           : m_fieldDefs[i].kind;
        f.m_def.size = m_fieldDefs[i].size > 0 ? m_fieldDefs[i].size : c.size;
    }
}

void DataSet::AddDetail(DataSet* detail)
{
    // Null, this dataset and duplicates are ignored. The free notification lets Notification drop
    // a detail that is removed.
    if (!detail || detail == this)
        return;
    if (std::find(m_details.begin(), m_details.end(), detail) == m_details.end()) {
        m_details.push_back(detail);
        FreeNotification(detail);
    }
}

void DataSet::RemoveDetail(DataSet* detail)
{
    // Removing a detail that is not listed does nothing.
    auto it = std::find(m_details.begin(), m_details.end(), detail);
    if (it != m_details.end())
        m_details.erase(it);
}

void DataSet::NotifyDetails()
{
    // Nothing is sent while the dataset is being destroyed. The details are told in the order they
    // were added.
    if (IsDestroying())
        return;
    // Copy: a detail may unlink itself while it reopens.
    const std::vector<DataSet*> details = m_details;
    for (DataSet* detail : details)
        detail->MasterChanged(this);
}

void DataSet::Notification(Component* component, Operation operation)
{
    // Every entry equal to the removed component is dropped before the base class handles the
    // notice.
    if (operation == Operation::Remove)
        m_details.erase(std::remove_if(m_details.begin(), m_details.end(),
                                       [&](DataSet* d) { return static_cast<Component*>(d) == component; }),
                        m_details.end());
    Component::Notification(component, operation);
}

}  // namespace vp
