#include "library/VmExport/VmExport_p.h"

#include "platform/core/Rounding.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The whole 0.1 mm a position rounds to (halves to even, as everywhere). A continuous page has
// no bottom, so there is no upper bound; only values that are no position at all (infinite,
// not a number) have none. Adding 0 turns -0 into 0, so both find the same entry.
std::optional<long double> RoundedKey(long double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return vp::RoundHalfEvenFloat(value) + 0.0L;
}

}  // namespace

void TVmPositions::AddPosition(long double value)
{
    if (!m_updating)
        return;
    const auto key = RoundedKey(value);
    if (!key)
        return;
    const auto [it, inserted] = m_index.try_emplace(*key, int(m_entries.size()));
    if (inserted)
        m_entries.push_back(TVmPositionEntry{value});
    else
        ++m_entries[size_t(it->second)].Clients;
}

void TVmPositions::NumberPositions()
{
    m_updating = false;
    std::vector<int> order;
    order.reserve(m_entries.size());
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const long double v = m_entries[size_t(i)].ExactValue;
        if (v > 0 && !m_entries[size_t(i)].Numbered)
            order.push_back(i);
    }
    // Stable: of equal values the first in list order is numbered first.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_entries[size_t(a)].ExactValue < m_entries[size_t(b)].ExactValue;
    });
    int number = 0;
    for (const int i : order) {
        m_entries[size_t(i)].Number = ++number;
        m_entries[size_t(i)].Numbered = true;
    }
}

int TVmPositions::FindNumber(long double value) const
{
    const auto key = RoundedKey(value);
    if (!key)
        return 0;
    const auto it = m_index.find(*key);
    return it == m_index.end() ? 0 : m_entries[size_t(it->second)].Number;
}
