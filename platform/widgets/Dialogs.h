#pragma once

// The standard dialogs windows need. Each call shows the platform's dialog unless its hook is
// set; then the hook answers instead. Tests set the hooks so that no modal window ever waits
// for a user; an application may set them to use dialogs of its own.
//
// Filters are written as pairs "Description|pattern", joined by '|' ("Text (*.TXT)|*.TXT|
// All|*"); a pattern may list several masks separated by ';'. Filter indexes count from 1.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vp {

struct FileDialogRequest {
    QWidget* Parent = nullptr;
    QString Title;
    QString Filter;
    // Preselected filter, 1-based.
    int FilterIndex = 1;
    // Added (without the dot) to a name typed without one; the real save dialog follows the
    // chosen filter's first mask instead once the user picks another filter.
    QString DefaultSuffix;
    QString FileName;
};

struct FileDialogAnswer {
    bool Accepted = false;
    QString FileName;
    // The filter chosen, 1-based.
    int FilterIndex = 1;
};

enum class MessageKind { Information, Error };

// The save dialog does not ask about replacing an existing file: the caller knows the final
// name only after it has added the chosen filter's extension, and asks with AskYesNo.
FileDialogAnswer GetSaveFileName(const FileDialogRequest& request);
FileDialogAnswer GetOpenFileName(const FileDialogRequest& request);
void ShowMessage(QWidget* parent, MessageKind kind, const QString& title, const QString& text);
// True for yes; the default button is no.
bool AskYesNo(QWidget* parent, const QString& title, const QString& text);

using FileDialogHook = std::function<FileDialogAnswer(const FileDialogRequest&)>;
using MessageHook = std::function<void(MessageKind, const QString& title, const QString& text)>;
using QuestionHook = std::function<bool(const QString& title, const QString& text)>;

FileDialogHook& SaveFileDialogHook();
FileDialogHook& OpenFileDialogHook();
MessageHook& MessageBoxHook();
QuestionHook& QuestionBoxHook();

// "A|*.a|B|*.b;*.c" as the list of name filters a Qt file dialog takes: "A (*.a)", "B (*.b
// *.c)". A description that already ends with its pattern in parentheses is kept as it is.
QStringList ToNameFilters(const QString& filter);
// The extension of the first mask of filter `index` (1-based) without the dot ("b" above for
// index 2); empty when the mask names no single extension or the index is out of range.
QString FilterExtension(const QString& filter, int index);

}  // namespace vp
