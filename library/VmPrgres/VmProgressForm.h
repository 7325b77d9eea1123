#pragma once

#include "library/VmPrntr/VmPrinter.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// Shows how far a run has come and lets the user cancel it. The window is its device's
// progress client: the device's progress notices move the gauge, the Cancel button asks the
// device to stop. The device is not owned; a device destroyed first leaves the window showing
// what it last showed.
class TVmProgressForm : public QDialog {
    Q_OBJECT

public:
    explicit TVmProgressForm(TVmPrinter* device, QWidget* parent = nullptr);
    // Stops being the device's progress client, so that no notice is posted to it once gone.
    ~TVmProgressForm() override;

    TVmPrinter* Device() const { return m_device; }

    QLabel* Info() const { return m_info; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QProgressBar* Gauge() const { return m_gauge; }

    void CancelButtonClick();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowProgress();
    void ResetDisplay();

    QPointer<TVmPrinter> m_device;
    QLabel* m_info = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QProgressBar* m_gauge = nullptr;
    // The percent shown; -1 when nothing of the current run is shown yet.
    int m_shown = -1;
    bool m_updating = false;
};

// Makes runs show this window: sets ProgressFormClass() to a factory that makes the window for
// a device, makes it the device's progress client and shows it when asked. Without a
// QApplication (or off its thread) the factory makes none, and runs go on without one.
void VmInstallProgressForm();
