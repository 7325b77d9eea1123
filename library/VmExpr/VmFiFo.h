#pragma once

#include "library/VmExpr/VmEvElement.h"

#include <memory>
#include <vector>

// The element queue of one compiled expression; owns its elements.
class TVmFiFo {
public:
    void Append(std::unique_ptr<TVmEvElement> element);
    int Count() const { return int(m_items.size()); }
    TVmEvElement* At(int index) const { return m_items[size_t(index)].get(); }
    const std::vector<std::unique_ptr<TVmEvElement>>& Items() const { return m_items; }

private:
    std::vector<std::unique_ptr<TVmEvElement>> m_items;
};

// The reading position of one evaluation of a queue. It is kept apart from the queue so that a
// compiled queue stays unchanged while it is evaluated: the shared environment's named
// expressions are evaluated by reports on several threads at once.
class TVmFiFoReader {
public:
    explicit TVmFiFoReader(const TVmFiFo* queue, bool accumulating = false)
        : m_queue(queue), Accumulating(accumulating) {}
    void Rewind() { Cursor = 0; }
    // The element at the cursor, advancing; nullptr past the end.
    TVmEvElement* Next()
    {
        if (!m_queue || Cursor >= m_queue->Count())
            return nullptr;
        return m_queue->At(Cursor++);
    }

private:
    const TVmFiFo* m_queue;

public:
    int Cursor = 0;
    // True only during a totals pass.
    const bool Accumulating;
};
