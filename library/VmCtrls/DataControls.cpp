/*
 * Data-bound and computed labels whose printed text is rebuilt for each record. TVmDBText looks
 * its field up once when a run begins, then formats the current record's value at every print;
 * memo fields print as separate lines. TVmSysData prints its fixed text followed by a value read
 * at print time, such as the time, a page number or a record count. TVmExpr compiles its
 * expression when a run begins and registers with a controller that notifies it for each record,
 * so its totals can build up. All three depend on the order BeginPrinting, then one PrintAt per
 * record, then EndPrinting, which puts the design caption back.
 */
#include "library/VmCtrls/VmCtrls.h"

#include "platform/data/DataSet.h"
#include "platform/core/Locale.h"
#include "library/Vm3Const/Vm3Const.h"

#include <QDateTime>

namespace {

// Shared text table for the system-data names, the empty-expression caption and the page-of-pages
// pattern.
const VmCtrlsTexts& Texts()
{
    return Vm3Const().ctrls;
}

// Lines of a memo value, split at carriage return, line feed or the pair; a final line break
// ends the last line rather than starting an empty one.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(line);
            line.clear();
            // A CR LF pair is one break, not two, so Windows text yields no extra empty lines.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    // Only a trailing empty line is dropped: "a\r\nb\n" gives a and b, while "a\n\nb" keeps its
    // empty middle line.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// Kinds whose values keep their designed alignment when the label reads right to left; see
// UseRightToLeftAlignment.
bool IsNumberOrDateKind(vp::FieldKind kind)
{
    using K = vp::FieldKind;
    switch (kind) {
    case K::Integer:
    case K::SmallInt:
    case K::Word:
    case K::AutoInc:
    case K::Float:
    case K::Currency:
    case K::BCD:
    case K::Date:
    case K::Time:
    case K::DateTime:
        return true;
    default:
        return false;
    }
}

// The number or date a field's text shows, for exports that keep values; null for the rest.
QVariant ExportValue(const vp::Field& field)
{
    using K = vp::FieldKind;
    if (field.IsNull())
        return QVariant();
    switch (field.Kind()) {
    case K::Integer:
    case K::SmallInt:
    case K::Word:
    case K::AutoInc:
    case K::LargeInt:
        // Every integer kind is exported as a double, so export filters see one numeric type for
        // all numbers.
        return double(field.AsLargeInt());
    case K::Float:
    case K::Currency:
    case K::BCD:
        return field.AsFloat();
    case K::Date:
        return field.AsDateTime().date();
    case K::Time:
        return field.AsDateTime().time();
    case K::DateTime:
        return field.AsDateTime();
    default:
        return QVariant();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVmDBText
// ---------------------------------------------------------------------------------------------

TVmDBText::TVmDBText(vp::Component* owner) : TVmCustomLabel(owner) {}

TVmDBText::~TVmDBText() = default;

// Setting the same dataset again is a no-op.
void TVmDBText::SetDataSet(vp::DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet.Set(dataSet);
}

void TVmDBText::SetDataField(const QString& field)
{
    // The field name also serves as the design caption.
    m_dataField = field;
    SetCaption(field);
}

void TVmDBText::Notification(vp::Component* component, vp::Operation operation)
{
    TVmCustomLabel::Notification(component, operation);
    // Clears the cached field whenever the component being removed is the bound dataset, so no
    // pointer into a freed dataset outlives it.
    if (operation == vp::Operation::Remove && m_dataSet.Removed(component)) {
        m_boundField = nullptr;
        m_bound = false;
    }
}

bool TVmDBText::UseRightToLeftAlignment() const
{
    if (BiDiMode() != bdRightToLeft)
        return false;
    // With no bound field the alignment is swapped as for plain text; a bound number or date keeps
    // its side.
    return !(m_boundField && IsNumberOrDateKind(m_boundField->Kind()));
}

void TVmDBText::BeginPrinting()
{
    TVmCustomLabel::BeginPrinting();
    // Binding state is reset first, so a missing dataset or field leaves the label unbound and
    // printing blank.
    m_boundField = nullptr;
    m_bound = false;
    m_memoMode = false;
    if (!m_dataSet)
        return;
    m_boundField = m_dataSet->FindField(m_dataField);
    if (!m_boundField)
        return;
    // The index lets PrintAt find the field again after the dataset has recreated its field
    // objects.
    m_boundIndex = m_boundField->Index();
    m_bound = true;
    m_memoMode = vp::IsBlobKind(m_boundField->Kind());
    // A blob prints through its lines, so the caption text is emptied and is not printed as well.
    if (m_memoMode)
        SetPrintText(QString());
}

QString TVmDBText::FormattedValue() const
{
    // Callers check for a bound field first; m_boundField is never null here.
    const vp::Field* field = m_boundField;
    using K = vp::FieldKind;
    const K kind = field->Kind();
    if (m_mask.isEmpty() || kind == K::String)
        return field->DisplayText();
    if (kind == K::Integer || kind == K::AutoInc || kind == K::SmallInt || kind == K::Word)
        return vp::TryFormatFloat(m_mask, field->AsInteger()).value_or(QString());
    if (vp::IsFloatKind(kind))
        return vp::TryFormatFloat(m_mask, field->AsFloat()).value_or(QString());
    if (kind == K::DateTime || kind == K::Date || kind == K::Time)
        return vp::FormatDateTime(m_mask, field->AsDateTime());
    // Kinds without a mask rule, such as booleans and blobs, fall back to the field's display
    // text.
    return field->DisplayText();
}

void TVmDBText::PrintAt(const TVmPrintContext& context, int x, int y)
{
    if (!IsPrintEnabled())
        return;
    // If no field was found when the run began, nothing prints, even if the dataset gains the
    // field later.
    if (!m_bound) {
        m_boundField = nullptr;
    } else if (m_dataSet && m_dataSet->DefaultFields()) {
        // Reopening a dataset that makes its own fields replaces the field objects.
        m_boundField = m_boundIndex >= 0 && m_boundIndex < m_dataSet->FieldCount()
                           ? m_dataSet->Fields(m_boundIndex)
                           : nullptr;
    }
    // Cleared first, so that a blank or unreadable record cannot export the previous record's
    // value.
    SetExportValue(QVariant());
    if (!m_boundField) {
        SetPrintText(QString());
    } else {
        try {
            if (m_memoMode) {
                // Memo text is split at every break style; see SplitLines.
                SetLines(SplitLines(m_boundField->AsString()));
            } else {
                SetPrintText(FormattedValue());
                // Only an export keeps values: a run into pages does not read them.
                if (context.TextSink())
                    SetExportValue(ExportValue(*m_boundField));
            }
        } catch (...) {
            // A value that cannot be read or formatted prints as nothing for this record.
            SetPrintText(QString());
            // Old memo lines are cleared too, so they do not print again under this record.
            if (m_memoMode)
                SetLines(QStringList());
        }
    }
    // The new text must be laid out again before the base class prints it.
    InvalidateLayout();
    TVmCustomLabel::PrintAt(context, x, y);
}

void TVmDBText::EndPrinting()
{
    // The field pointer is valid only for the run and is dropped before the dataset can close.
    m_boundField = nullptr;
    TVmCustomLabel::EndPrinting();
    // Only the caption shows the component's name in place of a missing field name: the run
    // leaves the design as it found it.
    SetCaption(m_dataField.isEmpty() ? Name() : m_dataField);
}

// ---------------------------------------------------------------------------------------------
// TVmSysData
// ---------------------------------------------------------------------------------------------

TVmSysData::TVmSysData(vp::Component* owner) : TVmCustomLabel(owner)
{
    // The caption shows "(name)" from construction, before any data type is chosen.
    ShowDesignCaption();
}

QString TVmSysData::DataName(TVmSysDataType data)
{
    const VmCtrlsTexts& t = Texts();
    switch (data) {
    case vmsTime:
        return t.SysTime;
    case vmsDate:
        return t.SysDate;
    case vmsDateTime:
        return t.SysDateTime;
    case vmsPageNumber:
        return t.SysPageNumber;
    case vmsReportTitle:
        return t.SysReportTitle;
    case vmsDetailCount:
        return t.SysDetailCount;
    case vmsDetailNo:
        return t.SysDetailNo;
    case vmsPageOfPages:
        return t.SysPageOfPages;
    }
    // A value outside the enumeration gives an empty name.
    return QString();
}

void TVmSysData::ShowDesignCaption()
{
    // For text "Page: " and vmsPageNumber this gives "Page: (" followed by the page-number name
    // and ")".
    SetCaption(m_text + u'(' + DataName(m_data) + u')');
}

void TVmSysData::SetData(TVmSysDataType data)
{
    m_data = data;
    ShowDesignCaption();
}

void TVmSysData::SetText(const QString& text)
{
    m_text = text;
    ShowDesignCaption();
}

QString TVmSysData::SystemValue() const
{
    // Without an owner report, counters print 0 and the title prints empty.
    TCustomVellum* report = OwnerReport();
    switch (m_data) {
    case vmsTime:
        return vp::FormatDateTime(QStringLiteral("t"), QDateTime::currentDateTime());
    case vmsDate:
        return vp::FormatDateTime(QStringLiteral("c"),
                                  QDateTime(QDate::currentDate(), QTime(0, 0)));
    case vmsDateTime:
        return vp::FormatDateTime(QStringLiteral("c"), QDateTime::currentDateTime());
    case vmsPageNumber:
        return QString::number(report ? report->PageCounter() : 0);
    case vmsReportTitle:
        return report ? report->ReportTitle() : QString();
    case vmsDetailCount: {
        auto* vellum = qobject_cast<TVellum*>(report);
        // A report that is not a TVellum counts as one record.
        return QString::number(vellum ? vellum->RecordCount() : 1);
    }
    case vmsDetailNo: {
        auto* controller =
            report ? qobject_cast<TVmController*>(report->MainController()) : nullptr;
        return QString::number(controller ? controller->DetailCounter : 0);
    }
    case vmsPageOfPages:
        // The pattern gets the current page first, then the total; UsesPageTotal reports that a
        // total is needed.
        return Texts().PageOfPages.arg(report ? report->PageCounter() : 0)
            .arg(report ? report->PageTotal() : 0);
    }
    return QString();
}

void TVmSysData::PrintAt(const TVmPrintContext& context, int x, int y)
{
    // The caption is overwritten at every print; EndPrinting restores the design caption.
    SetCaption(m_text + SystemValue());
    TVmCustomLabel::PrintAt(context, x, y);
}

bool TVmSysData::UsesPageTotal() const
{
    return m_data == vmsPageOfPages;
}

void TVmSysData::EndPrinting()
{
    TVmCustomLabel::EndPrinting();
    // The base class runs first, then the "(name)" design caption is shown again.
    ShowDesignCaption();
}

// ---------------------------------------------------------------------------------------------
// TVmExpr
// ---------------------------------------------------------------------------------------------

TVmExpr::TVmExpr(vp::Component* owner)
    : TVmCustomLabel(owner), m_evaluator(std::make_unique<TVmEvaluator>())
{
    SetExpression(QString());
}

TVmExpr::~TVmExpr() = default;

void TVmExpr::SetExpression(const QString& expression)
{
    m_expression = expression;
    // An empty expression shows the "None" text in parentheses.
    SetCaption(expression.isEmpty() ? u'(' + Texts().None + u')' : expression);
}

void TVmExpr::SetMask(const QString& mask)
{
    m_mask = mask;
    // The mask changes only printed numbers; this call just refreshes the caption.
    SetExpression(m_expression);
}

void TVmExpr::SetMaster(vp::Component* master)
{
    if (m_master == master)
        return;
    m_master.Set(master);
}

void TVmExpr::Notification(vp::Component* component, vp::Operation operation)
{
    TVmCustomLabel::Notification(component, operation);
    // The master reference is cleared if the removed component is the master.
    if (operation == vp::Operation::Remove)
        m_master.Removed(component);
}

void TVmExpr::BeginPrinting()
{
    TVmCustomLabel::BeginPrinting();
    TCustomVellum* report = OwnerReport();
    // Datasets and functions must be attached before Compile so that names in the expression can
    // resolve.
    m_evaluator->DatasetList = report ? report->RunDataSets() : nullptr;
    m_evaluator->LocalEnvironment = report ? report->Functions() : nullptr;
    m_evaluator->Compile(m_expression);

    TVmCustomController* controller = nullptr;
    // A TVellum master or a subdetail master supplies its own controller; with no master, only an
    // expression with totals falls back to the report's main controller.
    if (auto* masterReport = qobject_cast<TVellum*>(m_master))
        controller = masterReport->MainController();
    else if (auto* sub = qobject_cast<TVmSubDetail*>(m_master))
        controller = sub->Controller();
    else if (!m_master && m_evaluator->HasTotals() && report)
        controller = report->MainController();
    if (controller)
        controller->AddExpressionClient(this);
    // Totals are reset after registering, so each run starts counting from zero.
    m_evaluator->ClearTotals();
}

void TVmExpr::PrintAt(const TVmPrintContext& context, int x, int y)
{
    if (!IsPrintEnabled())
        return;
    const TVmEvResult r = m_evaluator->Compute();
    QString text;
    switch (r.ValueKind) {
    case evkInteger:
        // The mask applies only to numeric results; without one, the evaluator's own text form is
        // used.
        text = m_mask.isEmpty() ? ResultToText(r) : vp::FormatFloat(m_mask, r.IntValue);
        break;
    case evkFloat:
        text = m_mask.isEmpty() ? ResultToText(r) : vp::FormatFloat(m_mask, r.FloatValue);
        break;
    case evkString:
    case evkError:
        text = r.Text();
        break;
    case evkBoolean:
        text = r.BoolValue ? QStringLiteral("True") : QStringLiteral("False");
        break;
    }
    SetPrintText(text);
    // A value is kept only in an export run, and only for numeric results.
    SetExportValue(!context.TextSink()          ? QVariant()
                   : r.ValueKind == evkInteger ? QVariant(double(r.IntValue))
                   : r.ValueKind == evkFloat   ? QVariant(double(r.FloatValue))
                                               : QVariant());
    InvalidateLayout();
    TVmCustomLabel::PrintAt(context, x, y);
    // A text continued on the next page computes its value again: the totals stay until the
    // last part has printed.
    if (m_resetAfterPrint && PrintComplete)
        m_evaluator->ClearTotals();
}

void TVmExpr::ReportNotify(QObject* sender, int code)
{
    TVmCustomLabel::ReportNotify(sender, code);
    // Code 0 adds the current record to the running totals.
    if (code == 0)
        m_evaluator->AccumulateRecord();
}

bool TVmExpr::UsesPageTotal() const
{
    // Reports whether the expression text refers to the page total.
    return TCustomVellum::MentionsPageTotal(m_expression);
}

void TVmExpr::EndPrinting()
{
    // The evaluator is detached from the run's datasets and its compiled state is discarded, then
    // the caption shows the expression again.
    m_evaluator->DatasetList = nullptr;
    m_evaluator->Discard();
    TVmCustomLabel::EndPrinting();
    SetExpression(m_expression);
}
