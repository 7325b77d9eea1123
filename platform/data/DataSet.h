#pragma once

#include "platform/core/Component.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace vp {

class DataSet;

// Kinds of field values. Integer also covers auto-increment, small integer and word; Float
// covers currency and BCD (the exact kind is kept for display formats and parameter types).
enum class FieldKind {
    Unknown,
    String,
    Integer,
    SmallInt,
    Word,
    AutoInc,
    LargeInt,
    Float,
    Currency,
    BCD,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,
    Blob,
    Graphic,
};

enum class FieldAlignment { Left, Right, Center };

// The grouped kinds callers decide on.
bool IsIntegerKind(FieldKind kind);
bool IsFloatKind(FieldKind kind);
bool IsBlobKind(FieldKind kind);  // memo, blob, graphic

// A persistent field definition, as designs declare them: it overrides what the driver reports
// for the column of the same name (kind, size, display format, alignment, range).
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Unknown;  // Unknown: keep the driver's kind
    int size = 0;                         // characters, for strings
    QString displayFormat;                // numeric or date-time picture
    QString displayLabel;
    int displayWidth = -1;  // -1: from size or kind
    FieldAlignment alignment = FieldAlignment::Left;
    bool alignmentSet = false;
    bool visible = true;
    QVariant minValue, maxValue;
};

// One column of a dataset, read at the dataset's current record.
class Field {
public:
    // `column` is the dataset column the field reads (-1: the same as `index`); persistent
    // definitions may list fewer columns, or in another order, than the driver returns.
    Field(DataSet* dataSet, int index, const FieldDef& def, int column = -1);

    DataSet* GetDataSet() const { return m_dataSet; }
    int Index() const { return m_index; }
    const QString& FieldName() const { return m_def.name; }
    FieldKind Kind() const { return m_def.kind; }
    int Size() const { return m_def.size; }

    bool IsNull() const;
    // Typed values of the current record; a null reads as "", 0, false or an invalid date.
    // Dates and times read as strings come in the short date and long time formats.
    // Date-times from a database carry no zone: AsDateTime gives the stored wall time with
    // Qt::UTC as its time zone (use date() and time(); no zone rule shifts them). A time alone
    // sits on 1899-12-30. A value that does not convert raises EDatabaseError.
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;  // blob content
    const QVariant& Value() const;

    // Formatted for display, honouring the display format.
    QString DisplayText() const;
    const QString& DisplayFormat() const { return m_def.displayFormat; }
    void SetDisplayFormat(const QString& format) { m_def.displayFormat = format; }
    QString DisplayLabel() const { return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel; }
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { m_def.displayWidth = width; }
    FieldAlignment Alignment() const;
    bool Visible() const { return m_def.visible; }
    void SetVisible(bool visible) { m_def.visible = visible; }

    const FieldDef& Def() const { return m_def; }
    int Column() const { return m_column; }

private:
    friend class DataSet;
    DataSet* m_dataSet;
    int m_index;
    int m_column;
    FieldDef m_def;
};

// A cursor over records with named, typed fields. A component: its name prefixes
// dataset-qualified field names in expressions, and a report that refers to it is told when
// it is destroyed. Failures raise EDatabaseError with a message naming what was wrong.
class DataSet : public Component {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    VM_DEFAULT(Active, "false")

public:
    explicit DataSet(Component* owner = nullptr);
    ~DataSet() override;

    bool Active() const { return m_active; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    // Cursor moves. `Next` on the last record sets Eof and stays on that record, whose fields
    // stay readable; `Prior` then moves to the record before it and a following `Next`
    // returns to the same record.
    // Moving a closed dataset raises EDatabaseError.
    void First();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // Number of records; may run a count on the server. Raises on failure (also when closed).
    virtual int RecordCount() = 0;

    int FieldCount() const { return int(m_fields.size()); }
    Field* Fields(int index) const { return m_fields.at(size_t(index)).get(); }
    // By name without regard to case; nullptr when none, never raises.
    Field* FindField(const QString& name) const;
    // Raises EDatabaseError naming the field and the dataset when none matches.
    Field* FieldByName(const QString& name) const;
    // True when the layer creates the field objects itself (no persistent definitions): such
    // fields may be replaced on reopen, so callers keep the index, not the pointer.
    bool DefaultFields() const { return m_fieldDefs.empty(); }

    // Persistent field definitions that override the driver's (see FieldDef).
    void SetFieldDefs(std::vector<FieldDef> defs);
    const std::vector<FieldDef>& FieldDefs() const { return m_fieldDefs; }

    // Value of column `index` (the driver's column order: Field::Column(), which differs from
    // Field::Index() when persistent definitions reorder or leave out columns) at the current
    // record; an invalid QVariant is a null. Adapters return a null for a closed dataset, an
    // empty one, or an index out of range. Field::Value() is the usual way in.
    virtual const QVariant& ColumnValue(int index) const = 0;

    // The dataset's name for messages: its component name, or its class when unnamed.
    QString DisplayName() const;

    // Datasets whose parameters come from this one's current record (master/detail); told
    // after every move and on open and close.
    void AddDetail(DataSet* detail);
    void RemoveDetail(DataSet* detail);

protected:
    void Loaded() override;
    // Adapters implement these. DoOpen returns the columns (name, driver kind, size); the cursor
    // is then positioned by DoFirst. DoFirst/DoNext/DoPrior return false when there is no such
    // record (the cursor then stays where it was).
    struct Column {
        QString name;
        FieldKind kind = FieldKind::Unknown;
        int size = 0;
    };
    virtual std::vector<Column> DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual bool DoFirst() = 0;
    virtual bool DoNext() = 0;
    virtual bool DoPrior() = 0;
    // A master this dataset follows moved (or opened, or closed).
    virtual void MasterChanged(DataSet* master) { Q_UNUSED(master); }
    void Notification(Component* component, Operation operation) override;
    void NotifyDetails();
    // Raises EDatabaseError unless the dataset is open (names the operation).
    void CheckActive(const char* operation) const;
    static const QVariant& NullValue();

private:
    void BuildFields(const std::vector<Column>& columns);
    void AfterMove(bool moved);

    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<FieldDef> m_fieldDefs;
    std::vector<DataSet*> m_details;
    bool m_active = false;
    bool m_streamedActive = false;
    bool m_eof = true;
    bool m_bof = true;
};

}  // namespace vp
