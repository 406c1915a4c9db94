#pragma once

#include <cstdint>

namespace migrationtest {

// Day starts (UTC) of the history cases.
inline constexpr int64_t kJune20 = 1560988800;
inline constexpr int64_t kJune25 = 1561420800;
inline constexpr int64_t kJune28 = 1561680000;
inline constexpr int64_t kJune29 = 1561766400;
inline constexpr int64_t kJune30 = 1561852800;
inline constexpr int64_t kJuly1 = 1561939200;

}  // namespace migrationtest
