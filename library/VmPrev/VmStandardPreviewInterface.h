#pragma once

#include "library/VmPrntr/VmPreviewInterface.h"

#include <functional>

class TVmStandardPreview;

// Shows the standard preview window: modelessly (the window belongs to the application and
// frees itself when closed) or modally.
class TVmStandardPreviewInterface : public TVmPreviewInterface {
public:
    QObject* OpenPreview(TVmPrinter* device) override;
    QObject* OpenPreviewModal(TVmPrinter* device) override;
};

// Makes the standard window the one every output device shows its pages in.
void VmInstallStandardPreview();

// Called with every standard preview window the factory creates, before it is shown, so an
// application can size or dress each one.
using TVmPreviewWindowCreated = std::function<void(TVmStandardPreview* window)>;
TVmPreviewWindowCreated& PreviewWindowCreated();
