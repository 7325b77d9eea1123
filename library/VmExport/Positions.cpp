#include "VmExport.h"

#include "Rounding.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Only positions inside this open range are numbered.
constexpr long double kLowestPosition = 0;
constexpr long double kHighestPosition = 9999999;

// The whole 0.1 mm a position rounds to. Values far outside the numbered range have none: they
// could never be numbered, and rounding them is not defined.
std::optional<long long> RoundedKey(long double value)
{
    if (!(std::fabs(value) < 1e15L))
        return std::nullopt;
    return vp::RoundHalfEven(value);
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
        if (v > kLowestPosition && v < kHighestPosition && !m_entries[size_t(i)].Numbered)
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
