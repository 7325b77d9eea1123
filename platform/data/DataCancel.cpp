/*
 * Keeps a thread-local chain of live scopes, each saving the one it hides, so CancelRequested asks
 * only the calling thread's innermost scope.
 */
#include "platform/data/DataCancel.h"

namespace vp {

namespace {
thread_local DataCancelScope* t_innermost = nullptr;
}

DataCancelScope::DataCancelScope(std::function<bool()> cancelled)
    : m_cancelled(std::move(cancelled)), m_outer(t_innermost)
{
    t_innermost = this;
}

DataCancelScope::~DataCancelScope() { t_innermost = m_outer; }

bool DataCancelScope::CancelRequested()
{
    const DataCancelScope* scope = t_innermost;
    return scope && scope->m_cancelled && scope->m_cancelled();
}

}  // namespace vp
