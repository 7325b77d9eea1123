#pragma once

#include <mutex>
#include <thread>

class TCustomVellum;

// Turns Ctrl+C (SIGINT) and SIGTERM into a cancel of the report run in progress, for as long as
// it lives; the handlers the process had before come back when it goes. One at a time. A second
// signal ends the process at once, as it would without this.
//
// The signal handler only records the signal and writes a byte to a pipe; a watcher thread
// reading that pipe raises the report's cancel flag, which ends a wait for a database server at
// once, and queues the report's CancelRun for the run's own thread, which delivers it between
// records. The watcher never touches the run's device: an export's device goes with its run.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // The signal received, 0 while none was.
    static int Signal();
    static bool Interrupted() { return Signal() != 0; }
    // The exit code of a run a signal stopped: 128 plus the signal number.
    static int ExitCode() { return 128 + Signal(); }

    // The report a signal cancels from now on; nullptr for none. A report being watched must
    // not be destroyed before it is unwatched.
    void Watch(TCustomVellum* report);

private:
    void WatchPipe();

    std::mutex m_lock;
    TCustomVellum* m_report = nullptr;
    std::thread m_watcher;
};
