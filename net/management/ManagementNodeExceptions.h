#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

namespace ManagementNodeHelper {

// A management node's own error (a reply with HTTP status 500), carrying
// the node's error code.
class ManagementNodeException : public Exception {
public:
    ManagementNodeException(std::string message, int32_t code) : Exception(std::move(message), code) {}
};

// The node refused the device name or password.
class ManagementNodeAuthenticationException : public ManagementNodeException {
public:
    static constexpr int32_t kCode = 401;
    explicit ManagementNodeAuthenticationException(std::string message)
        : ManagementNodeException(std::move(message), kCode) {}
};

}  // namespace ManagementNodeHelper

// The texts of the exhausted node walk.
inline constexpr const char kManagementServiceUnavailableText[] = "Management service unavailable";
