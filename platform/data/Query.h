#pragma once

#include "platform/data/SqlDataSet.h"
#include "platform/core/WatchedRef.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <memory>
#include <vector>

namespace vp {

// Links a detail query to the dataset whose current record supplies its parameters.
class DataSource : public Component {
    Q_OBJECT
    Q_PROPERTY(vp::DataSet* DataSet READ GetDataSet WRITE SetDataSet)

public:
    explicit DataSource(Component* owner = nullptr);
    DataSet* GetDataSet() const { return m_dataSet; }
    void SetDataSet(DataSet* dataSet);

protected:
    void Notification(Component* component, Operation operation) override;

private:
    WatchedRef<DataSet> m_dataSet{this};
};

// A named parameter of a query (":Name" in its SQL). Setting a value also sets the data type,
// as the setter's kind; a new value takes effect when the query is (re)opened.
class Param {
public:
    explicit Param(QString name) : m_name(std::move(name)) {}

    const QString& Name() const { return m_name; }
    // String, SmallInt, Integer, Word, Boolean, Float, Currency, BCD, Date, Time, DateTime (or
    // another kind, bound as its value stands); Unknown until declared or set.
    FieldKind DataType() const { return m_dataType; }
    void SetDataType(FieldKind kind) { m_dataType = kind; }

    const QVariant& Value() const { return m_value; }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
    void SetValue(const QVariant& value) { m_value = value; }
    void Clear() { m_value = QVariant(); }
    void SetAsString(const QString& v) { Set(v, FieldKind::String); }
    void SetAsInteger(int v) { Set(v, FieldKind::Integer); }
    void SetAsSmallInt(int v) { Set(v, FieldKind::SmallInt); }
    void SetAsWord(int v) { Set(v, FieldKind::Word); }
    void SetAsBoolean(bool v) { Set(v, FieldKind::Boolean); }
    void SetAsFloat(double v) { Set(v, FieldKind::Float); }
    void SetAsCurrency(double v) { Set(v, FieldKind::Currency); }
    void SetAsBCD(double v) { Set(v, FieldKind::BCD); }
    void SetAsDate(const QDate& v) { Set(v, FieldKind::Date); }
    void SetAsTime(const QTime& v) { Set(v, FieldKind::Time); }
    void SetAsDateTime(const QDateTime& v) { Set(v, FieldKind::DateTime); }
    QString AsString() const { return m_value.toString(); }

private:
    void Set(const QVariant& v, FieldKind kind)
    {
        m_value = v;
        m_dataType = kind;
    }
    QString m_name;
    FieldKind m_dataType = FieldKind::Unknown;
    QVariant m_value;
};

// A dataset defined by SQL text with named ":Name" parameters. With a data source, each
// parameter whose name matches a field of the source's dataset takes that field's value at the
// current record, and the query reopens whenever that dataset moves, opens or closes.
// Values are always bound, never pasted into the text.
//
// Date literals: a quoted literal in the short date format compared with a column
// ("WHERE HireDate < '01/01/1990'") is read as that date, whatever the database.
class Query : public SqlDataSet {
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(vp::DataSource* DataSource READ GetDataSource WRITE SetDataSource)

public:
    explicit Query(Component* owner = nullptr);
    ~Query() override;

    const QStringList& SQL() const { return m_sql; }
    // Re-reads the parameters; those that keep their name keep their type and value.
    void SetSQL(const QStringList& lines);
    void SetSQL(const QString& text) { SetSQL(QStringList{text}); }

    int ParamCount() const { return int(m_params.size()); }
    Param* Params(int index) const { return m_params.at(size_t(index)).get(); }
    // Without regard to case; nullptr when none.
    Param* FindParam(const QString& name) const;
    // Raises EDatabaseError naming the parameter and the query when none matches.
    Param* ParamByName(const QString& name) const;

    DataSource* GetDataSource() const { return m_dataSource; }
    void SetDataSource(DataSource* source);

protected:
    Statement BuildStatement(SqlConnection& connection) override;
    std::vector<SqlBind> BindValues() override;
    void MasterChanged(DataSet* master) override;
    void Notification(Component* component, Operation operation) override;

private:
    DataSet* Master() const;

    QStringList m_sql;
    std::vector<std::unique_ptr<Param>> m_params;
    WatchedRef<DataSource> m_dataSource{this};
    bool m_reopening = false;
};

}  // namespace vp
