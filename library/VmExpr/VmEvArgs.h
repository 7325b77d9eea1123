#pragma once

#include "library/VmExpr/VmEvResult.h"

#include <array>
#include <vector>

// The argument values of one function call. Lives on the stack of the call; up to InlineCount
// values need no heap.
class TVmEvArgs {
public:
    static constexpr int InlineCount = 3;

    int Count() const { return m_count; }
    const TVmEvResult& At(int index) const
    {
        return index < InlineCount ? m_inline[size_t(index)] : m_more[size_t(index - InlineCount)];
    }
    // A fresh slot at the end for the next value.
    TVmEvResult& AppendSlot();
    void Clear()
    {
        m_count = 0;
        m_more.clear();
    }

private:
    int m_count = 0;
    std::array<TVmEvResult, InlineCount> m_inline;
    std::vector<TVmEvResult> m_more;
};
