#pragma once

#include <cstdint>

#include "db/DbExceptions.h"

namespace db {

// How the retry template (core/util/RetryableAction.h) reads a lost MySQL
// server: always retried for RetryableDbActionTimeLimit seconds after the
// first failure.
inline bool HasTimeLimit(const MySqlServerIsNotAvailableException&) { return true; }
inline int64_t GetTimeLimit(const MySqlServerIsNotAvailableException&) {
    return RetryableDbActionTimeLimit;
}

}  // namespace db
