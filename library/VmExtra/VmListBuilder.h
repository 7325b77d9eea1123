#pragma once

// A list report: one column per field of a dataset, a header row of captions over a detail row
// of values.

#include "library/VmExtra/VmBuilder.h"
#include "platform/data/DataSet.h"

#include <QStringList>

#include <vector>

class TVmExpr;

// Adds one column per field to the report TVmBuilder makes (or to the caller's report): an
// underlined caption in the column header band sized to the field's display width in capital
// "X"s, and the field's value below it in the detail band. Columns that overflow a portrait
// page turn the page to landscape once; columns that overflow even that are left out.
class TVmListBuilder : public TVmBuilder {
    Q_OBJECT

public:
    explicit TVmListBuilder(vp::Component* owner = nullptr);
    ~TVmListBuilder() override;

    // The dataset listed; not owned.
    vp::DataSet* SourceDataSet() const { return m_dataSet; }
    void SetSourceDataSet(vp::DataSet* dataSet) { m_dataSet.Set(dataSet); }
    // The fields listed, by name and in order; empty lists every visible field.
    const QStringList& ColumnFields() const { return m_columnFields; }
    void CopyFieldNames(const QStringList& names) { m_columnFields = names; }

    // Building needs a dataset: without one the builder stays (or becomes) not built.
    void SetBuilt(bool built) override;

    // Whether a field can have a column: a value the report's expressions can read, under a
    // name an expression can refer to. Blobs, kinds the evaluator has no value for, and names
    // with blanks or any of / \ & % - ] . cannot.
    static bool Listable(const vp::Field& field);

protected:
    // Turns on the detail and column header bands, adds the columns (a name the dataset lacks
    // raises the dataset's error and ends the build), sets the row height and names what was
    // added.
    virtual void AddColumns();
    void AddColumn(vp::Field* field);
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    // Refers the detail expressions to the dataset by name where it has one, so that a field
    // name another dataset of the form shares prints from the dataset listed.
    void QualifyExpressions();

    vp::WatchedRef<vp::DataSet> m_dataSet{this};
    QStringList m_columnFields;
    // The height of the last header label added: the row height of the bands.
    int m_rowHeight = 0;
    // The detail expressions of the build in progress, with the field each shows.
    struct ColumnValue {
        TVmExpr* expression;
        QString fieldName;
    };
    std::vector<ColumnValue> m_values;
};
