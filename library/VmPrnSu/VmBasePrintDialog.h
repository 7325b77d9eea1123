#pragma once

#include "library/VmPrnSu/VmCommonDialog.h"

#include <memory>

class QPrinter;

namespace vp {
class QtPrinterDevice;
}

// A dialog component that works on a printer: its own one on the machine's default printer,
// unless the user of the component gives it another.
class TVmBasePrintDialog : public TVmCommonDialog {
    Q_OBJECT

public:
    explicit TVmBasePrintDialog(vp::Component* owner = nullptr);
    ~TVmBasePrintDialog() override;

    // The printer the dialog works on. Made on first use on the default printer.
    vp::QtPrinterDevice* Printer();
    // Works on `printer` from now on (not owned; none goes back to the component's own).
    void SetPrinter(vp::QtPrinterDevice* printer);
    // Qt's printer object of the selected printer; none when the machine has no printer.
    QPrinter* QtPrinter();
    // The selected printer's position in the printer list; -1 when none. The dialog may
    // choose another printer on the same printer object, so this follows its name.
    int PrinterIndex();

private:
    std::unique_ptr<vp::QtPrinterDevice> m_ownPrinter;
    vp::QtPrinterDevice* m_printer = nullptr;
};
