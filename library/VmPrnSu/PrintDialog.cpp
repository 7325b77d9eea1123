/*
 * Connects the print dialog component to Qt's QPrintDialog through one flag word. Execute turns
 * the component's properties into that word with VmPrintDialogFlags, writes range, pages,
 * collation and copies into the printer, and passes the word to VmQtPrintDialogOptions to set the
 * dialog's options. After a confirmed dialog it reads the choices back into a word and decodes
 * them into the properties. After a cancel it puts the printer back as it was.
 * VmInstallPrintDialog wires the component in as the report's print setup dialog, on a printer of
 * its own.
 */
#include "library/VmPrnSu/VmPrintDialog.h"

#include "platform/print/QtPrinter.h"

#include <QApplication>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>

namespace {

// Widgets need a QApplication rather than a bare core application, and they need its own thread.
bool HaveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// What Execute changes on the printer before the user has said yes, put back when they say no.
struct PrinterState {
    explicit PrinterState(const QPrinter& p)
        : range(p.printRange()), from(p.fromPage()), to(p.toPage()), collate(p.collateCopies()),
          copies(p.copyCount()), outputFile(p.outputFileName())
    {
    }

    void Restore(QPrinter& p) const
    {
        p.setPrintRange(range);
        p.setFromTo(from, to);
        p.setCollateCopies(collate);
        p.setCopyCount(copies);
        p.setOutputFileName(outputFile);
    }

    QPrinter::PrintRange range;
    int from, to;
    bool collate;
    int copies;
    QString outputFile;
};

}  // namespace

// Example: range prPageNums, collate on, no print to file and options poPageNums|poWarning give
// the two hook bits plus PageNums, Collate, HidePrintToFile and NoSelection, which is 0x103016.
quint32 VmPrintDialogFlags(TPrintRange range, bool collate, bool printToFile, TPrintDialogOptions options)
{
    using namespace VmPrintFlags;
    quint32 flags = EnablePrintHook | EnableSetupHook;
    switch (range) {
    case prSelection: flags |= Selection; break;
    case prPageNums: flags |= PageNums; break;
    default: break;
    }
    if (collate)
        flags |= Collate;
    if (!options.testFlag(poPrintToFile))
        flags |= HidePrintToFile;
    if (!options.testFlag(poPageNums))
        flags |= NoPageNums;
    if (!options.testFlag(poSelection))
        flags |= NoSelection;
    if (options.testFlag(poDisablePrintToFile))
        flags |= DisablePrintToFile;
    if (printToFile)
        flags |= PrintToFile;
    if (options.testFlag(poHelp))
        flags |= ShowHelp;
    if (!options.testFlag(poWarning))
        flags |= NoWarning;
    return flags;
}

// Only the No… bits and the print-to-file bits count here, not the chosen range bits. For 0x103016
// the dialog offers copies, collation, page size and a page range.
QAbstractPrintDialog::PrintDialogOptions VmQtPrintDialogOptions(quint32 flags)
{
    using namespace VmPrintFlags;
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize;
    // Qt cannot show print to file greyed out: disabled is left out as hidden is.
    if (!(flags & (HidePrintToFile | DisablePrintToFile)))
        options |= QAbstractPrintDialog::PrintToFile;
    if (!(flags & NoSelection))
        options |= QAbstractPrintDialog::PrintSelection;
    if (!(flags & NoPageNums))
        options |= QAbstractPrintDialog::PrintPageRange;
    return options;
}

TVmPrintDialog::TVmPrintDialog(vp::Component* owner) : TVmBasePrintDialog(owner) {}

TVmPrintDialog::~TVmPrintDialog() = default;

void TVmPrintDialog::SetCopies(int copies)
{
    m_copies = copies;
    // A printer prints at least one copy; 0 leaves its count alone.
    if (copies > 0)
        if (QPrinter* printer = QtPrinter())
            printer->setCopyCount(copies);
}

quint32 TVmPrintDialog::Flags() const
{
    return VmPrintDialogFlags(m_printRange, m_collate, m_printToFile, m_options);
}

bool TVmPrintDialog::Execute()
{
    if (!HaveWidgets())
        return false;
    QPrinter* printer = QtPrinter();
    if (!printer)
        return false;
    namespace pf = VmPrintFlags;
    const quint32 flags = Flags();
    // Taken before any of the changes below, so that a cancel can undo all of them.
    const PrinterState before(*printer);

    printer->setPrintRange((flags & pf::Selection)  ? QPrinter::Selection
                           : (flags & pf::PageNums) ? QPrinter::PageRange
                                                : QPrinter::AllPages);
    // Qt keeps no range of 0 to 0 but "none", and no range that ends before it starts.
    if (m_fromPage > 0 && m_toPage >= m_fromPage)
        printer->setFromTo(m_fromPage, m_toPage);
    else
        printer->setFromTo(0, 0);
    printer->setCollateCopies(flags & pf::Collate);
    if (m_copies > 0)
        printer->setCopyCount(m_copies);

    QPrintDialog dialog(printer);
    dialog.setOptions(VmQtPrintDialogOptions(flags));
    // Limits are set only when a maximum is given and it is not below the minimum. A minimum under
    // 1 becomes 1, so 0..10 offers pages 1 to 10.
    if (m_maxPage > 0 && m_maxPage >= m_minPage)
        dialog.setMinMax(qMax(1, m_minPage), m_maxPage);
    if (!RunModal(dialog)) {
        before.Restore(*printer);
        return false;
    }

    // The user's choices are gathered in the flag word's bits before they reach the properties.
    quint32 result = 0;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection: result |= pf::Selection; break;
    case QAbstractPrintDialog::PageRange: result |= pf::PageNums; break;
    default: break;
    }
    if (printer->collateCopies())
        result |= pf::Collate;
    // Any output file name the dialog leaves set counts as print to file.
    if (!printer->outputFileName().isEmpty())
        result |= pf::PrintToFile;

    m_collate = result & pf::Collate;
    m_printToFile = result & pf::PrintToFile;
    m_printRange = (result & pf::Selection) ? prSelection : (result & pf::PageNums) ? prPageNums : prAllPages;
    m_fromPage = dialog.fromPage();
    m_toPage = dialog.toPage();
    // Qt's dialog leaves the count it was given in the printer object, so the printer's count
    // is the one chosen also when that is a single copy.
    m_copies = printer->copyCount();
    return true;
}

void VmInstallPrintDialog()
{
    PrintSetupDialogClass() = [](TVmPrintSetupRequest& request) {
        if (!HaveWidgets())
            return false;
        // Lives only for this call; the dialog works on it through SetPrinter.
        vp::QtPrinterDevice printer;
        const QStringList printers = printer.Printers();
        if (printers.isEmpty())
            return false;
        // A number the machine does not have falls back to its default printer. A fresh
        // selection starts from the printer's default settings.
        printer.SetPrinterIndex(request.PrinterNumber >= 0 && request.PrinterNumber < printers.size()
                                    ? request.PrinterNumber
                                    : -1);
        printer.QtPrinter()->setPageOrientation(request.Orientation);

        TVmPrintDialog dialog;
        // Must come before SetCopies, which writes the count into QtPrinter() and would otherwise
        // create the component's own printer.
        dialog.SetPrinter(&printer);
        dialog.SetMinPage(request.MinPage);
        dialog.SetMaxPage(request.MaxPage);
        dialog.SetFromPage(request.FromPage);
        dialog.SetToPage(request.ToPage);
        dialog.SetPrintRange(request.Range);
        // Neither selection nor print to file is included, so the flag word hides both.
        dialog.SetOptions(poPageNums | poWarning);
        dialog.SetCopies(request.Copies);
        if (!dialog.Execute())
            return false;

        request.Copies = dialog.Copies();
        // Read by name, because the user may have picked another printer in the dialog.
        request.PrinterNumber = dialog.PrinterIndex();
        request.Orientation = printer.QtPrinter()->pageLayout().orientation();
        request.Range = dialog.PrintRange();
        request.FromPage = dialog.FromPage();
        request.ToPage = dialog.ToPage();
        return true;
    };
}
