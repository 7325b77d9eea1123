/*
 * Loads one hidden report form for each class in FormClasses when constructed. Each entry holds
 * the form's design object, the report the example loader returns for it, or the text of why
 * loading failed. Find matches class names without regard to case, and Report, LoadError and
 * LoadErrors only read the entries and never load again.
 */
#include "demo/app/DemoForms.h"

#include "demo/app/ErrorText.h"
#include "demo/examples/Examples.h"
#include "library/Vellum/Vellum.h"
#include "platform/design/DesignForm.h"

TDemoReportForms::TDemoReportForms()
{
    for (const QString& formClass : FormClasses()) {
        Entry entry;
        entry.formClass = formClass;
        const VmExampleReport* example = VmFindExampleForm(formClass);
        if (!example) {
            // A class with no example design still gets an entry, holding only the error, so
            // lookups can say why.
            entry.error = QStringLiteral("No design for the form %1").arg(formClass);
        } else {
            auto form = std::make_unique<vp::design::Form>();
            try {
                entry.report = VmLoadExample(*example, form.get());
                // The form is kept only when loading succeeds; on a throw, the unique_ptr frees it
                // at the end of this scope and the entry keeps just the error text.
                entry.form = std::move(form);
            } catch (...) {
                entry.error = ErrorText(std::current_exception());
            }
        }
        m_forms.push_back(std::move(entry));
    }
}

// The forms go last first, as an application frees its forms.
TDemoReportForms::~TDemoReportForms()
{
    // Popping from the back frees the forms in the reverse of the order they were loaded.
    while (!m_forms.empty())
        m_forms.pop_back();
}

const QStringList& TDemoReportForms::FormClasses()
{
    static const QStringList classes{
        QStringLiteral("TfrmMasterDetail"), QStringLiteral("TfrmImageRpt"), QStringLiteral("TfrmExprmemo"),
        QStringLiteral("TfrmBasicMD"),      QStringLiteral("TfrmNeedData"), QStringLiteral("TfrmFormLetter"),
        QStringLiteral("TfrmHistory"),      QStringLiteral("TfrmGrouping"),
    };
    return classes;
}

const TDemoReportForms::Entry* TDemoReportForms::Find(const QString& formClass) const
{
    for (const Entry& entry : m_forms)
        if (entry.formClass.compare(formClass, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

TVellum* TDemoReportForms::Report(const QString& formClass) const
{
    const Entry* entry = Find(formClass);
    return entry ? entry->report : nullptr;
}

QString TDemoReportForms::LoadError(const QString& formClass) const
{
    const Entry* entry = Find(formClass);
    // An unknown class gets its own message, while a known class that loaded gives an empty
    // string.
    return entry ? entry->error : QStringLiteral("No form %1").arg(formClass);
}

QStringList TDemoReportForms::LoadErrors() const
{
    QStringList errors;
    for (const Entry& entry : m_forms)
        if (!entry.error.isEmpty())
            errors << QStringLiteral("%1: %2").arg(entry.formClass, entry.error);
    return errors;
}
