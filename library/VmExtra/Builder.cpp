/*
 * Builds a report skeleton and tracks whether the builder owns it. SetBuilt(true) runs
 * BuildReport, which creates a hidden TVellum under the builder's owner unless a report was given,
 * then sets its orientation and font, adds a bold centred title when a heading is set and a
 * page-number expression in the page footer. m_ownsReport decides whether ReleaseReport deletes
 * the report. TakeReport and a Remove notification for the report both clear it, so the destructor
 * never deletes a report that was handed over or already destroyed.
 */
#include "library/VmExtra/VmBuilder.h"

#include "library/Vm3Const/Vm3Const.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExtra/VmExtra_p.h"
#include "library/Vellum/Vellum.h"
#include "platform/core/Rounding.h"
#include "platform/gui/Font.h"

namespace {

// The page footer's expression prints the text as a string literal, and the expression
// language has no way to write a quote inside one: a translated "Page" that holds an
// apostrophe gets the typographic one, which reads the same.
QString PageNumberExpression()
{
    QString page = Vm3Const().preview.Page;
    page.replace(QLatin1Char('\''), QChar(0x2019));
    // "Page" gives 'Page ' + PageNumber; "Page's" gives 'Page’s ' + PageNumber.
    return QLatin1Char('\'') + page + QStringLiteral(" ' + PageNumber");
}

// The stem of a component's generated name: its class name without a namespace and without
// the "T" our class names start with ("TVmLabel" gives "VmLabel").
QString NameBase(const vp::Component* component)
{
    QString base = QString::fromLatin1(component->metaObject()->className());
    if (const qsizetype colons = base.lastIndexOf(QStringLiteral("::")); colons >= 0)
        base = base.mid(colons + 2);
    // The second letter must be upper case, so a class named "Table" keeps its T and a one-letter
    // name is kept whole.
    if (base.size() > 1 && base.front() == QLatin1Char('T') && base.at(1).isUpper())
        base.remove(0, 1);
    return base;
}

}  // namespace

TVmBuilder::TVmBuilder(vp::Component* owner)
    : vp::Component(owner)
    , m_baseFont(std::make_unique<vp::Font>())
{
    m_baseFont->SetName(QStringLiteral("Arial"));
    m_baseFont->SetSize(8);
    SetPageOrientation(poPortrait);
}

TVmBuilder::~TVmBuilder()
{
    BeginDestroy();
    ReleaseReport();
}

void TVmBuilder::SetBuiltReport(TCustomVellum* report)
{
    // Releasing the same report it already holds would delete a report the builder created and
    // then store the freed pointer.
    if (m_built || report == m_report)
        return;
    ReleaseReport();
    m_report.Set(report);
}

void TVmBuilder::SetPageOrientation(TPrinterOrientation orientation)
{
    m_orientation = orientation;
    if (m_built && m_report)
        m_report->Page()->SetOrientation(orientation);
}

void TVmBuilder::SetHeading(const QString& heading)
{
    m_heading = heading;
    if (m_built && m_report)
        m_report->SetReportTitle(heading);
}

void TVmBuilder::SetBuilt(bool built)
{
    if (built == m_built)
        return;
    if (built)
        BuildReport();
    else
        ReleaseReport();
    // Set only after building. BuildReport keeps a given report, so a given report is added to
    // rather than replaced.
    m_built = built;
}

TCustomVellum* TVmBuilder::TakeReport()
{
    if (!m_built)
        return nullptr;
    TCustomVellum* report = m_report;
    // Forgetting the report and its ownership keeps the destructor's ReleaseReport from deleting
    // what the caller now holds.
    m_report.Set(nullptr);
    m_ownsReport = false;
    m_built = false;
    return report;
}

void TVmBuilder::NameUnnamedComponents()
{
    if (!m_report)
        return;
    // Components belong to the report's owner when it has one, as BuildReport creates the report
    // under the builder's owner.
    vp::Component* holder = m_report->Owner() ? m_report->Owner() : m_report.Get();
    // The loop runs over this copy, taken before any component is renamed.
    const std::vector<vp::Component*> owned = holder->ComponentList();
    for (vp::Component* component : owned)
        if (component->Name().isEmpty())
            component->SetName(vp::Component::MakeUniqueName(holder, NameBase(component)));
}

void TVmBuilder::BuildReport()
{
    if (m_report)
        return;
    // Owned by the builder's owner rather than by the builder, so a taken report outlives the
    // builder.
    auto* report = new TVellum(Owner());
    m_report.Set(report);
    m_ownsReport = true;
    if (auto* parent = qobject_cast<vp::Control*>(Owner()))
        report->SetParent(parent);
    report->SetVisible(false);
    report->Page()->SetOrientation(m_orientation);
    report->Font()->SetSpec(m_baseFont->Spec());

    TVellumBands* bands = report->Bands();
    if (!m_heading.isEmpty()) {
        bands->SetHasTitle(true);
        auto* title = AppendPrintable<TVmLabel>(bands->BandByIndex(1));
        title->SetAutoSize(true);
        title->SetAlignment(taCenter);
        title->SetAlignToBand(true);
        vp::FontSpec font = title->Font()->Spec();
        font.name = QStringLiteral("Arial");
        font.size = 14;
        font.style = vp::FontStyle::Bold;
        title->Font()->SetSpec(font);
        title->SetCaption(m_heading);
    }

    const bool hadFooter = bands->HasPageFooter();
    bands->SetHasPageFooter(true);
    TVmCustomBand* footer = bands->BandByIndex(6);
    auto* pageNumber = AppendPrintable<TVmExpr>(footer);
    pageNumber->SetAlignment(taRightJustify);
    pageNumber->SetAlignToBand(true);
    pageNumber->SetExpression(PageNumberExpression());
    // Only a footer this build added is resized: a page number 14 high gives a footer of 21. A
    // given report keeps its own footer height.
    if (!hadFooter)
        footer->SetHeight(int(vp::RoundHalfEven(1.5L * pageNumber->Height())));
}

void TVmBuilder::Notification(vp::Component* component, vp::Operation operation)
{
    // A report destroyed elsewhere must not be deleted again by ReleaseReport.
    if (operation == vp::Operation::Remove && m_report.Removed(component))
        m_ownsReport = false;
    vp::Component::Notification(component, operation);
}

void TVmBuilder::ReleaseReport()
{
    TCustomVellum* report = m_report;
    const bool owned = m_ownsReport;
    // The reference is cleared before the delete, so nothing is left pointing at the destroyed
    // report.
    m_report.Set(nullptr);
    m_ownsReport = false;
    if (owned)
        delete report;
}
