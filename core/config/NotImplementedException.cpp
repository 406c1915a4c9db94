#include "core/config/NotImplementedException.h"

#include "core/logging/LogRecord.h"

NotImplementedException::NotImplementedException(const std::string& operation)
    : Exception(operation, 1200) {
    LogRecordStart(LogLevel::Error) << "NotImplementedException has been thrown: " << operation;
}
