#include "core/util/RetryableActionException.h"

RetryableActionException::RetryableActionException(const std::string& message)
    : Exception(message, kDefaultCode) {}

RetryableActionException::RetryableActionException(const std::string& message, int32_t code)
    : Exception(message, code) {}

RetryableActionException::RetryableActionException(const std::string& message, int32_t code,
                                                   uint64_t timeLimitSeconds)
    : Exception(message, code), m_hasTimeLimit(true), m_timeLimit(timeLimitSeconds) {}

void RetryableActionException::Raise() const { throw RetryableActionException(what(), Code()); }

NoConnectionException::NoConnectionException(const std::string& message, int32_t code)
    : RetryableActionException(message, code) {}

NoConnectionException::NoConnectionException(const std::string& message, int32_t code,
                                             uint64_t timeLimitSeconds)
    : RetryableActionException(message, code, timeLimitSeconds) {}

void NoConnectionException::Raise() const { throw NoConnectionException(what(), Code()); }
