/*
 * Tests message posting and sending onto QObjects through the event system. Receiver handles only
 * event types from WM_USER to WM_USER + 15, logs each with the thread it ran on and answers twice
 * its wParam. A single QCoreApplication is created for the whole suite, because posted messages
 * need one to be delivered. Posting queues a message until pending messages are processed, while
 * sending returns the handler's result.
 */
#include "platform/core/Messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Seen {
    int number;
    qintptr wParam;
    qintptr lParam;
    bool onReceiverThread;
};

class Receiver : public QObject {
public:
    std::vector<Seen> seen;

protected:
    bool event(QEvent* e) override
    {
        // Other event types go to QObject so Qt's own events keep working.
        if (e->type() >= QEvent::Type(vp::WM_USER) && e->type() < QEvent::Type(vp::WM_USER + 16)) {
            auto* m = static_cast<vp::MessageEvent*>(e);
            seen.push_back({m->Number(), m->WParam(), m->LParam(), QThread::currentThread() == thread()});
            // Doubling lets each sending test check that the handler's answer came back: 21 gives
            // 42, 5 gives 10.
            m->SetResult(m->WParam() * 2);
            return true;
        }
        return QObject::event(e);
    }
};

class MessagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QCoreApplication keeps referring to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "messages_tests";
        static char* argv[] = {name, nullptr};
        // Created once and never deleted, so later suites in the same process reuse it.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

TEST_F(MessagesTest, NumbersAreTheWindowMessageNumbers)
{
    EXPECT_EQ(vp::VM_PROGRESS, 1024);
    EXPECT_EQ(vp::VM_PAGES_AVAILABLE, 1025);
    EXPECT_EQ(vp::VM_PRINT_REQUEST, 1026);
    EXPECT_EQ(vp::VM_PREVIEW_CLOSED, 1028);
}

TEST_F(MessagesTest, PostedMessagesArriveWhenPendingMessagesRun)
{
    Receiver r;
    vp::PostMessage(&r, vp::VM_PROGRESS, 40);
    vp::PostMessage(&r, vp::VM_PAGES_AVAILABLE, 3);
    // Posting only queues; nothing runs before the call below.
    EXPECT_TRUE(r.seen.empty());
    vp::ProcessPendingMessages();
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].number, 1024);
    EXPECT_EQ(r.seen[0].wParam, 40);
    EXPECT_EQ(r.seen[1].number, 1025);
    EXPECT_EQ(r.seen[1].wParam, 3);

    // A receiver that goes before delivery is simply not told.
    auto* gone = new Receiver;
    vp::PostMessage(gone, vp::VM_PRINT_REQUEST);
    delete gone;
    vp::ProcessPendingMessages();
}

TEST_F(MessagesTest, SentMessagesAreHandledBeforeSendReturns)
{
    Receiver r;
    Receiver device;
    // lParam carries a pointer as an integer and comes back unchanged.
    EXPECT_EQ(vp::SendMessage(&r, vp::VM_PREVIEW_CLOSED, 21, qintptr(&device)), 42);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].lParam, qintptr(&device));
}

TEST_F(MessagesTest, WorkerThreadsReachTheReceiversThread)
{
    Receiver r;
    std::atomic<bool> done{false};
    qintptr result = 0;
    std::thread worker([&] {
        vp::PostMessage(&r, vp::VM_PAGES_AVAILABLE, 1);
        // Nothing to run on a thread without an event loop: must neither block nor deliver.
        vp::ProcessPendingMessages();
        result = vp::SendMessage(&r, vp::VM_PREVIEW_CLOSED, 5);
        done = true;
    });
    // The main thread must keep processing, or the worker's SendMessage would wait forever for its
    // receiver's thread.
    while (!done)
        vp::ProcessPendingMessages();
    worker.join();
    // Delivers the posted message if it arrived after the loop's last pass, so both messages are
    // seen.
    vp::ProcessPendingMessages();
    EXPECT_EQ(result, 10);
    ASSERT_EQ(r.seen.size(), 2u);
    for (const Seen& s : r.seen)
        EXPECT_TRUE(s.onReceiverThread);
}

}  // namespace
