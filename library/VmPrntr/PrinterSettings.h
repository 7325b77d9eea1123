#pragma once

#include "library/VmPrntr/VmPaper.h"

#include <QPageLayout>

namespace vp {
class PrinterDevice;
}

// The settings of an output device's printer: read from the selected printer, changed within
// what the printer supports, and written back before a job. Without a printer every setter
// but PaperSize is ignored and PaperSize accepts only `Default`, so the values stay at their
// starting ones (A4).
class TPrinterSettings {
public:
    TPrinterSettings() = default;

    vp::PrinterDevice* Printer() const { return m_printer; }
    // Not owned. Reads the printer's settings when it lists at least one printer.
    void SetPrinter(vp::PrinterDevice* printer);

    void ReadFromPrinter();
    void ApplyToPrinter();
    // True when a printer is set and its driver supports every field in `flags`.
    bool FieldSupported(unsigned flags) const;
    bool PaperSupported(TVmPaperSize size) const;

    int Copies() const { return m_copies; }
    void SetCopies(int copies);
    bool Duplex() const { return m_duplex; }
    void SetDuplex(bool duplex) { m_duplex = duplex; }
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation orientation);
    TVmBin OutputBin() const { return m_outputBin; }
    void SetOutputBin(TVmBin bin);
    TVmPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TVmPaperSize size);
    // 0.1 mm: the table size for a standard paper, else the printer's sheet (Default) or the
    // size set (Custom).
    int SheetWidth() const;
    int SheetLength() const;
    void SetSheetWidth(int width);
    void SetSheetLength(int length);
    int DotsPerInchX() const { return m_dpiX; }
    int DotsPerInchY() const { return m_dpiY; }
    int UnprintableTop() const { return m_unprintableTop; }
    int UnprintableLeft() const { return m_unprintableLeft; }

private:
    vp::PrinterDevice* m_printer = nullptr;
    int m_copies = 0;
    bool m_duplex = false;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    TVmBin m_outputBin = TVmBin::First;
    TVmPaperSize m_paperSize = TVmPaperSize::A4;
    bool m_supported[VmPaperSizeCount] = {};
    int m_sheetWidth = 0;
    int m_sheetLength = 0;
    int m_dpiX = 0;
    int m_dpiY = 0;
    int m_unprintableTop = 0;
    int m_unprintableLeft = 0;
};
