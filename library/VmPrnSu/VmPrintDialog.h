#pragma once

#include "library/VmPrnSu/VmBasePrintDialog.h"
#include "library/VmPrntr/VmRunWindows.h"

#include <QAbstractPrintDialog>
#include <QFlags>

namespace VmPrnSuTypes {
Q_NAMESPACE

enum TPrintDialogOption {
    poPrintToFile = 0x01,
    poPageNums = 0x02,
    poSelection = 0x04,
    poWarning = 0x08,
    poHelp = 0x10,
    poDisablePrintToFile = 0x20,
};
Q_DECLARE_FLAGS(TPrintDialogOptions, TPrintDialogOption)
Q_FLAG_NS(TPrintDialogOptions)

}  // namespace VmPrnSuTypes

Q_DECLARE_OPERATORS_FOR_FLAGS(VmPrnSuTypes::TPrintDialogOptions)

using VmPrnSuTypes::TPrintDialogOptions;
using enum VmPrnSuTypes::TPrintDialogOption;

// The bits of the print dialog's flag word: what the dialog is asked to offer and, read back,
// what the user chose. The word is the one description of the mapping between the component's
// properties and a print dialog; Qt's dialog gets its options from it.
namespace VmPrintFlags {
inline constexpr quint32 AllPages = 0x0;
inline constexpr quint32 Selection = 0x1;
inline constexpr quint32 PageNums = 0x2;
inline constexpr quint32 NoSelection = 0x4;
inline constexpr quint32 NoPageNums = 0x8;
inline constexpr quint32 Collate = 0x10;
inline constexpr quint32 PrintToFile = 0x20;
inline constexpr quint32 NoWarning = 0x80;
inline constexpr quint32 ShowHelp = 0x800;
inline constexpr quint32 EnablePrintHook = 0x1000;
inline constexpr quint32 EnableSetupHook = 0x2000;
inline constexpr quint32 DisablePrintToFile = 0x80000;
inline constexpr quint32 HidePrintToFile = 0x100000;
}  // namespace VmPrintFlags

// The flag word for a dialog with these settings.
quint32 VmPrintDialogFlags(TPrintRange range, bool collate, bool printToFile, TPrintDialogOptions options);
// What Qt's print dialog offers for a flag word: print to file (when neither hidden nor
// disabled), the selection and the page numbers unless they are excluded; copies and collation
// always.
QAbstractPrintDialog::PrintDialogOptions VmQtPrintDialogOptions(quint32 flags);

// The print dialog component: exchanges printer, copies, collation, print to file and page
// range with Qt's print dialog. A dialog the user cancels changes none of the properties.
class TVmPrintDialog : public TVmBasePrintDialog {
    Q_OBJECT
    Q_PROPERTY(bool Collate READ Collate WRITE SetCollate)
    VM_DEFAULT(Collate, "False")
    Q_PROPERTY(int Copies READ Copies WRITE SetCopies)
    VM_DEFAULT(Copies, "0")
    Q_PROPERTY(int FromPage READ FromPage WRITE SetFromPage)
    VM_DEFAULT(FromPage, "0")
    Q_PROPERTY(int MinPage READ MinPage WRITE SetMinPage)
    VM_DEFAULT(MinPage, "0")
    Q_PROPERTY(int MaxPage READ MaxPage WRITE SetMaxPage)
    VM_DEFAULT(MaxPage, "0")
    Q_PROPERTY(VmPrnSuTypes::TPrintDialogOptions Options READ Options WRITE SetOptions)
    VM_DEFAULT(Options, "[]")
    Q_PROPERTY(bool PrintToFile READ PrintToFile WRITE SetPrintToFile)
    VM_DEFAULT(PrintToFile, "False")
    Q_PROPERTY(int PrintRange READ PrintRangeValue WRITE SetPrintRangeValue)
    VM_DEFAULT(PrintRange, "prAllPages")
    Q_PROPERTY(int ToPage READ ToPage WRITE SetToPage)
    VM_DEFAULT(ToPage, "0")

public:
    explicit TVmPrintDialog(vp::Component* owner = nullptr);
    ~TVmPrintDialog() override;

    bool Collate() const { return m_collate; }
    void SetCollate(bool collate) { m_collate = collate; }
    int Copies() const { return m_copies; }
    // Also the printer's copy count.
    void SetCopies(int copies);
    int FromPage() const { return m_fromPage; }
    void SetFromPage(int page) { m_fromPage = page; }
    int MinPage() const { return m_minPage; }
    void SetMinPage(int page) { m_minPage = page; }
    int MaxPage() const { return m_maxPage; }
    void SetMaxPage(int page) { m_maxPage = page; }
    TPrintDialogOptions Options() const { return m_options; }
    void SetOptions(TPrintDialogOptions options) { m_options = options; }
    bool PrintToFile() const { return m_printToFile; }
    void SetPrintToFile(bool on) { m_printToFile = on; }
    TPrintRange PrintRange() const { return m_printRange; }
    void SetPrintRange(TPrintRange range) { m_printRange = range; }
    int ToPage() const { return m_toPage; }
    void SetToPage(int page) { m_toPage = page; }

    // The flag word of the current properties.
    quint32 Flags() const;

    // Shows the dialog; true when the user confirmed, with the choices in the properties and
    // the printer. False without a QApplication or a printer to work on.
    bool Execute();

private:
    int PrintRangeValue() const { return int(m_printRange); }
    void SetPrintRangeValue(int range) { m_printRange = TPrintRange(range); }

    bool m_collate = false;
    int m_copies = 0;
    int m_fromPage = 0;
    int m_minPage = 0;
    int m_maxPage = 0;
    TPrintDialogOptions m_options;
    bool m_printToFile = false;
    TPrintRange m_printRange = prAllPages;
    int m_toPage = 0;
};

// Makes a report's print setup use this dialog: sets PrintSetupDialogClass() to a function that
// shows it on the request's printer (reset to its defaults) and, when the user confirms, writes
// the copies, the printer, the orientation and the range back into the request. Without a
// QApplication, or without a printer, the function answers false and changes nothing.
void VmInstallPrintDialog();
