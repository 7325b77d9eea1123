/*
 * Finds example reports in kExampleReports by name or by form class, ignoring case, and loads
 * their designs from a directory that VELLUM_DESIGN_DIR can override. Loading parses the file
 * within size limits and checks its top-level class against the expected form. It then runs the
 * design loader with the example's handlers and requires a report named Vellum1. Each of these
 * failures is raised as a DesignError.
 */
#include "demo/examples/Examples.h"

#include "library/Vellum/Vellum.h"
#include "library/VmDesign/VmDesign.h"

#include <QDir>
#include <QFile>

QString VmExampleDesignDir()
{
    const QString dir = qEnvironmentVariable("VELLUM_DESIGN_DIR");
    // An unset or empty variable falls back to the built-in directory.
    return dir.isEmpty() ? QStringLiteral(VELLUM_EXAMPLE_DESIGN_DIR) : dir;
}

const VmExampleReport* VmFindExample(const QString& name)
{
    // The search is linear and the first match wins, so if two entries differ only in case, the
    // earlier one is returned.
    for (const VmExampleReport& e : kExampleReports)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

const VmExampleReport* VmFindExampleForm(const QString& formClass)
{
    for (const VmExampleReport& e : kExampleReports)
        if (formClass.compare(QLatin1String(e.formClass), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

namespace {

void LoadWith(const QString& path, const vp::design::Object& tree, const VmExampleReport* example,
              vp::design::Form* form)
{
    vp::design::Handlers handlers;
    // The example's hook fills the handler set before loading. With no example, or an example with
    // no hook, the design loads with an empty set.
    if (example && example->handlers)
        example->handlers(handlers, form);
    vp::design::Load(tree, form, handlers, path);
}

vp::design::Object ParseFile(const QString& path)
{
    QFile file(path);
    const vp::design::Limits limits;
    if (!file.open(QIODevice::ReadOnly))
        throw vp::design::DesignError(path, 0, QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    // At most maxBytes + 1 bytes are read, one more than the limit, so an oversized file still
    // reaches Parse longer than maxBytes instead of cut to exactly the limit.
    return vp::design::Parse(file.read(limits.maxBytes + 1), path, limits);
}

}  // namespace

TVellum* VmLoadExample(const VmExampleReport& example, vp::design::Form* form)
{
    VmRegisterDesignClasses();
    const QString path = QDir(VmExampleDesignDir()).filePath(QString::fromLatin1(example.file));
    const vp::design::Object tree = ParseFile(path);
    // The class is checked before anything loads, so a design of the wrong form throws at its top
    // line before any component is created on `form`.
    if (tree.className.compare(QLatin1String(example.formClass), Qt::CaseInsensitive) != 0)
        throw vp::design::DesignError(path, tree.line, QStringLiteral("the design is a %1, not the %2 form")
                                                           .arg(tree.className, QLatin1String(example.formClass)));
    LoadWith(path, tree, &example, form);
    auto* report = qobject_cast<TVellum*>(form->FindComponent(QStringLiteral("Vellum1")));
    if (!report)
        throw vp::design::DesignError(path, 0, QStringLiteral("the design holds no report Vellum1"));
    return report;
}

void VmLoadDesignWithExampleHandlers(const QString& path, vp::design::Form* form)
{
    VmRegisterDesignClasses();
    const vp::design::Object tree = ParseFile(path);
    // The handlers are chosen by the design's own class. A class that matches no example loads
    // with no handlers.
    LoadWith(path, tree, VmFindExampleForm(tree.className), form);
}
