#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace vmtest {

// Runs events until `done` holds, at most 20 s: a fault shows as a failed expectation, not as
// a hang.
inline bool SpinUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace vmtest
