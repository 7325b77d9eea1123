// The demonstration application: the catalogue of example reports in one main window.
#include "demo/app/MainWindow.h"
#include "library/VmPrev/VmPrev.h"
#ifdef VELLUM_WITH_PRINTING
#include "platform/print/QtPrinter.h"
#endif

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

int main(int argc, char** argv)
{
    // Outside a desktop session Qt wants a private runtime directory and warns without one.
    std::optional<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir.emplace();
        if (runtimeDir->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellum 3 Demo"));
#ifdef VELLUM_WITH_PRINTING
    vp::InstallQtPrinters();
#endif
    VmInstallStandardWindows();

    TfrmVm3Demo window;
    window.show();
    return app.exec();
}
