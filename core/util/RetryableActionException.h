#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

// Failures after which an action may be tried again; they may carry the
// limits that the retry template honours.
class RetryableActionException : public Exception {
public:
    static constexpr int32_t kDefaultCode = 241;

    explicit RetryableActionException(const std::string& message);
    RetryableActionException(const std::string& message, int32_t code);
    RetryableActionException(const std::string& message, int32_t code, uint64_t timeLimitSeconds);

    bool HasTimeLimit() const { return m_hasTimeLimit; }
    uint64_t TimeLimit() const { return m_timeLimit; }
    bool HasAttemptsLimit() const { return m_hasAttemptsLimit; }
    uint32_t GetAttemptsLimit() const { return m_attemptsLimit; }

    // Throws a fresh exception of the base class built from what() and the code.
    [[noreturn]] virtual void Raise() const;

private:
    bool m_hasTimeLimit = false;
    uint64_t m_timeLimit = 0;
    bool m_hasAttemptsLimit = false;
    uint32_t m_attemptsLimit = 0;
};

class NoConnectionException : public RetryableActionException {
public:
    NoConnectionException(const std::string& message, int32_t code);
    NoConnectionException(const std::string& message, int32_t code, uint64_t timeLimitSeconds);

    int32_t GetReason() const { return m_reason; }
    [[noreturn]] void Raise() const override;

private:
    int32_t m_reason = 0;
};

class UnauthorizedException : public RetryableActionException {
public:
    explicit UnauthorizedException(const std::string& message)
        : RetryableActionException(message, 241) {}
};

class ManagementServiceUnavailableException : public RetryableActionException {
public:
    explicit ManagementServiceUnavailableException(const std::string& message)
        : RetryableActionException(message, 1704) {}
};

class ResourceNoLongerAvailableException : public RetryableActionException {
public:
    explicit ResourceNoLongerAvailableException(const std::string& message)
        : RetryableActionException(message, 102) {}
};
