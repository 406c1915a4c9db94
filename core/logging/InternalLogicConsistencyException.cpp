#include "core/logging/InternalLogicConsistencyException.h"

#include "core/logging/LogRecord.h"

InternalLogicConsistencyException::InternalLogicConsistencyException(const std::string& message,
                                                                     int32_t code)
    : Exception(message, code) {
    LogRecordStart(LogLevel::Error) << message;
}
