#include "library/VmPrnSu/VmCommonDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

namespace {

// Raises the component's events as the dialog's window opens and closes.
class DialogWatcher : public QObject {
public:
    DialogWatcher(TVmCommonDialog* component, QDialog* dialog)
        : QObject(dialog), m_component(component)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            if (m_component->OnShow)
                m_component->OnShow(m_component);
        }
        return QObject::eventFilter(watched, event);
    }

    bool Shown() const { return m_shown; }

private:
    TVmCommonDialog* m_component;
    bool m_shown = false;
};

}  // namespace

TVmCommonDialog::TVmCommonDialog(vp::Component* owner) : vp::Component(owner) {}

TVmCommonDialog::~TVmCommonDialog() = default;

bool TVmCommonDialog::RunModal(QDialog& dialog)
{
    // Qt's modal run disables the other windows and gives the focus back when it ends.
    if (!dialog.parentWidget())
        if (QWidget* active = QApplication::activeWindow())
            dialog.setParent(active, dialog.windowFlags());
    auto* watcher = new DialogWatcher(this, &dialog);
    m_window = &dialog;
    const int result = dialog.exec();
    m_window = nullptr;
    if (watcher->Shown() && OnClose)
        OnClose(this);
    return result == QDialog::Accepted;
}
