#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/util/IForwardIterator.h"

// Hands out records read in full beforehand; enumerating calls no service.
template <typename T>
class VectorForwardIterator : public IForwardIterator<T> {
public:
    explicit VectorForwardIterator(std::vector<T> items) : m_items(std::move(items)) {}

    bool Next(T& item) override {
        if (m_position >= m_items.size()) return false;
        item = m_items[m_position++];
        return true;
    }

private:
    std::vector<T> m_items;
    std::size_t m_position = 0;
};
