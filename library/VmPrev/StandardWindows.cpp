/*
 * Installs the standard preview factory and, only when built with print windows, the progress and
 * print dialog factories.
 */
#include "library/VmPrev/VmStandardWindows.h"

#include "library/VmPrev/VmStandardPreviewInterface.h"

#ifdef VELLUM_WITH_PRINT_WINDOWS
#include "library/VmPrgres/VmProgressForm.h"
#include "library/VmPrnSu/VmPrintDialog.h"
#endif

void VmInstallStandardWindows()
{
    VmInstallStandardPreview();
#ifdef VELLUM_WITH_PRINT_WINDOWS
    VmInstallProgressForm();
    VmInstallPrintDialog();
#endif
}
