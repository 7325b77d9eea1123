#pragma once

// A progress window that cancels its run as soon as it hears of progress, as a user clicking
// Cancel at once would.

#include "library/VmPrntr/VmPrinter.h"
#include "platform/core/Messages.h"

#include <QObject>
#include <QPointer>

namespace vmtest {

class CancellingProgress : public QObject {
public:
    explicit CancellingProgress(TVmPrinter* device) : m_device(device) {}
    ~CancellingProgress() override
    {
        if (m_device && m_device->ProgressClient() == this)
            m_device->SetProgressClient(nullptr);
    }

protected:
    bool event(QEvent* e) override
    {
        if (int(e->type()) == vp::VM_PROGRESS && m_device)
            m_device->RequestCancel();
        return QObject::event(e);
    }

private:
    QPointer<TVmPrinter> m_device;
};

}  // namespace vmtest
