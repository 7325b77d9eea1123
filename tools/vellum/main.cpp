#include "tools/vellum/Command.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#ifdef VELLUM_WITH_WINDOWS
#include <QApplication>
#endif
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>

namespace {

struct Entry {
    std::string usage;
    VellumCommand::Run run;
};

std::map<std::string, Entry>& Registry()
{
    static std::map<std::string, Entry> registry;
    return registry;
}

int PrintUsage()
{
    QTextStream err(stderr);
    err << "usage: vellum COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& [name, entry] : Registry())
        err << "  " << QString::fromStdString(entry.usage) << "\n";
    return 2;
}

}  // namespace

VellumCommand::VellumCommand(const char* name, const char* usage, Run run)
{
    Registry()[name] = Entry{usage, std::move(run)};
}

int UsageError(const QString& message)
{
    QTextStream(stderr) << "vellum: " << message << "\n";
    return 2;
}

int main(int argc, char** argv)
{
    // Outside a desktop session Qt wants a private runtime directory and warns on every start
    // without one. QTemporaryDir makes it 0700 and removes it when main returns.
    std::optional<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir.emplace();
        if (runtimeDir->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
    }
    // Fonts and images need a GUI application; without a display the offscreen platform does.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef VELLUM_WITH_WINDOWS
    // `view` shows windows; the other commands only need what a GUI application gives.
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("help"))
        return PrintUsage();
    auto it = Registry().find(args.first().toStdString());
    if (it == Registry().end())
        return UsageError(QStringLiteral("unknown command '%1'").arg(args.first()));
    try {
        return it->second.run(args.mid(1));
    } catch (const std::exception& e) {
        QTextStream(stderr) << "vellum: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}
