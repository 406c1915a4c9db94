#include "model/DoubleCheckAuthenticationStatus.h"

#include "core/logging/AssertionHook.h"

DoubleCheckAuthenticationState::Enum DoubleCheckAuthenticationStateFromString(const std::string& text) {
    static const char* const kDoubleCheckStateNames[] = {
        "Undefined", "Authenticated", "Pending", "Expired", "AttemptLimitExceed", "Denied", "Cancelled", "Removed",
    };
    for (int32_t value = 0; value < 8; ++value) {
        if (text == kDoubleCheckStateNames[value]) {
            return static_cast<DoubleCheckAuthenticationState::Enum>(value);
        }
    }
    AssertionHook(__FILE__, __LINE__, "!\"Unknow status\"");
    return DoubleCheckAuthenticationState::Undefined;
}
