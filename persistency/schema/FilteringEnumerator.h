#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <type_traits>

#include "core/logging/OptionalValue.h"
#include "core/util/IForwardIterator.h"

// The identifier of a record whose first member `Id` is a 32-bit number,
// plain or optional (an unset one counts as its held value, 0).
template <typename T>
int32_t FilteringRecordId(const T& record) {
    if constexpr (std::is_same_v<std::decay_t<decltype(record.Id)>, OptionalValue<int32_t>>) {
        return record.Id.Value();
    } else {
        return static_cast<int32_t>(record.Id);
    }
}

// Yields the records of the owned sequence in order, each identifier only
// at its first occurrence.
template <typename T>
class FilteringEnumerator : public IForwardIterator<T> {
public:
    explicit FilteringEnumerator(std::unique_ptr<IForwardIterator<T>> inner) : m_inner(std::move(inner)) {}

    bool Next(T& item) override {
        T candidate;
        while (m_inner->Next(candidate)) {
            if (m_yielded.insert(FilteringRecordId(candidate)).second) {
                item = std::move(candidate);
                return true;
            }
        }
        return false;
    }

private:
    std::unique_ptr<IForwardIterator<T>> m_inner;
    std::set<int32_t> m_yielded;
};

template <typename T>
std::unique_ptr<IForwardIterator<T>> MakeFilteringEnumerator(std::unique_ptr<IForwardIterator<T>> inner) {
    return std::make_unique<FilteringEnumerator<T>>(std::move(inner));
}
