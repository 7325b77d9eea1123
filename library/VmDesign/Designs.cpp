/*
 * Loads a design from a file or from text into a new form, saves a component tree as text or to a
 * file, and finds the reports a form holds. Every load and save first makes sure the registry is
 * filled.
 */
#include "library/VmDesign/VmDesign.h"

#include "library/Vellum/Vellum.h"

#include <QFile>
#include <QSaveFile>

using vp::design::DesignError;

std::unique_ptr<vp::design::Form> VmLoadDesignText(const QByteArray& text, const QString& name,
                                                  const vp::design::Handlers& handlers)
{
    VmRegisterDesignClasses();
    auto form = std::make_unique<vp::design::Form>();
    // Parse runs before Load, so a syntax error throws before anything is built. If loading
    // throws, the unique_ptr destroys the half-filled form.
    vp::design::Load(vp::design::Parse(text, name), form.get(), handlers, name);
    return form;
}

std::unique_ptr<vp::design::Form> VmLoadDesign(const QString& path, const vp::design::Handlers& handlers)
{
    VmRegisterDesignClasses();
    auto form = std::make_unique<vp::design::Form>();
    vp::design::LoadFile(path, form.get(), handlers);
    return form;
}

QByteArray VmSaveDesignText(const vp::Component* root)
{
    VmRegisterDesignClasses();
    return vp::design::Print(vp::design::Save(root));
}

void VmSaveDesign(const vp::Component* root, const QString& path)
{
    const QByteArray text = VmSaveDesignText(root);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw DesignError(path, 0, QStringLiteral("cannot write the design: %1").arg(file.errorString()));
}

QList<TCustomVellum*> VmDesignReports(const vp::Component* form)
{
    QList<TCustomVellum*> reports;
    // The const_cast lets qobject_cast return a non-const report. The form comes first when it is
    // itself a report, so a standalone report is found too.
    if (auto* self = qobject_cast<TCustomVellum*>(const_cast<vp::Component*>(form)))
        reports << self;
    for (vp::Component* c : form->ComponentList())
        if (auto* report = qobject_cast<TCustomVellum*>(c))
            reports << report;
    return reports;
}

TCustomVellum* VmFindDesignReport(const vp::Component* form, const QString& name)
{
    const QList<TCustomVellum*> reports = VmDesignReports(form);
    // With no name, the report is returned only when there is exactly one; no reports, or several,
    // give nullptr. With a name, the first match in the form's order wins.
    if (name.isEmpty())
        return reports.size() == 1 ? reports.front() : nullptr;
    for (TCustomVellum* report : reports)
        if (report->Name().compare(name, Qt::CaseInsensitive) == 0)
            return report;
    return nullptr;
}
