#pragma once

#include <functional>
#include <memory>

class QObject;
class TVmPrinter;

// The preview factory: shows a device's pages in a window. The base shows nothing; the
// standard one comes with the preview window module, which sets PreviewInterfaceClass() when
// a program installs the standard windows.
class TVmPreviewInterface {
public:
    virtual ~TVmPreviewInterface() = default;
    // Shows a window for `device` modelessly and returns it.
    virtual QObject* OpenPreview(TVmPrinter* device) { return nullptr; }
    // Shows a window for `device` modally and returns when it has closed. The window frees
    // itself when closed: the value returned must not be used.
    virtual QObject* OpenPreviewModal(TVmPrinter* device) { return nullptr; }
};
using TVmPreviewInterfaceClass = std::unique_ptr<TVmPreviewInterface> (*)();
// The factory ShowPreview and ShowPreviewModal create; none until a preview module sets it.
TVmPreviewInterfaceClass& PreviewInterfaceClass();
