/*
 * Makes the standard preview window the one output devices open, modelessly or modally. Both open
 * calls build the window through one helper that first passes it to the application's creation
 * hook. The modal call then waits in a local event loop until the window is destroyed.
 */
#include "library/VmPrev/VmStandardPreviewInterface.h"

#include "library/VmPrev/VmStandardPreview.h"

#include <QEventLoop>
#include <QPointer>

namespace {

TVmStandardPreview* CreateWindow(TVmPrinter* device)
{
    auto* window = new TVmStandardPreview(nullptr, device);
    // An empty hook is skipped; a set one sees each window before it is shown.
    if (PreviewWindowCreated())
        PreviewWindowCreated()(window);
    return window;
}

}  // namespace

QObject* TVmStandardPreviewInterface::OpenPreview(TVmPrinter* device)
{
    if (!device)
        return nullptr;
    TVmStandardPreview* window = CreateWindow(device);
    window->show();
    window->UpdatePageIndicator();
    return window;
}

QObject* TVmStandardPreviewInterface::OpenPreviewModal(TVmPrinter* device)
{
    if (!device)
        return nullptr;
    QPointer<TVmStandardPreview> window = CreateWindow(device);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->UpdatePageIndicator();
    // The window frees itself when closed; that ends the modal loop.
    QEventLoop loop;
    // Connected before the check below, so the loop quits however the window goes.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A window already destroyed would leave the loop waiting forever.
    if (window)
        loop.exec();
    return window.data();
}

void VmInstallStandardPreview()
{
    PreviewInterfaceClass() = []() -> std::unique_ptr<TVmPreviewInterface> {
        return std::make_unique<TVmStandardPreviewInterface>();
    };
}

TVmPreviewWindowCreated& PreviewWindowCreated()
{
    // Created on first use and shared by every caller.
    static TVmPreviewWindowCreated hook;
    return hook;
}
