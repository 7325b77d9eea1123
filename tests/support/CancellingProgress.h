#pragma once

// A progress window that cancels its run as soon as it hears of progress, as a user clicking
// Cancel at once would; or, given a percent, once it is told that much is done.

#include "library/VmPrntr/VmPrinter.h"
#include "platform/core/Messages.h"

#include <QObject>
#include <QPointer>

namespace vmtest {

class CancellingProgress : public QObject {
public:
    explicit CancellingProgress(TVmPrinter* device, int atPercent = 0) : m_device(device), m_atPercent(atPercent) {}
    ~CancellingProgress() override
    {
        if (m_device && m_device->ProgressClient() == this)
            m_device->SetProgressClient(nullptr);
    }

    // The percent the cancel was made at; -1 before.
    int CancelledAt() const { return m_cancelledAt; }

protected:
    bool event(QEvent* e) override
    {
        if (int(e->type()) == vp::VM_PROGRESS && m_device) {
            const auto* message = static_cast<vp::MessageEvent*>(e);
            if (message->WParam() >= m_atPercent) {
                if (m_cancelledAt < 0)
                    m_cancelledAt = int(message->WParam());
                m_device->RequestCancel();
            }
        }
        return QObject::event(e);
    }

private:
    QPointer<TVmPrinter> m_device;
    int m_atPercent;
    int m_cancelledAt = -1;
};

}  // namespace vmtest
