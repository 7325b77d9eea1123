#include "library/Vellum/Vellum.h"

#include "library/VmPrntr/VmExportFilter.h"

#include <memory>

void TCustomVellum::ExportReport(TVmExportFilter* filter)
{
    if (!filter || Busy)
        return;
    // The export gets a device of its own; the one the report had, with its pages, stays.
    TVmPrinter* rememberedDevice = OutputDevice;
    std::unique_ptr<TVmPrinter> rememberedOwned = std::move(m_ownedDevice);
    const bool rememberedDrawPass = DrawPass;
    TVmExportFilter* rememberedTarget = ExportTarget;
    auto restore = [&] {
        ExportTarget = rememberedTarget;
        DrawPass = rememberedDrawPass;
        filter->SetSourceDevice(nullptr);
        filter->SetOwnerReport(nullptr);
        m_ownedDevice = std::move(rememberedOwned);
        OutputDevice = rememberedDevice;
    };
    if (!NewOutputDevice()) {
        restore();
        return;
    }
    filter->SetOwnerReport(this);
    // The filter learns the device the report had when the export began (with the pages the
    // user sees), not the throw-away one the export runs on.
    filter->SetSourceDevice(rememberedDevice);
    ExportTarget = filter;
    // Only the texts go to the filter: nothing is drawn and no pages are kept.
    DrawPass = false;
    try {
        GeneratePages(false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
