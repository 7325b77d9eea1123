#include "library/VmPrgres/VmProgressForm.h"

#include "library/Vm3Const/Vm3Const.h"
#include "library/VmPrntr/VmPrinter.h"
#include "library/VmPrntr/VmRunWindows.h"
#include "platform/core/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>

TVmProgressForm::TVmProgressForm(TVmPrinter* device, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      m_device(device)
{
    const VmProgressTexts& texts = Vm3Const().progress;
    setObjectName(QStringLiteral("VmProgressForm"));
    setWindowTitle(texts.Caption);
    setFixedSize(149, 97);

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("Info"));
    m_info->setGeometry(0, 44, 145, 13);
    m_info->setAlignment(Qt::AlignCenter);

    m_cancelButton = new QPushButton(texts.Cancel, this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(36, 60, 75, 25);
    // Enter during a run must not cancel it by accident.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &TVmProgressForm::CancelButtonClick);

    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    m_gauge->setGeometry(16, 18, 114, 16);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(false);
}

TVmProgressForm::~TVmProgressForm()
{
    if (m_device && m_device->ProgressClient() == this)
        m_device->SetProgressClient(nullptr);
}

void TVmProgressForm::CancelButtonClick()
{
    if (m_device)
        m_device->RequestCancel();
}

bool TVmProgressForm::event(QEvent* event)
{
    switch (int(event->type())) {
    case vp::VM_PROGRESS:
        ShowProgress();
        return true;
    case vp::VM_RUN_ENDED:
        // Whatever the device reports next belongs to a new run.
        m_shown = -1;
        return true;
    default:
        return QDialog::event(event);
    }
}

void TVmProgressForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TVmProgressForm::ResetDisplay()
{
    m_gauge->setValue(0);
    m_info->clear();
    m_shown = -1;
}

void TVmProgressForm::ShowProgress()
{
    if (!m_device)
        return;
    // The device's value, not the notice's: notices queue up behind a busy run, and the
    // latest value is the one worth showing.
    const int percent = m_device->Progress();
    if (percent == m_shown)
        return;
    // A run counts up; a smaller value is the start of another run, which starts afresh.
    if (percent < m_shown)
        ResetDisplay();
    m_shown = percent;
    m_gauge->setValue(qBound(0, percent, 100));
    m_info->setText(QString::number(percent) + QStringLiteral("% ") + Vm3Const().progress.Completed);
    // A run in this thread does not return to the event loop until it ends: let the window
    // paint and see a click on Cancel now. Notices that arrive meanwhile only update the text.
    if (m_updating)
        return;
    m_updating = true;
    const QPointer<TVmProgressForm> alive(this);
    vp::ProcessPendingMessages();
    if (alive)
        m_updating = false;
}

void VmInstallProgressForm()
{
    ProgressFormClass() = [](TVmPrinter* device, bool show) -> std::unique_ptr<QObject> {
        // Widgets need a QApplication and live on its thread; a program without one runs
        // without progress windows.
        if (!device || !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
            QThread::currentThread() != QCoreApplication::instance()->thread())
            return nullptr;
        auto form = std::make_unique<TVmProgressForm>(device);
        device->SetProgressClient(form.get());
        if (show)
            form->show();
        return form;
    };
}
