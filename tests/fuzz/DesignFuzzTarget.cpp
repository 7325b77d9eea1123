// libFuzzer entry point for stored designs: the text reader and printer, and the binding of a
// design to the library's classes through the global registry.
//
// Any bytes must end in a loaded form or a DesignError: no crash, no other exception, no hang,
// no unbounded allocation. What loads must also save, and the saved text must load again and
// save to the same bytes; a design a user can open but not save back is a fault as well.
//
// The run stays hermetic: datasets must never reach a database. A design's `Active = True` on
// an SQL dataset (a query or table) is dropped before loading, so those stay closed and the
// rest of the design loads; in-memory data opens as stored. As a second guard, the DBDEMOS
// alias points at a file that does not exist and the environment's own aliases are cleared.
#include "library/VmDesign/VmDesign.h"
#include "platform/core/Locale.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/data/SqlDataSet.h"
#include "platform/design/DesignBinding.h"
#include "platform/design/DesignForm.h"
#include "platform/design/DesignText.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using vp::design::DesignError;
using vp::design::Object;

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings about odd values (a font of size 0, say) are expected from hostile designs.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

bool Prepare()
{
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "design_fuzz";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);  // lives for the whole process
    }
    qInstallMessageHandler(QuietMessages);
    vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
    const QStringList variables = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& variable : variables)
        if (variable.startsWith(QStringLiteral("VELLUM_ALIAS_")))
            qunsetenv(variable.toLatin1().constData());
    vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), QStringLiteral("sqlite:/nonexistent/vellum-design-fuzz.sqlite"));
    VmRegisterDesignClasses();
    return true;
}

[[noreturn]] void Finding(const char* what, const QString& detail, const QByteArray& text)
{
    std::fprintf(stderr, "design fuzz finding: %s\n%s\n--- text ---\n%s\n", what, qPrintable(detail), text.constData());
    std::abort();
}

// Drops `Active` from every SQL dataset of the tree (see the top of this file).
void KeepSqlClosed(Object& object)
{
    const QMetaObject* meta = vp::design::Registry::Global().FindClass(object.className);
    if (meta && meta->inherits(&vp::SqlDataSet::staticMetaObject))
        std::erase_if(object.properties, [](const vp::design::Assignment& a) {
            return a.name.compare(QLatin1String("Active"), Qt::CaseInsensitive) == 0;
        });
    for (Object& child : object.children)
        KeepSqlClosed(child);
}

QByteArray SaveText(const vp::design::Form& form, const char* stage, const QByteArray& input)
{
    try {
        return vp::design::Print(vp::design::Save(&form));
    } catch (const DesignError& error) {
        Finding(stage, QString::fromUtf8(error.what()), input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = Prepare();
    (void)prepared;
    const QString name = QStringLiteral("fuzz.vmd");
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    Object tree;
    try {
        tree = vp::design::Parse(input, name);
    } catch (const DesignError&) {
        return 0;
    }

    // The printed tree reads back as the same tree: printing it again gives the same bytes.
    const QByteArray printed = vp::design::Print(tree);
    try {
        if (vp::design::Print(vp::design::Parse(printed, name)) != printed)
            Finding("the printed design prints differently once read back", QString(), printed);
    } catch (const DesignError& error) {
        Finding("the printed design does not read back", QString::fromUtf8(error.what()), printed);
    }

    KeepSqlClosed(tree);
    auto form = std::make_unique<vp::design::Form>();
    try {
        vp::design::Load(tree, form.get(), {}, name);
    } catch (const DesignError&) {
        return 0;
    }
    const QByteArray saved = SaveText(*form, "a loaded design cannot be saved", input);
    form.reset();

    auto again = std::make_unique<vp::design::Form>();
    try {
        vp::design::Load(vp::design::Parse(saved, name), again.get(), {}, name);
    } catch (const DesignError& error) {
        Finding("a saved design does not load again", QString::fromUtf8(error.what()), saved);
    }
    const QByteArray resaved = SaveText(*again, "a reloaded design cannot be saved", saved);
    if (resaved != saved)
        Finding("a saved design saves differently once loaded again", QString::fromUtf8(resaved), saved);
    return 0;
}
