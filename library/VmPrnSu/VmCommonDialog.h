#pragma once

#include "platform/core/Component.h"

#include <functional>

class QDialog;

using TNotifyEvent = std::function<void(QObject* Sender)>;
using THelpContext = int;

// The base of the dialog components: a component that runs a platform dialog modally and tells
// its owner when the dialog's window opens and closes.
class TVmCommonDialog : public vp::Component {
    Q_OBJECT
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    VM_DEFAULT(Ctl3D, "True")
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    VM_DEFAULT(HelpContext, "0")

public:
    explicit TVmCommonDialog(vp::Component* owner = nullptr);
    ~TVmCommonDialog() override;

    // Kept for stored designs; Qt draws its dialogs in the platform's own style.
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on) { m_ctl3D = on; }
    // Kept for stored designs; Qt's print dialog has no help button to ask for it.
    THelpContext HelpContext() const { return m_helpContext; }
    void SetHelpContext(THelpContext context) { m_helpContext = context; }

    // The dialog's window while it is open; none otherwise.
    QDialog* DialogWindow() const { return m_window; }

    // Sender: the component.
    TNotifyEvent OnClose;
    TNotifyEvent OnShow;

protected:
    // Runs `dialog` modally over the application's active window, raising OnShow when its
    // window opens and OnClose when it closes. True when the user confirmed.
    bool RunModal(QDialog& dialog);

private:
    bool m_ctl3D = true;
    THelpContext m_helpContext = 0;
    QDialog* m_window = nullptr;
};
