#pragma once

#include <cstdint>
#include <string>

#include "model/AuthenticationRecords.h"

// Registers the device on which a user confirms sign-ins. Only the JSON
// protocol of the management service carries these operations, so this
// interface stands beside the session interface rather than inside it.
class IDoubleCheckRegistrationService {
public:
    virtual ~IDoubleCheckRegistrationService() = default;
    // Starts a registration and returns the id of its task.
    virtual std::string EnableDoubleCheck(int32_t userId) = 0;
    virtual DoubleCheckRegistrationCode GetDoubleCheckRegistrationCode(const std::string& task) = 0;
    virtual DoubleCheckRegistrationStatus GetDoubleCheckRegistrationStatus(const std::string& task) = 0;
    virtual void DisableDoubleCheck(int32_t userId) = 0;
};
