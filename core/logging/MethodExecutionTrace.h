#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A scope around one call of a remote service operation: a Debug record
// when the call starts and another with the elapsed seconds when the scope
// ends, also when it ends by an exception.
class MethodExecutionTrace {
public:
    // Microseconds since 1970-01-01 UTC.
    using Clock = std::function<int64_t()>;

    // Categories such as "Soap" and "ManagementService".
    MethodExecutionTrace(std::string methodName, const std::string& firstCategory,
                         const std::string& secondCategory);
    MethodExecutionTrace(std::string methodName, const std::string& firstCategory,
                         const std::string& secondCategory, Clock clock);
    ~MethodExecutionTrace();
    MethodExecutionTrace(const MethodExecutionTrace&) = delete;
    MethodExecutionTrace& operator=(const MethodExecutionTrace&) = delete;

    void ReportRequested();

private:
    std::string m_methodName;
    std::string m_prefix;
    Clock m_clock;
    int64_t m_startMicroseconds;
};
