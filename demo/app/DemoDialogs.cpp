/*
 * Backs the demo's dialog interface with the platform's message boxes and save dialog: the two
 * messages go straight to ShowMessage with their kind, and the save question fills a file dialog
 * request and turns a cancelled or empty answer into no file.
 */
#include "demo/app/DemoDialogs.h"

#include "platform/widgets/Dialogs.h"

namespace {

class StandardDialogs : public TDemoDialogs {
public:
    void Information(QWidget* parent, const QString& title, const QString& text) override
    {
        vp::ShowMessage(parent, vp::MessageKind::Information, title, text);
    }
    void Error(QWidget* parent, const QString& title, const QString& text) override
    {
        vp::ShowMessage(parent, vp::MessageKind::Error, title, text);
    }
    std::optional<QString> SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                        const QString& suffix) override
    {
        vp::FileDialogRequest request;
        request.Parent = parent;
        request.Title = title;
        request.Filter = filter;
        request.DefaultSuffix = suffix;
        const vp::FileDialogAnswer answer = vp::GetSaveFileName(request);
        // An accepted dialog that returns an empty name also counts as cancelled, so a caller
        // never receives an empty path.
        if (!answer.Accepted || answer.FileName.isEmpty())
            return std::nullopt;
        return answer.FileName;
    }
};

}  // namespace

// Each call makes a new instance, owned by the caller.
std::unique_ptr<TDemoDialogs> StandardDemoDialogs()
{
    return std::make_unique<StandardDialogs>();
}
