/*
 * Runs a pool of worker threads that pass each submitted input through the code function in
 * parallel and hand the results to the sink in submission order. Jobs sit in one deque under
 * m_lock and move from Waiting to Coding to Coded; only the coded front job may be written, and
 * m_writing lets one worker write at a time. The first coding or sink error drops the waiting
 * jobs, sets m_dropping so coded results are discarded, and is rethrown to the next Submit or
 * Drain.
 */
#include "library/VmStore/VmPageCoding_p.h"

#include <algorithm>

TVmOrderedCoder::TVmOrderedCoder(Code code, Sink sink, Failed failed, int threads, int maxQueued)
    : m_code(std::move(code)), m_sink(std::move(sink)), m_failed(std::move(failed)),
      m_maxQueued(size_t(std::max(1, maxQueued)))
{
    // Counts below 1 become 1: with no worker a submitted job would never be coded.
    threads = std::max(1, threads);
    m_workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { Work(); });
}

TVmOrderedCoder::~TVmOrderedCoder()
{
    {
        std::unique_lock lock(m_lock);
        // Setting both flags makes the workers drop queued and coded jobs instead of finishing
        // them.
        m_stopping = true;
        m_dropping = true;
        m_changed.notify_all();
    }
    for (std::thread& worker : m_workers)
        worker.join();
}

int TVmOrderedCoder::DefaultThreads()
{
    // hardware_concurrency gives 0 when unknown, which the clamp turns into 1; more than four
    // cores still gives 4.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

void TVmOrderedCoder::RaisePending(std::unique_lock<std::mutex>& lock)
{
    if (!m_error)
        return;
    // Everything queued behind the error is gone; wait until the workers have let go of it,
    // so that the caller sees the store as the failure left it.
    m_changed.wait(lock, [this] { return Idle(); });
    // Clearing the flag lets jobs submitted after the error be written again.
    m_dropping = false;
    std::exception_ptr error = std::exchange(m_error, nullptr);
    std::rethrow_exception(error);
}

void TVmOrderedCoder::Submit(QByteArray input)
{
    std::unique_lock lock(m_lock);
    RaisePending(lock);
    // The error is part of the condition so a failure wakes a blocked Submit, which then throws
    // instead of queueing.
    m_changed.wait(lock, [this] { return m_jobs.size() < m_maxQueued || m_error; });
    RaisePending(lock);
    // Ids only grow, so a worker can find its job by id after others have popped or appended.
    m_jobs.push_back(Job{m_nextId++, std::move(input), {}, State::Waiting});
    m_changed.notify_all();
}

void TVmOrderedCoder::Drain()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return Idle(); });
    RaisePending(lock);
}

void TVmOrderedCoder::Discard()
{
    std::unique_lock lock(m_lock);
    m_dropping = true;
    // Jobs being coded or already coded stay for the workers, which discard them while m_dropping
    // holds.
    std::erase_if(m_jobs, [](const Job& job) { return job.state == State::Waiting; });
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return Idle(); });
    m_dropping = false;
    m_error = nullptr;
}

void TVmOrderedCoder::Fail(std::exception_ptr error, std::unique_lock<std::mutex>& lock)
{
    if (!m_error)
        m_error = error;
    m_dropping = true;
    std::erase_if(m_jobs, [](const Job& job) { return job.state == State::Waiting; });
    // The callback runs without m_lock, so it may take its own locks while the workers go on.
    lock.unlock();
    if (m_failed)
        m_failed();
    lock.lock();
    m_changed.notify_all();
}

void TVmOrderedCoder::Work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] {
            if (m_stopping)
                return true;
            if (!m_writing && !m_jobs.empty() && m_jobs.front().state == State::Coded)
                return true;
            return std::any_of(m_jobs.begin(), m_jobs.end(),
                               [](const Job& job) { return job.state == State::Waiting; });
        });
        // Without dropping, a stopping worker still writes what is queued and leaves only once the
        // deque is empty.
        if (m_stopping && (m_jobs.empty() || m_dropping)) {
            // Jobs another worker is coding are dropped by that worker when it is done.
            std::erase_if(m_jobs, [](const Job& job) { return job.state != State::Coding; });
            m_changed.notify_all();
            return;
        }

        // The front job is coded: one worker at a time writes, and writes in order.
        if (!m_writing && !m_jobs.empty() && m_jobs.front().state == State::Coded) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            if (m_dropping) {
                m_changed.notify_all();
                continue;
            }
            // The flag stays set while the lock is released, so no other worker writes the next
            // job ahead of this one.
            m_writing = true;
            lock.unlock();
            std::exception_ptr error;
            try {
                m_sink(job.coded);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_writing = false;
            if (error)
                Fail(error, lock);
            m_changed.notify_all();
            continue;
        }

        auto waiting = std::find_if(m_jobs.begin(), m_jobs.end(),
                                    [](const Job& job) { return job.state == State::Waiting; });
        if (waiting == m_jobs.end())
            continue;
        waiting->state = State::Coding;
        // Others may take jobs from the front or add at the back while this one is coded:
        // it is found again by its number.
        const quint64 id = waiting->id;
        // The input is held locally, so coding runs on it without the lock.
        const QByteArray input = waiting->input;
        lock.unlock();
        QByteArray coded;
        std::exception_ptr error;
        try {
            coded = m_code(input);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        auto self = std::find_if(m_jobs.begin(), m_jobs.end(), [id](const Job& job) { return job.id == id; });
        if (self != m_jobs.end()) {
            // While dropping, a freshly coded result is erased instead of being marked Coded.
            if (error || m_dropping) {
                m_jobs.erase(self);
            } else {
                self->coded = std::move(coded);
                self->input = QByteArray();
                self->state = State::Coded;
            }
        }
        if (error)
            Fail(error, lock);
        m_changed.notify_all();
    }
}
