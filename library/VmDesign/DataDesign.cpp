/*
 * Teaches the design registry to read and write the data classes. It registers the query, table,
 * data source and memory dataset classes and adds four extra stored values that have no plain
 * property behind them: field definitions on datasets, parameter types on queries, and the columns
 * and rows of memory datasets. Each extra pairs a read lambda, which turns a parsed `<item ...
 * end>` collection into calls on the object, with a write lambda, which builds the same collection
 * back or returns nullopt to leave the value out. Item attributes go through ItemReader. Every
 * refusal throws std::invalid_argument whose message names the bad attribute or value.
 */
#include "library/VmDesign/VmDesign_p.h"

#include "platform/data/MemoryDataSet.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <stdexcept>

using vp::FieldKind;
using vp::design::Assignment;
using vp::design::ExtraProperty;
using vp::design::Registry;
using vp::design::Value;

namespace {

// Marked noreturn, so callers such as ItemReader::Kind and CellValue need no return statement
// after the call.
[[noreturn]] void Refuse(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

struct KindName {
    FieldKind kind;
    const char* name;
};
// Searched linearly in both directions: KindText maps a kind to its stored name, and
// ItemReader::Kind maps a name, in any case, back to its kind.
constexpr KindName kKinds[] = {
    {FieldKind::Unknown, "ftUnknown"},   {FieldKind::String, "ftString"},     {FieldKind::Integer, "ftInteger"},
    {FieldKind::SmallInt, "ftSmallint"}, {FieldKind::Word, "ftWord"},         {FieldKind::AutoInc, "ftAutoInc"},
    {FieldKind::LargeInt, "ftLargeint"}, {FieldKind::Float, "ftFloat"},       {FieldKind::Currency, "ftCurrency"},
    {FieldKind::BCD, "ftBCD"},           {FieldKind::Boolean, "ftBoolean"},   {FieldKind::Date, "ftDate"},
    {FieldKind::Time, "ftTime"},         {FieldKind::DateTime, "ftDateTime"}, {FieldKind::Memo, "ftMemo"},
    {FieldKind::Blob, "ftBlob"},         {FieldKind::Graphic, "ftGraphic"},
};

// A kind missing from the table is written as "ftUnknown", which reads back as FieldKind::Unknown.
QString KindText(FieldKind kind)
{
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return QStringLiteral("ftUnknown");
}

struct AlignName {
    vp::FieldAlignment alignment;
    const char* name;
};
// FieldDefs searches this table both ways, by name when reading and by alignment when writing.
constexpr AlignName kAlignments[] = {{vp::FieldAlignment::Left, "taLeftJustify"},
                                     {vp::FieldAlignment::Right, "taRightJustify"},
                                     {vp::FieldAlignment::Center, "taCenter"}};

// Reading one item of a collection: each attribute once, by name, of the kind it must be.
class ItemReader {
public:
    // Keeps one used flag per assignment, all false at the start. m_item is a reference, so the
    // item vector must outlive the reader.
    explicit ItemReader(const std::vector<Assignment>& item) : m_item(item), m_used(item.size(), false) {}

    // Takes the first unused assignment whose name matches without regard to case and marks it
    // used. A second attribute with the same name therefore stays unused, and Finish refuses it. A
    // missing name gives nullptr. A wrong kind throws with `wanted` in the message, so Size = 'x'
    // gives "Size of an item must be an integer".
    const Value* Find(const char* name, Value::Kind kind, const char* wanted)
    {
        for (size_t i = 0; i < m_item.size(); ++i) {
            const Assignment& a = m_item[i];
            if (m_used[i] || a.name.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
                continue;
            m_used[i] = true;
            if (a.value.kind != kind)
                Refuse(QStringLiteral("%1 of an item must be %2").arg(QLatin1String(name), QLatin1String(wanted)));
            return &a.value;
        }
        return nullptr;
    }
    // A missing attribute gives an empty QString, unless `required` is set, in which case it is
    // refused ("an item has no Name").
    QString String(const char* name, bool required = false)
    {
        const Value* v = Find(name, Value::Kind::String, "a string");
        if (!v && required)
            Refuse(QStringLiteral("an item has no %1").arg(QLatin1String(name)));
        return v ? v->text : QString();
    }
    // The fallback is returned unchecked, so it may lie outside the range. The range itself is
    // inclusive: with 0..65535, Size = 65535 passes and 65536 is refused. The check runs before
    // the int cast, so the cast always fits.
    int Int(const char* name, int fallback, int min, int max)
    {
        const Value* v = Find(name, Value::Kind::Integer, "an integer");
        if (!v)
            return fallback;
        if (v->integer < min || v->integer > max)
            Refuse(QStringLiteral("%1 of an item must lie between %2 and %3").arg(QLatin1String(name)).arg(min).arg(max));
        return int(v->integer);
    }
    // A missing attribute gives Unknown, and so does an explicit ftUnknown. Names match in any
    // case, so ftstring reads as String. A name not in kKinds is refused.
    FieldKind Kind(const char* name)
    {
        const Value* v = Find(name, Value::Kind::Identifier, "a field type such as ftString");
        if (!v)
            return FieldKind::Unknown;
        for (const KindName& k : kKinds)
            if (v->text.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
                return k.kind;
        Refuse(QStringLiteral("'%1' is not a field type").arg(v->text));
    }
    // Returns nullopt when the attribute is missing, so the caller chooses the default.
    std::optional<bool> Bool(const char* name)
    {
        const Value* v = Find(name, Value::Kind::Identifier, "True or False");
        if (!v)
            return std::nullopt;
        if (v->text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (v->text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        Refuse(QStringLiteral("%1 of an item must be True or False").arg(QLatin1String(name)));
    }
    // Scans for itself instead of calling Find because two kinds are accepted. Integer and Float
    // both come back as a double QVariant, and a missing attribute gives an invalid QVariant. The
    // write side tests isValid on that value to leave MinValue and MaxValue out.
    QVariant Number(const char* name)
    {
        for (size_t i = 0; i < m_item.size(); ++i) {
            const Assignment& a = m_item[i];
            if (m_used[i] || a.name.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
                continue;
            m_used[i] = true;
            if (a.value.kind == Value::Kind::Integer)
                return QVariant(double(a.value.integer));
            if (a.value.kind == Value::Kind::Float)
                return QVariant(a.value.number);
            Refuse(QStringLiteral("%1 of an item must be a number").arg(QLatin1String(name)));
        }
        return QVariant();
    }
    // Every attribute was one this reader knows.
    void Finish() const
    {
        // Must run after every read of the item, because only the reads set the flags. A flag
        // still false means either a name no read asked for or a repeat of a name already taken.
        // The message gives that attribute's stored line.
        for (size_t i = 0; i < m_item.size(); ++i)
            if (!m_used[i])
                Refuse(QStringLiteral("an item has an unknown or repeated attribute %1 (line %2)")
                           .arg(m_item[i].name)
                           .arg(m_item[i].line));
    }

private:
    const std::vector<Assignment>& m_item;
    std::vector<bool> m_used;
};

// Returns the items by reference into `value`. Any other kind of value is refused.
const std::vector<std::vector<Assignment>>& Items(const Value& value)
{
    if (value.kind != Value::Kind::Items)
        Refuse(QStringLiteral("expected a collection <item ... end>"));
    return value.items;
}

// Stored as "FieldDefs" on vp::DataSet.
ExtraProperty FieldDefs()
{
    ExtraProperty extra;
    extra.name = QStringLiteral("FieldDefs");
    extra.read = [](QObject* object, const Value& value) {
        // The definitions are collected here and handed to SetFieldDefs in one call, so a refused
        // item leaves the dataset's definitions as they were.
        std::vector<vp::FieldDef> defs;
        for (const std::vector<Assignment>& item : Items(value)) {
            ItemReader r(item);
            vp::FieldDef def;
            def.name = r.String("Name", true);
            def.kind = r.Kind("DataType");
            // Size defaults to 0, and DisplayWidth defaults to -1, the same values the write side
            // leaves out.
            def.size = r.Int("Size", 0, 0, 65535);
            def.displayFormat = r.String("DisplayFormat");
            def.displayLabel = r.String("DisplayLabel");
            def.displayWidth = r.Int("DisplayWidth", -1, -1, 65535);
            // Read through Find directly because the identifier must then be matched against
            // kAlignments. alignmentSet records that an alignment was given, even taLeftJustify,
            // and the write side tests that flag.
            if (const Value* a = r.Find("Alignment", Value::Kind::Identifier, "taLeftJustify, taRightJustify or taCenter")) {
                bool found = false;
                for (const AlignName& n : kAlignments)
                    if (a->text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
                        def.alignment = n.alignment;
                        def.alignmentSet = found = true;
                    }
                if (!found)
                    Refuse(QStringLiteral("'%1' is not an alignment").arg(a->text));
            }
            // A missing Visible reads as true, and only False is ever written.
            def.visible = r.Bool("Visible").value_or(true);
            def.minValue = r.Number("MinValue");
            def.maxValue = r.Number("MaxValue");
            // Finish runs before the duplicate check. Names compare without regard to case, so
            // "Id" after "ID" is refused.
            r.Finish();
            for (const vp::FieldDef& other : defs)
                if (other.name.compare(def.name, Qt::CaseInsensitive) == 0)
                    Refuse(QStringLiteral("the field %1 is defined twice").arg(def.name));
            defs.push_back(std::move(def));
        }
        static_cast<vp::DataSet*>(object)->SetFieldDefs(std::move(defs));
    };
    // Returns nullopt when there are no definitions. Each attribute is written only when it
    // differs from what the read side supplies for a missing one, so reading the output rebuilds
    // the same definition. The third member of each assignment, the line, is 0 here.
    extra.write = [](const QObject* object) -> std::optional<Value> {
        const auto& defs = static_cast<const vp::DataSet*>(object)->FieldDefs();
        if (defs.empty())
            return std::nullopt;
        std::vector<std::vector<Assignment>> items;
        for (const vp::FieldDef& def : defs) {
            std::vector<Assignment> item;
            auto add = [&item](const char* name, Value v) { item.push_back({QString::fromLatin1(name), std::move(v), 0}); };
            add("Name", Value::Str(def.name));
            if (def.kind != FieldKind::Unknown)
                add("DataType", Value::Ident(KindText(def.kind)));
            if (def.size != 0)
                add("Size", Value::Int(def.size));
            if (!def.displayFormat.isEmpty())
                add("DisplayFormat", Value::Str(def.displayFormat));
            if (!def.displayLabel.isEmpty())
                add("DisplayLabel", Value::Str(def.displayLabel));
            if (def.displayWidth != -1)
                add("DisplayWidth", Value::Int(def.displayWidth));
            if (def.alignmentSet)
                for (const AlignName& n : kAlignments)
                    if (n.alignment == def.alignment)
                        add("Alignment", Value::Ident(QString::fromLatin1(n.name)));
            if (!def.visible)
                add("Visible", Value::Ident(QStringLiteral("False")));
            // Written as Real, which matches the read side: both kinds of number read back as
            // doubles.
            if (def.minValue.isValid())
                add("MinValue", Value::Real(def.minValue.toDouble()));
            if (def.maxValue.isValid())
                add("MaxValue", Value::Real(def.maxValue.toDouble()));
            items.push_back(std::move(item));
        }
        return Value::ItemsOf(std::move(items));
    };
    return extra;
}

// The declared types of a query's parameters; their values come from the master or the program.
ExtraProperty Params()
{
    // Stored as "Params" on vp::Query.
    ExtraProperty extra;
    extra.name = QStringLiteral("Params");
    // Only a parameter's data type is stored, and the name must already be a parameter of the
    // query. A missing DataType sets Unknown. Items apply one by one, so when a later item is
    // refused the earlier ones are already set.
    extra.read = [](QObject* object, const Value& value) {
        auto* query = static_cast<vp::Query*>(object);
        for (const std::vector<Assignment>& item : Items(value)) {
            ItemReader r(item);
            const QString name = r.String("Name", true);
            const FieldKind kind = r.Kind("DataType");
            r.Finish();
            vp::Param* param = query->FindParam(name);
            if (!param)
                Refuse(QStringLiteral("the SQL has no parameter :%1").arg(name));
            param->SetDataType(kind);
        }
    };
    // Parameters of Unknown type are skipped, and when every parameter is skipped the value is
    // left out altogether.
    extra.write = [](const QObject* object) -> std::optional<Value> {
        auto* query = static_cast<const vp::Query*>(object);
        std::vector<std::vector<Assignment>> items;
        for (int i = 0; i < query->ParamCount(); ++i) {
            const vp::Param* param = query->Params(i);
            if (param->DataType() == FieldKind::Unknown)
                continue;
            items.push_back({{QStringLiteral("Name"), Value::Str(param->Name()), 0},
                             {QStringLiteral("DataType"), Value::Ident(KindText(param->DataType())), 0}});
        }
        if (items.empty())
            return std::nullopt;
        return Value::ItemsOf(std::move(items));
    };
    return extra;
}

// Stored as "Columns" on vp::MemoryDataSet.
ExtraProperty MemoryColumns()
{
    ExtraProperty extra;
    extra.name = QStringLiteral("Columns");
    // ClearColumns runs first, so the design's list replaces any existing columns. Columns are
    // added in item order, and a refused item leaves the ones before it in place.
    extra.read = [](QObject* object, const Value& value) {
        auto* data = static_cast<vp::MemoryDataSet*>(object);
        data->ClearColumns();
        for (const std::vector<Assignment>& item : Items(value)) {
            ItemReader r(item);
            const QString name = r.String("Name", true);
            const FieldKind kind = r.Kind("DataType");
            const int size = r.Int("Size", 0, 0, 65535);
            r.Finish();
            data->AddColumn(name, kind, size);
        }
    };
    // DataType is always written here, Unknown included. Size is written only when it is nonzero,
    // matching the read fallback of 0.
    extra.write = [](const QObject* object) -> std::optional<Value> {
        auto* data = static_cast<const vp::MemoryDataSet*>(object);
        if (data->ColumnCount() == 0)
            return std::nullopt;
        std::vector<std::vector<Assignment>> items;
        for (int i = 0; i < data->ColumnCount(); ++i) {
            std::vector<Assignment> item{{QStringLiteral("Name"), Value::Str(data->ColumnName(i)), 0},
                                         {QStringLiteral("DataType"), Value::Ident(KindText(data->ColumnKind(i))), 0}};
            if (data->ColumnSize(i) != 0)
                item.push_back({QStringLiteral("Size"), Value::Int(data->ColumnSize(i)), 0});
            items.push_back(std::move(item));
        }
        return Value::ItemsOf(std::move(items));
    };
    return extra;
}

// Turns one list element into a cell. An Integer stays an integer here, unlike in Number. True,
// False and nil match in any case, and nil gives an invalid QVariant. Any other identifier, list
// or collection is refused.
QVariant CellValue(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Integer: return QVariant(v.integer);
    case Value::Kind::Float: return QVariant(v.number);
    case Value::Kind::String: return QVariant(v.text);
    case Value::Kind::Identifier:
        if (v.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return QVariant(true);
        if (v.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return QVariant(false);
        if (v.text.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
            return QVariant();
        break;
    default: break;
    }
    Refuse(QStringLiteral("a row holds numbers, strings, True, False or nil"));
}

// The reverse of CellValue. An invalid or null variant writes nil. Int, LongLong and UInt are
// written as Int, Double and Float as Real. Dates and times become ISO 8601 strings, which read
// back as strings. Any other type, such as a byte array, gives nullopt, so the caller can name the
// type.
std::optional<Value> CellText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Value::Ident(QStringLiteral("nil"));
    switch (v.metaType().id()) {
    case QMetaType::Bool: return Value::Ident(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return Value::Int(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Value::Real(v.toDouble());
    case QMetaType::QDate: return Value::Str(v.toDate().toString(Qt::ISODate));
    case QMetaType::QTime: return Value::Str(v.toTime().toString(Qt::ISODate));
    case QMetaType::QDateTime: return Value::Str(v.toDateTime().toString(Qt::ISODate));
    case QMetaType::QString: return Value::Str(v.toString());
    default: return std::nullopt;
    }
}

// Rows as `<item Values = (1 'text' nil) end>`; dates as ISO text, which the date fields read.
ExtraProperty MemoryRows()
{
    // Stored as "Rows" on vp::MemoryDataSet.
    ExtraProperty extra;
    extra.name = QStringLiteral("Rows");
    // ClearRows runs first. Each item may hold only Values; an item without it appends an empty
    // row. Rows are appended in item order with as many cells as the list holds.
    extra.read = [](QObject* object, const Value& value) {
        auto* data = static_cast<vp::MemoryDataSet*>(object);
        data->ClearRows();
        for (const std::vector<Assignment>& item : Items(value)) {
            ItemReader r(item);
            const Value* values = r.Find("Values", Value::Kind::List, "a list of values");
            r.Finish();
            std::vector<QVariant> row;
            if (values)
                for (const Value& v : values->elements)
                    row.push_back(CellValue(v));
            data->AppendRow(std::move(row));
        }
    };
    // Returns nullopt when there are no rows. One cell that CellText cannot store refuses the
    // whole save, naming the cell's type.
    extra.write = [](const QObject* object) -> std::optional<Value> {
        auto* data = static_cast<const vp::MemoryDataSet*>(object);
        if (data->RowCount() == 0)
            return std::nullopt;
        std::vector<std::vector<Assignment>> items;
        for (int i = 0; i < data->RowCount(); ++i) {
            std::vector<Value> cells;
            for (const QVariant& v : data->Row(i)) {
                std::optional<Value> cell = CellText(v);
                if (!cell)
                    Refuse(QStringLiteral("a row holds a %1, which designs do not store").arg(QLatin1String(v.typeName())));
                cells.push_back(*cell);
            }
            items.push_back({{QStringLiteral("Values"), Value::ListOf(std::move(cells)), 0}});
        }
        return Value::ItemsOf(std::move(items));
    };
    return extra;
}

}  // namespace

namespace vmdesign {

// Adds the four data classes under their stored names, then the four extras; the memory dataset
// gets both Columns and Rows.
void RegisterDataClasses(Registry& r)
{
    r.AddClass<vp::Query>(QStringLiteral("TQuery"));
    r.AddClass<vp::Table>(QStringLiteral("TTable"));
    r.AddClass<vp::DataSource>(QStringLiteral("TDataSource"));
    r.AddClass<vp::MemoryDataSet>(QStringLiteral("TMemoryDataSet"));
    r.AddExtra(&vp::DataSet::staticMetaObject, FieldDefs());
    r.AddExtra(&vp::Query::staticMetaObject, Params());
    r.AddExtra(&vp::MemoryDataSet::staticMetaObject, MemoryColumns());
    r.AddExtra(&vp::MemoryDataSet::staticMetaObject, MemoryRows());
}

}  // namespace vmdesign
