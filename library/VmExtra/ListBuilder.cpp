#include "library/VmExtra/VmListBuilder.h"

#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExtra/VmExtra_p.h"
#include "library/Vellum/Vellum.h"
#include "platform/core/Rounding.h"
#include "platform/data/DataSet.h"

#include <algorithm>

namespace {

TAlignment ToAlignment(vp::FieldAlignment alignment)
{
    switch (alignment) {
    case vp::FieldAlignment::Right:
        return taRightJustify;
    case vp::FieldAlignment::Center:
        return taCenter;
    case vp::FieldAlignment::Left:
        break;
    }
    return taLeftJustify;
}

// The field's display width in characters, limited to what the paper's longer side holds in
// the label's font: a wider column is left out in any orientation, and a display width of
// millions would otherwise make a caption of millions of "X"s to measure.
int ClampedDisplayWidth(const vp::Field& field, const TVmLabel& label, TCustomVellum& report)
{
    TVmPage* page = report.Page();
    page->SwitchToPixels();
    const long double longest = std::max(page->Width(), page->Length());
    page->RestoreUnits();
    // Measured over a run of Xs, rounded down: one X alone measures wider than its share of a
    // run, and the limit must not cut a column that would not fit anyway down to one that does.
    const int sample = 100;
    const int charWidth = std::max(1, label.MeasureText(QString(sample, QLatin1Char('X'))) / sample);
    const long double limit = std::max(0.0L, longest) / charWidth + 2;
    return int(std::clamp<long double>(field.DisplayWidth(), 0, limit));
}

int OneAndAHalf(int height)
{
    return int(vp::RoundHalfEven(1.5L * height));
}

}  // namespace

TVmListBuilder::TVmListBuilder(vp::Component* owner)
    : TVmBuilder(owner)
{
}

TVmListBuilder::~TVmListBuilder() = default;

void TVmListBuilder::SetBuilt(bool built)
{
    if (built == IsBuilt())
        return;
    if (built && m_dataSet) {
        TVmBuilder::SetBuilt(true);
        AddColumns();
    } else {
        TVmBuilder::SetBuilt(false);
    }
}

bool TVmListBuilder::Listable(const vp::Field& field)
{
    switch (field.Kind()) {
    case vp::FieldKind::String:
    case vp::FieldKind::Integer:
    case vp::FieldKind::SmallInt:
    case vp::FieldKind::Word:
    case vp::FieldKind::AutoInc:
    case vp::FieldKind::Float:
    case vp::FieldKind::Currency:
    case vp::FieldKind::BCD:
    case vp::FieldKind::Boolean:
    case vp::FieldKind::Date:
    case vp::FieldKind::Time:
    case vp::FieldKind::DateTime:
        break;
    default:
        return false;
    }
    const QString& name = field.FieldName();
    if (name.isEmpty())
        return false;
    // "]" would end the field reference early and "." would split it into a dataset and a
    // field; the rest are what the expression language cannot take in a name.
    static const QString kRefused = QStringLiteral("/\\&%-].");
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c.isSpace() || kRefused.contains(c); });
}

void TVmListBuilder::AddColumns()
{
    TCustomVellum* report = BuiltReport();
    if (!report || !m_dataSet)
        return;
    TVellumBands* bands = report->Bands();
    const bool hadDetail = bands->HasDetail();
    const bool hadHeader = bands->HasColumnHeader();
    bands->SetHasDetail(true);
    bands->SetHasColumnHeader(true);
    m_rowHeight = int(vp::RoundHalfEven(bands->BandByIndex(4)->Height() / 1.5L));
    if (auto* vellum = qobject_cast<TVellum*>(report))
        vellum->SetDataSet(m_dataSet);

    m_values.clear();
    if (m_columnFields.isEmpty()) {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i)
            if (m_dataSet->Fields(i)->Visible())
                AddColumn(m_dataSet->Fields(i));
    } else {
        for (const QString& name : std::as_const(m_columnFields))
            AddColumn(m_dataSet->FieldByName(name));
    }

    if (!hadDetail)
        bands->BandByIndex(4)->SetHeight(OneAndAHalf(m_rowHeight));
    if (!hadHeader)
        bands->BandByIndex(3)->SetHeight(OneAndAHalf(m_rowHeight));
    NameUnnamedComponents();
    QualifyExpressions();
    m_values.clear();
}

void TVmListBuilder::AddColumn(vp::Field* field)
{
    TCustomVellum* report = BuiltReport();
    if (!report || !field || !Listable(*field))
        return;
    TVmCustomBand* header = report->Bands()->BandByIndex(3);
    TVmCustomBand* detail = report->Bands()->BandByIndex(4);

    auto* caption = AppendPrintable<TVmLabel>(header);
    caption->SetAutoSize(true);
    caption->SetCaption(QString(ClampedDisplayWidth(*field, *caption, *report), QLatin1Char('X')));
    // Measured once the "X"s have sized it: the rows are as high as the caption.
    m_rowHeight = caption->Height();
    caption->SetAutoSize(false);
    caption->SetCaption(field->DisplayName());
    caption->Frame()->SetDrawBottom(true);

    auto* value = AppendPrintable<TVmExpr>(detail);
    value->SetAutoSize(false);
    value->SetExpression(QLatin1Char('[') + field->FieldName() + QLatin1Char(']'));
    // As high as the caption: an expression lower than one line of its font prints nothing.
    value->SetBounds(caption->Left(), value->Top(), caption->Width(), caption->Height());
    value->SetAlignment(ToAlignment(field->Alignment()));

    const int right = value->Left() + value->Width();
    if (detail->Width() < right && PageOrientation() == poPortrait)
        SetPageOrientation(poLandscape);
    if (detail->Width() < right) {
        delete caption;
        delete value;
        return;
    }
    m_values.push_back({value, field->FieldName()});
}

void TVmListBuilder::QualifyExpressions()
{
    const QString set = m_dataSet ? m_dataSet->Name() : QString();
    if (set.isEmpty() || set.contains(QLatin1Char('.')) || set.contains(QLatin1Char(']')))
        return;
    for (const ColumnValue& column : m_values)
        column.expression->SetExpression(QLatin1Char('[') + set + QLatin1Char('.') + column.fieldName +
                                         QLatin1Char(']'));
}

void TVmListBuilder::Notification(vp::Component* component, vp::Operation operation)
{
    if (operation == vp::Operation::Remove)
        m_dataSet.Removed(component);
    TVmBuilder::Notification(component, operation);
}
