#include "core/logging/SmallUtilities.h"

#include <fstream>
#include <iterator>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::string();
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Exception ConstructLoggedException(const std::string& message, int32_t code) {
    LogRecordStart(LogLevel::Error) << message;
    return Exception(message, code);
}
