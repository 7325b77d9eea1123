#pragma once

#include <memory>

class QObject;
class TVmPrinter;

// The preview factory: shows a device's pages in a window. The standard one comes with the
// preview window module, which sets PreviewInterfaceClass() when it starts.
class TVmPreviewInterface {
public:
    virtual ~TVmPreviewInterface() = default;
    // Modeless; returns the window.
    virtual QObject* Show(TVmPrinter* device) = 0;
    virtual void ShowModal(TVmPrinter* device) = 0;
};
using TVmPreviewInterfaceClass = std::unique_ptr<TVmPreviewInterface> (*)();
// The factory ShowPreview and ShowPreviewModal create; none until a preview module sets it.
TVmPreviewInterfaceClass& PreviewInterfaceClass();
