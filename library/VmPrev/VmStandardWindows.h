#pragma once

// Makes reports show the standard windows: the preview window for every preview, the progress
// window for print and export runs and the print dialog for print setup. A program with
// windows calls it once after creating its QApplication; until then (and in programs without
// windows) runs show none, and print setup counts as cancelled.
void VmInstallStandardWindows();
