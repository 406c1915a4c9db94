#include "core/logging/MethodExecutionTrace.h"

#include "core/logging/LogRecord.h"
#include "platform/Clock.h"

MethodExecutionTrace::MethodExecutionTrace(std::string methodName, const std::string& firstCategory,
                                           const std::string& secondCategory)
    : MethodExecutionTrace(std::move(methodName), firstCategory, secondCategory,
                           platform::UtcMicrosecondsNow) {}

MethodExecutionTrace::MethodExecutionTrace(std::string methodName, const std::string& firstCategory,
                                           const std::string& secondCategory, Clock clock)
    : m_methodName(std::move(methodName)),
      m_prefix("[" + firstCategory + "] [" + secondCategory + "] "),
      m_clock(std::move(clock)),
      m_startMicroseconds(m_clock()) {
    ReportRequested();
}

MethodExecutionTrace::~MethodExecutionTrace() {
    try {
        const double seconds = static_cast<double>(m_clock() - m_startMicroseconds) / 1000000.0;
        LogRecordStart(LogLevel::Debug) << m_prefix << "Method '" << m_methodName << "' executed ("
                                        << seconds << " sec).";
    } catch (...) {
        // A trace never fails the scope it measures.
    }
}

void MethodExecutionTrace::ReportRequested() {
    LogRecordStart(LogLevel::Debug) << m_prefix << "Method '" << m_methodName << "' requested...";
}
