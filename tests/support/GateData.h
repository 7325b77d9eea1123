#pragma once

// A memory dataset that holds the thread reading it before one record until the test opens the
// gate (or the run is cancelled: a run's data-cancel scope tells a dataset waiting on its
// thread), and can fail on a chosen record. Races between a worker and the GUI thread are
// reproduced with it on purpose.

#include "platform/data/DataCancel.h"
#include "platform/data/MemoryDataSet.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace vmtest {

// Holds the thread that reads it before record `at` until the test opens the gate (or the run
// is cancelled, which a run's data-cancel scope tells a dataset waiting on its thread).
class GateData : public vp::MemoryDataSet {
public:
    using vp::MemoryDataSet::MemoryDataSet;

    // The move forward (counted over the dataset's life) that waits for the gate.
    int at = -1;
    // Raises on this move forward; 0 for never.
    int failAt = 0;
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    bool Reached() const
    {
        std::lock_guard lock(m_lock);
        return m_reached;
    }

protected:
    bool DoNext() override
    {
        if (++m_moves == at) {
            std::unique_lock lock(m_lock);
            m_reached = true;
            while (!m_open && !vp::DataCancelScope::CancelRequested())
                m_changed.wait_for(lock, std::chrono::milliseconds(2));
        }
        if (failAt > 0 && m_moves == failAt)
            throw std::runtime_error("disk gone");
        return vp::MemoryDataSet::DoNext();
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    // Atomic as well as locked: the thread checker of this compiler does not see the lock taken
    // back at the end of a timed wait.
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_reached{false};
    int m_moves = 0;
};

}  // namespace vmtest
