#pragma once

#include <functional>

namespace vp {

// Lets a stop request reach a thread that waits for a database server. While a scope lives,
// reads on the same thread that wait for a server ask `cancelled` every few tenths of a second;
// when it answers true they stop the server's work and raise EDatabaseError. Scopes nest: the
// innermost one of the thread is asked. A report run opens one around its record loop.
class DataCancelScope {
public:
    explicit DataCancelScope(std::function<bool()> cancelled);
    ~DataCancelScope();
    DataCancelScope(const DataCancelScope&) = delete;
    DataCancelScope& operator=(const DataCancelScope&) = delete;

    // Whether the calling thread's innermost scope asks to stop; false without a scope.
    static bool CancelRequested();

private:
    std::function<bool()> m_cancelled;
    DataCancelScope* m_outer;
};

}  // namespace vp
