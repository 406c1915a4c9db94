/*
 * The logging is done in the constructor, so every instance is logged once when it is made,
 * whether or not it is thrown.
 */
#include "persistency/codebase/BackupRegisterConsistencyException.h"

#include "core/logging/LogRecord.h"

BackupRegisterConsistencyException::BackupRegisterConsistencyException(const std::string& text, int32_t code)
    : Exception(text, code) {
    LogRecordStart(LogLevel::Error) << text;
}

void ThrowMissingCabinet(int32_t id) {
    throw BackupRegisterConsistencyException("Technical error #504 encountered: " + std::to_string(id), 101);
}
