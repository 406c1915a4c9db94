#pragma once

#include <memory>

#include "model/AccountNodeInfo.h"
#include "core/util/IForwardIterator.h"

// Reads the given sequence to its end, destroys it and yields its records
// with the highest priority first; records of equal priority (and records
// without one, which count as priority 0) keep their order.
std::unique_ptr<IForwardIterator<AccountNodeInfo>> SortAccountNodesByPriority(
    std::unique_ptr<IForwardIterator<AccountNodeInfo>> nodes);
