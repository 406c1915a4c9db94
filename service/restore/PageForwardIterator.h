#pragma once

#include <utility>
#include <vector>

#include "service/json/VectorForwardIterator.h"
#include "service/restore/IRestoreServiceManager.h"

// One page read in full, with the token the service gave for the next one;
// the token stays readable after the items are used up.
template <typename T>
class PageForwardIterator : public IPartialForwardIterator<T> {
public:
    PageForwardIterator(std::vector<T> items, ContinuationToken token)
        : m_items(std::move(items)), m_token(std::move(token)) {}

    bool Next(T& item) override { return m_items.Next(item); }
    ContinuationToken GetContinuationToken() const override { return m_token; }

private:
    VectorForwardIterator<T> m_items;
    ContinuationToken m_token;
};
