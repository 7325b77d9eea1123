/*
 * Delivers numbered MessageEvents to QObjects, either queued or sent and waited for, and runs
 * pending events for the calling thread.
 */
#include "platform/core/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace vp {

void PostMessage(QObject* receiver, int number, qintptr wParam, qintptr lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new MessageEvent(number, wParam, lParam));
}

qintptr SendMessage(QObject* receiver, int number, qintptr wParam, qintptr lParam)
{
    if (!receiver)
        return 0;
    // The event lives on this stack frame; both branches return only after the handler has run, so
    // its Result can be read afterwards.
    MessageEvent event(number, wParam, lParam);
    if (receiver->thread() == QThread::currentThread()) {
        QCoreApplication::sendEvent(receiver, &event);
    } else {
        // The calling thread blocks until the receiver's thread runs the lambda.
        QMetaObject::invokeMethod(
            receiver, [receiver, &event] { QCoreApplication::sendEvent(receiver, &event); },
            Qt::BlockingQueuedConnection);
    }
    return event.Result();
}

void ProcessPendingMessages()
{
    if (!QCoreApplication::instance())
        return;
    QThread* current = QThread::currentThread();
    // Events are run only on the main thread or inside an event loop that is already running.
    if (current == QCoreApplication::instance()->thread() || current->loopLevel() > 0)
        QCoreApplication::processEvents();
}

}  // namespace vp
