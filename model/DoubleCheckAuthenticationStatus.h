#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"

// The states of a log-in waiting for a person's approval.
namespace DoubleCheckAuthenticationState {
enum Enum : int32_t {
    Undefined = 0,
    Authenticated = 1,
    Pending = 2,
    Expired = 3,
    AttemptLimitExceed = 4,
    Denied = 5,
    Cancelled = 6,
    Removed = 7,
};
}  // namespace DoubleCheckAuthenticationState

struct DoubleCheckAuthenticationStatus {
    bool WasPushSent = true;
    DoubleCheckAuthenticationState::Enum Status = DoubleCheckAuthenticationState::Undefined;
    OptionalValue<std::string> DenyReason;
};

// The state named by the text (exact); Undefined, with the assertion hook
// told, for any other text.
DoubleCheckAuthenticationState::Enum DoubleCheckAuthenticationStateFromString(const std::string& text);
