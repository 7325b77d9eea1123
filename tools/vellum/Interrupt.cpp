#include "tools/vellum/Interrupt.h"

#include "library/Vellum/Vellum.h"

#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};
struct sigaction g_oldInt;
struct sigaction g_oldTerm;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores to it");

// Only async-signal-safe work here: an atomic store and a write.
void OnSignal(int number)
{
    const int saved = errno;
    int expected = 0;
    if (!g_signal.compare_exchange_strong(expected, number)) {
        // Asked again while the run winds down (a database read that cannot be broken off may
        // hold it): the user insists, and the signal does what it does by default.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

InterruptGuard::InterruptGuard()
{
    g_signal = 0;
    if (pipe2(g_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot set up the interrupt handling");
    m_watcher = std::thread([this] { WatchPipe(); });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_oldInt);
    sigaction(SIGTERM, &action, &g_oldTerm);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    // A zero byte tells the watcher to end; no signal has that number.
    const unsigned char stop = 0;
    while (write(g_pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_watcher.join();
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int InterruptGuard::Signal()
{
    return g_signal.load();
}

void InterruptGuard::Watch(TCustomVellum* report)
{
    std::lock_guard lock(m_lock);
    m_report = report;
    // A signal that came just before the report was handed over still cancels it.
    if (report && Interrupted())
        report->CancelRun();
}

void InterruptGuard::WatchPipe()
{
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = read(g_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == 0)
            return;
        std::lock_guard lock(m_lock);
        if (TCustomVellum* report = m_report) {
            report->SetCancelRequested(true);
            // Dropped unheard if the report goes first.
            QMetaObject::invokeMethod(report, [report] { report->CancelRun(); }, Qt::QueuedConnection);
        }
    }
}
