// Pictures of the demo for the documentation, taken on a real X screen (tools/demo-screenshots.sh
// runs this under Xvfb): the main window as it starts, then previews opened from it.
//
//     demo_screenshots OUTDIR
#include "demo/app/MainWindow.h"
#include "library/VmPrev/VmPrev.h"
#include "library/VmPreview/VmPreview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

#include <functional>

namespace {

// Processes events in 20 ms slices until `done` holds; after 30 seconds without it, gives up and
// returns false so the caller can fail instead of hanging.
bool SpinUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets what was just shown reach the screen.
void Settle()
{
    // Always waits the full 800 ms, even when nothing is left to paint.
    QDeadlineTimer settle(800);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(const QPixmap& picture, const QString& file)
{
    if (picture.save(file, "PNG"))
        return true;
    // A failed write is reported here, and main turns the false into exit code 1.
    QTextStream(stderr) << "demo_screenshots: cannot write " << file << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argv, so only the output folder may
    // remain.
    if (argc != 2) {
        QTextStream(stderr) << "usage: demo_screenshots OUTDIR\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    VmInstallStandardWindows();

    TfrmVm3Demo window;
    window.show();
    Settle();
    QScreen* screen = window.screen();
    // Grabs only the main window, after Settle has let it paint.
    if (!Save(screen->grabWindow(window.winId()), out.filePath(QStringLiteral("demo-main-window.png"))))
        return 1;

    // A designed report, and the list the list builder makes.
    const struct {
        const char* entry;
        const char* file;
    } previews[] = {{"rbGrouping", "demo-preview.png"}, {"rbCreateList", "demo-list-preview.png"}};
    for (const auto& p : previews) {
        window.findChild<QAbstractButton*>(QString::fromLatin1(p.entry))->click();
        // Index 2 is the threaded modeless preview, so the click returns and the loop below can
        // poll for it.
        window.findChild<QComboBox*>(QStringLiteral("cbPreview"))->setCurrentIndex(2);
        window.findChild<QAbstractButton*>(QStringLiteral("btnPreview"))->click();
        TVmStandardPreview* preview = nullptr;
        // Each poll keeps the last visible standard preview found and waits until its device
        // reports vpsComplete with a page to show.
        const bool shown = SpinUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* candidate = qobject_cast<TVmStandardPreview*>(widget); candidate && candidate->isVisible())
                    preview = candidate;
            return preview && preview->OutputDevice() && preview->OutputDevice()->State() == vpsComplete &&
                   preview->Preview()->Image()->HasPage();
        });
        if (!shown) {
            QTextStream(stderr) << "demo_screenshots: no preview showed its pages\n";
            return 1;
        }
        Settle();
        // Window 0 grabs the whole screen, preview and main window together.
        if (!Save(screen->grabWindow(0), out.filePath(QString::fromLatin1(p.file))))
            return 1;
        // A closed preview is no longer visible, so the next entry's scan cannot pick it again.
        preview->close();
        Settle();
    }
    return 0;
}
