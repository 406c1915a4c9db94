/*
 * Runs one queued call on a worker's client and hands its outcome to whichever handler the task
 * holds, at most once. Run logs the start and the end with the elapsed seconds. Fail is shared by
 * Run and by the pool, and m_completed makes sure only the first outcome reaches the handler.
 */
#include "service/json/JsonRpcTask.h"

#include <utility>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace {

// Wall time since start in fractional seconds; steady_clock keeps clock changes out of the figure.
double JsonRpcTaskSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

JsonRpcTask::JsonRpcTask(std::string visa, std::string method, Json::Value params,
                         std::unique_ptr<IJsonRpcResultHandler> resultHandler,
                         std::unique_ptr<IJsonRpcVisaResultHandler> visaHandler)
    : m_visa(std::move(visa)),
      m_method(std::move(method)),
      m_params(std::move(params)),
      m_resultHandler(std::move(resultHandler)),
      m_visaHandler(std::move(visaHandler)) {}

void JsonRpcTask::Run(JsonRpcClient& client) {
    const auto start = std::chrono::steady_clock::now();
    LogRecordStart(LogLevel::Debug) << "[JsonApiClient] Method \"" << m_method << "\" requested.";
    Json::Value result;
    std::string newVisa;
    try {
        // CallWithVisa is used even for a plain result handler, which simply ignores newVisa.
        client.CallWithVisa(m_visa, m_method, m_params, result, newVisa);
    } catch (const std::exception&) {
        // Only std::exception failures are caught here; anything else leaves Run and reaches the
        // worker.
        Fail(std::current_exception());
        LogRecordStart(LogLevel::Debug) << "[JsonApiClient] Method \"" << m_method << "\" failed("
                                        << JsonRpcTaskSeconds(start) << ").";
        return;
    }
    // Set before OnResult, so a later Fail from the pool after a throwing handler is a no-op.
    m_completed = true;
    try {
        // When the task holds both handlers, only the visa handler is told.
        if (m_visaHandler) {
            m_visaHandler->OnResult(result, newVisa);
        } else if (m_resultHandler) {
            m_resultHandler->OnResult(result);
        }
    } catch (const std::exception&) {
        // The call succeeded, but a handler that threw is logged as "failed".
        LogRecordStart(LogLevel::Debug) << "[JsonApiClient] Method \"" << m_method << "\" failed("
                                        << JsonRpcTaskSeconds(start) << ").";
        return;
    }
    LogRecordStart(LogLevel::Debug) << "[JsonApiClient] Method \"" << m_method << "\" executed("
                                    << JsonRpcTaskSeconds(start) << ").";
}

void JsonRpcTask::Fail(std::exception_ptr failure) {
    // This guard makes the handler hear one outcome even when both Run and the pool fail the task.
    if (m_completed) return;
    m_completed = true;
    try {
        if (m_visaHandler) {
            m_visaHandler->OnFailure(failure);
        } else if (m_resultHandler) {
            m_resultHandler->OnFailure(failure);
        }
    } catch (const std::exception&) {
        // The handler has had its one outcome; what it does with it is its own.
    }
}
