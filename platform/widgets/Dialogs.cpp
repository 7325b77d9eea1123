/*
 * Implements the hookable standard dialogs. Each public call first asks its hook, a function-local
 * static that is empty until set, and shows a Qt dialog only when the hook is empty. ParseFilter
 * splits a filter string into description and mask pairs; these feed ToNameFilters for the
 * dialog's list and FilterExtension for the save dialog's suffix. RunFileDialog converts between
 * the 1-based indexes of requests and answers and positions in Qt's filter list.
 */
#include "platform/widgets/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vp {

namespace {

struct FilterEntry {
    QString description;
    QStringList masks;
};

std::vector<FilterEntry> ParseFilter(const QString& filter)
{
    std::vector<FilterEntry> entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Only whole pairs are taken: "A|*.a|B" gives one entry. SkipEmptyParts turns "*.b;;*.c" into
    // two masks.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries.push_back({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    return entries;
}

QString ExtensionOfMask(const QString& mask)
{
    const QString m = mask.trimmed();
    // " *.txt " gives "txt", while "*", "*.t?t" and "x.txt" give an empty string.
    if (!m.startsWith(QStringLiteral("*.")))
        return QString();
    const QString ext = m.mid(2);
    if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')))
        return QString();
    return ext;
}

// Runs a file dialog the way both file calls share: filters, preselection, and the chosen
// filter's position back as an index.
FileDialogAnswer RunFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(request.Parent, request.Title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = ToNameFilters(request.Filter);
    dialog.setNameFilters(filters);
    // An index outside 1..count leaves Qt's own preselection.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    if (mode == QFileDialog::AcceptSave) {
        // A name typed without an extension takes the chosen format's.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, request](const QString& chosen) {
            const QString ext = FilterExtension(request.Filter, int(filters.indexOf(chosen)) + 1);
            if (!ext.isEmpty())
                dialog.setDefaultSuffix(ext);
        });
    }
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    FileDialogAnswer answer;
    // Cancelling, or accepting with no file, returns the default answer: not accepted, filter 1.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.Accepted = true;
    answer.FileName = dialog.selectedFiles().constFirst();
    // A selected filter not found in the list gives -1 + 1 = 0, which is raised to 1.
    answer.FilterIndex = std::max(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return answer;
}

}  // namespace

QStringList ToNameFilters(const QString& filter)
{
    QStringList result;
    for (const FilterEntry& entry : ParseFilter(filter)) {
        const QString masks = entry.masks.join(QLatin1Char(' '));
        const QString suffix = QStringLiteral("(") + masks + QStringLiteral(")");
        // With mask "*.TXT", "Text (*.TXT)" is kept as it is and "Text" becomes "Text (*.TXT)".
        if (entry.description.trimmed().endsWith(suffix))
            result << entry.description.trimmed();
        else
            result << entry.description.trimmed() + QLatin1Char(' ') + suffix;
    }
    return result;
}

QString FilterExtension(const QString& filter, int index)
{
    const std::vector<FilterEntry> entries = ParseFilter(filter);
    // Index 0, an index past the last pair, or a pair without masks gives an empty string.
    if (index < 1 || index > int(entries.size()) || entries[size_t(index - 1)].masks.isEmpty())
        return QString();
    return ExtensionOfMask(entries[size_t(index - 1)].masks.constFirst());
}

FileDialogHook& SaveFileDialogHook()
{
    // One hook per kind for the whole process, set by assigning through the returned reference.
    static FileDialogHook hook;
    return hook;
}

FileDialogHook& OpenFileDialogHook()
{
    static FileDialogHook hook;
    return hook;
}

MessageHook& MessageBoxHook()
{
    static MessageHook hook;
    return hook;
}

QuestionHook& QuestionBoxHook()
{
    static QuestionHook hook;
    return hook;
}

FileDialogAnswer GetSaveFileName(const FileDialogRequest& request)
{
    if (SaveFileDialogHook())
        return SaveFileDialogHook()(request);
    return RunFileDialog(request, QFileDialog::AcceptSave);
}

FileDialogAnswer GetOpenFileName(const FileDialogRequest& request)
{
    if (OpenFileDialogHook())
        return OpenFileDialogHook()(request);
    return RunFileDialog(request, QFileDialog::AcceptOpen);
}

void ShowMessage(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    if (MessageBoxHook()) {
        MessageBoxHook()(kind, title, text);
        return;
    }
    if (kind == MessageKind::Error)
        QMessageBox::critical(parent, title, text);
    else
        QMessageBox::information(parent, title, text);
}

bool AskYesNo(QWidget* parent, const QString& title, const QString& text)
{
    if (QuestionBoxHook())
        return QuestionBoxHook()(title, text);
    // No is the default button, so pressing Enter declines.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

}  // namespace vp
