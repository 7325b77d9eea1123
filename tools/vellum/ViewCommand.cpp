#include "tools/vellum/Command.h"

#ifdef VELLUM_WITH_WINDOWS

#include "demo/examples/Examples.h"
#include "library/Vellum/Vellum.h"
#include "library/VmPrev/VmPrev.h"
#include "library/VmPreview/VmPreview.h"
#include "library/VmPrntr/VmPrntr.h"
#include "platform/print/QtPrinter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

// Takes a picture of `window` once its first page is on show and the run has ended, then
// closes it. The picture comes from the screen where there is one, so it shows what a user
// sees; the offscreen platform has none, and the window paints itself instead.
void ShootWhenShown(TVmStandardPreview* window, const QString& file, int* status)
{
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, file, status, timer] {
        TVmPrinter* device = window->OutputDevice();
        const bool ended = device && device->State() == vpsComplete &&
                           (device->RunOutcome() != TVmRunOutcome::None || device->LoadedFromFile());
        // A run's end shows in the status bar; a loaded file has no run.
        const bool told = device && (device->LoadedFromFile() ||
                                     !window->PanelText(TVmStandardPreview::RunPanel).isEmpty());
        if (!ended || !told || !window->Preview()->Image()->HasPage() || !window->isVisible())
            return;
        timer->stop();
        // What was just laid out reaches the screen before the picture is taken.
        window->repaint();
        QCoreApplication::processEvents();
        QPixmap shot;
        if (QScreen* screen = window->screen(); screen && QGuiApplication::platformName() != QStringLiteral("offscreen"))
            shot = screen->grabWindow(window->winId());
        if (shot.isNull())
            shot = window->grab();
        *status = shot.save(file, "PNG") ? 0 : 1;
        if (*status != 0)
            QTextStream(stderr) << "vellum: cannot write " << file << "\n";
        window->close();
    });
    timer->start(50);
}

int RunView(const QStringList& given)
{
    QStringList args = given;
    QString shot;
    if (const qsizetype at = args.indexOf(QStringLiteral("--screenshot")); at >= 0) {
        if (at + 1 >= args.size())
            return UsageError(QStringLiteral("--screenshot needs a file name"));
        shot = args.takeAt(at + 1);
        args.removeAt(at);
    }
    QString example;
    if (const qsizetype at = args.indexOf(QStringLiteral("--example")); at >= 0) {
        if (at + 1 >= args.size())
            return UsageError(QStringLiteral("--example needs a name"));
        example = args.takeAt(at + 1);
        args.removeAt(at);
    }
    if (args.size() != (example.isEmpty() ? 1 : 0))
        return UsageError(QStringLiteral("usage: vellum view FILE.VMP | --example NAME [--screenshot OUT.png]"));

    vp::InstallQtPrinters();
    VmInstallStandardWindows();
    int status = 0;
    if (!shot.isEmpty()) {
        PreviewWindowCreated() = [&](TVmStandardPreview* window) {
            window->resize(1000, 760);
            ShootWhenShown(window, shot, &status);
        };
    }

    if (!example.isEmpty()) {
        for (const VmExampleReport& e : kExampleReports) {
            if (example != QString::fromLatin1(e.name))
                continue;
            vp::design::Form form;
            TVellum* report = VmLoadExample(e, &form);
            // Prepared on a worker thread while the window shows the pages as they come.
            report->PreviewThreadedModal();
            return status;
        }
        QStringList names;
        for (const VmExampleReport& e : kExampleReports)
            names << QString::fromLatin1(e.name);
        return UsageError(QStringLiteral("unknown example '%1' (%2)").arg(example, names.join(QStringLiteral(", "))));
    }

    if (!QFileInfo::exists(args[0]))
        return UsageError(QStringLiteral("%1 does not exist").arg(args[0]));
    TVmPrinter device;
    device.LoadPreparedReport(args[0]);
    device.SetTitle(QFileInfo(args[0]).fileName());
    device.ShowPreviewModal();
    return status;
}

VellumCommand view("view", "view FILE.VMP|--example NAME [--screenshot OUT.png]  show pages in the preview window",
                   RunView);

}  // namespace

#endif
