#pragma once

// The demo's questions and messages to the user. The main window asks through this interface
// only, so tests answer instead of a modal window that would wait for a user.

#include <QString>

#include <memory>
#include <optional>

class QWidget;

class TDemoDialogs {
public:
    virtual ~TDemoDialogs() = default;
    virtual void Information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void Error(QWidget* parent, const QString& title, const QString& text) = 0;
    // The file to write, or nothing when the user cancels. `filter` is "Description|pattern"
    // pairs joined by "|"; `suffix` is added to a name typed without one.
    virtual std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                                const QString& filter, const QString& suffix) = 0;
};

// The platform's message boxes and save dialog.
std::unique_ptr<TDemoDialogs> StandardDemoDialogs();
