/*
 * Gives a print dialog component its printer: one set from outside wins, and otherwise the
 * component makes and keeps its own on first use.
 */
#include "library/VmPrnSu/VmBasePrintDialog.h"

#include "platform/print/QtPrinter.h"

#include <QPrinter>

TVmBasePrintDialog::TVmBasePrintDialog(vp::Component* owner) : TVmCommonDialog(owner) {}

TVmBasePrintDialog::~TVmBasePrintDialog() = default;

vp::QtPrinterDevice* TVmBasePrintDialog::Printer()
{
    if (m_printer)
        return m_printer;
    // Made only once, and it selects the default printer (-1) only when the machine lists any
    // printer.
    if (!m_ownPrinter) {
        m_ownPrinter = std::make_unique<vp::QtPrinterDevice>();
        if (!m_ownPrinter->Printers().isEmpty())
            m_ownPrinter->SetPrinterIndex(-1);
    }
    return m_ownPrinter.get();
}

void TVmBasePrintDialog::SetPrinter(vp::QtPrinterDevice* printer)
{
    m_printer = printer;
}

QPrinter* TVmBasePrintDialog::QtPrinter()
{
    return Printer()->QtPrinter();
}

int TVmBasePrintDialog::PrinterIndex()
{
    QPrinter* printer = QtPrinter();
    if (!printer)
        return -1;
    // Found by name, so the result is also -1 when that name is not in the list.
    return int(Printer()->Printers().indexOf(printer->printerName()));
}
