#pragma once

// Coding pages off the generating thread. Internal to the page store.

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Codes items on a few worker threads and hands the results, in the order they came, to one
// sink at a time. Every page is coded with a fresh tree, so pages are independent and can be
// coded side by side while the report lays out the next one; only the writing keeps order.
//
// The queue is bounded: Submit waits while it is full, so memory stays at a few pages. The first
// error (of the coding or of the sink) drops what is still queued, calls `failed` and is raised
// by the next Submit or Drain, once.
class TVmOrderedCoder {
public:
    using Code = std::function<QByteArray(const QByteArray& input)>;
    using Sink = std::function<void(const QByteArray& coded)>;
    using Failed = std::function<void()>;

    TVmOrderedCoder(Code code, Sink sink, Failed failed, int threads, int maxQueued);
    // Drops what is queued and waits for the workers.
    ~TVmOrderedCoder();
    TVmOrderedCoder(const TVmOrderedCoder&) = delete;
    TVmOrderedCoder& operator=(const TVmOrderedCoder&) = delete;

    void Submit(QByteArray input);
    // Waits until everything submitted has reached the sink (or was dropped by an error).
    void Drain();
    // Drops what is not yet being coded and waits for the rest to be thrown away; a pending
    // error is forgotten.
    void Discard();

    // Worker threads for this machine: one per core, at most four, at least one.
    static int DefaultThreads();

private:
    enum class State { Waiting, Coding, Coded };
    struct Job {
        quint64 id;
        QByteArray input;
        QByteArray coded;
        State state = State::Waiting;
    };

    void Work();
    void Fail(std::exception_ptr error, std::unique_lock<std::mutex>& lock);
    void RaisePending(std::unique_lock<std::mutex>& lock);
    bool Idle() const { return m_jobs.empty() && !m_writing; }

    Code m_code;
    Sink m_sink;
    Failed m_failed;
    const size_t m_maxQueued;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_writing = false;
    bool m_stopping = false;
    // Jobs coded now are dropped when done; raised when an error or a discard cut the queue.
    bool m_dropping = false;
    std::exception_ptr m_error;
    quint64 m_nextId = 0;
    std::vector<std::thread> m_workers;
};
