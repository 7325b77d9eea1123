#pragma once

#include <QEvent>

class QObject;

namespace vp {

// Numbered notifications between the output device, the preview windows and the report. They
// travel as QEvents whose type is the notification number, carrying two integer parameters as
// window messages do.
enum MessageNumber : int {
    WM_USER = 1024,
    VM_PROGRESS = WM_USER + 0,         // first: percent done
    VM_PAGES_AVAILABLE = WM_USER + 1,  // first: completed pages
    VM_PRINT_REQUEST = WM_USER + 2,
    VM_PREVIEW_CLOSED = WM_USER + 4,   // second: the device
    VM_RUN_ENDED = WM_USER + 5,        // first: how the run that prepared the pages ended
};

class MessageEvent : public QEvent {
public:
    MessageEvent(int number, qintptr wParam, qintptr lParam)
        : QEvent(QEvent::Type(number)), m_wParam(wParam), m_lParam(lParam) {}

    int Number() const { return int(type()); }
    qintptr WParam() const { return m_wParam; }
    qintptr LParam() const { return m_lParam; }
    // What a handler answers to a sent message; SendMessage returns it.
    qintptr Result() const { return m_result; }
    void SetResult(qintptr result) { m_result = result; }

private:
    qintptr m_wParam;
    qintptr m_lParam;
    qintptr m_result = 0;
};

// Queues the message for the receiver's thread and returns at once. The receiver's event
// loop delivers it; a receiver destroyed before then never sees it.
void PostMessage(QObject* receiver, int number, qintptr wParam = 0, qintptr lParam = 0);

// Delivers the message and waits until the receiver has handled it, on the receiver's own
// thread: directly when that is the calling thread, else through the receiver's event loop
// (which must be running). Returns the handler's result.
qintptr SendMessage(QObject* receiver, int number, qintptr wParam = 0, qintptr lParam = 0);

// Runs the calling thread's pending events. Does nothing without an application object, or
// on a worker thread that runs no event loop (there is nothing to deliver there).
void ProcessPendingMessages();

}  // namespace vp
