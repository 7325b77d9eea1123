/*
 * Registers, when built with VELLUM_WITH_DESIGN_VIEW, a `designview` command that shows one report
 * of a design in the design view window. It checks its options, loads the design with its datasets
 * open and the example handlers bound, and finds the report. It then shows the window, optionally
 * sets its zoom, and optionally takes a picture and closes it. A local event loop runs until the
 * window is destroyed, and the command returns the status of the screenshot.
 */
#include "tools/vellum/Command.h"

#ifdef VELLUM_WITH_DESIGN_VIEW

#include "demo/examples/Examples.h"
#include "library/Vellum/Vellum.h"
#include "library/VmDesign/VmDesign.h"
#include "library/VmDesignView/VmDesignView.h"
#include "library/VmPrev/VmPrev.h"
#include "platform/print/QtPrinter.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>

namespace {

constexpr const char* kUsage = "designview DESIGN [--report NAME] [--zoom N] [--screenshot OUT.png]";

// Takes a picture of `window` once it is on show, then closes it. From the screen where there is
// one, so that it shows what a user sees; the offscreen platform has none, and the window paints
// itself instead.
void ShootWhenShown(QWidget* window, const QString& file, int* status)
{
    // A zero timer runs only once the event loop is running, which is after the window has been
    // shown.
    QTimer::singleShot(0, window, [window, file, status] {
        // The repaint and processEvents make sure the window has drawn itself before it is
        // grabbed.
        window->repaint();
        QCoreApplication::processEvents();
        QPixmap shot;
        if (QScreen* screen = window->screen(); screen && QGuiApplication::platformName() != QStringLiteral("offscreen"))
            shot = screen->grabWindow(window->winId());
        // If there is no screen, or the grab gives nothing, the window renders itself.
        if (shot.isNull())
            shot = window->grab();
        *status = shot.save(file, "PNG") ? 0 : 1;
        if (*status != 0)
            QTextStream(stderr) << "vellum: cannot write " << file << "\n";
        // Closing the window once the picture is taken lets a screenshot run end without a user.
        window->close();
    });
}

int RunDesignView(const QStringList& given)
{
    QStringList args = given;
    // Removes the option and its value from `args`. An absent option counts as success, but an
    // option in last place, with no value after it, fails. Only the first occurrence is taken, so
    // a repeated option stays in `args` and causes a usage error.
    auto take = [&args](const QString& option, QString& value) -> bool {
        const qsizetype at = args.indexOf(option);
        if (at < 0)
            return true;
        if (at + 1 >= args.size())
            return false;
        value = args.takeAt(at + 1);
        args.removeAt(at);
        return true;
    };
    QString report, zoom, shot;
    if (!take(QStringLiteral("--report"), report) || !take(QStringLiteral("--zoom"), zoom) ||
        !take(QStringLiteral("--screenshot"), shot) || args.size() != 1 || args[0].startsWith(QLatin1Char('-')))
        return UsageError(QStringLiteral("usage: vellum %1").arg(QLatin1String(kUsage)));
    bool zoomOk = true;
    // A percent of 0 stands for "no --zoom given", and the window's zoom is then left as it is.
    const int percent = zoom.isEmpty() ? 0 : zoom.toInt(&zoomOk);
    if (!zoomOk || (!zoom.isEmpty() && (percent < 1 || percent > 300)))
        return UsageError(QStringLiteral("--zoom takes a whole percentage from 1 to 300, not '%1'").arg(zoom));

    vp::InstallQtPrinters();
    VmInstallStandardWindows();
    vp::design::Form form;
    // The design as the demonstration loads it: its datasets open, so that Preview runs it.
    VmLoadDesignWithExampleHandlers(args[0], &form);
    TCustomVellum* shown = VmFindDesignReport(&form, report);
    if (!shown) {
        QTextStream(stderr) << "vellum designview: " << args[0] << " has no report "
                            << (report.isEmpty() ? QStringLiteral("that stands alone; give --report NAME") : report)
                            << "\n";
        return 1;
    }
    // Stays 0 when no screenshot was asked for.
    int status = 0;
    QPointer<TVmDesignViewWindow> window = VmShowDesignView(shown);
    if (percent > 0)
        window->ZoomField()->setValue(percent);
    if (!shot.isEmpty())
        ShootWhenShown(window, shot, &status);
    QEventLoop loop;
    // The loop ends when the window is destroyed, not when it is merely hidden.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return status;
}

VellumCommand designview("designview", "designview DESIGN [--report NAME] [--zoom N] [--screenshot OUT.png]   "
                                       "show a design in the design view window",
                         RunDesignView);

}  // namespace

#endif
