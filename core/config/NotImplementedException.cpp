#include "core/config/NotImplementedException.h"

#include "core/config/ErrorCodeText.h"
#include "core/logging/LogRecord.h"

namespace {

constexpr int32_t kNotImplementedCode = 1200;

}  // namespace

NotImplementedException::NotImplementedException(const std::string& operation)
    : Exception(operation.empty() ? ErrorCodeText(kNotImplementedCode) : operation,
                kNotImplementedCode) {
    LogRecordStart(LogLevel::Error) << "NotImplementedException has been thrown: " << operation;
}

void ThrowNotImplemented(MessageStream stream) {
    throw NotImplementedException(stream.GetText());
}
