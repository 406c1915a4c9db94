#include "core/util/TemporaryFiles.h"

#include <exception>

#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/Win32Helpers.h"
#include "platform/Files.h"

std::string GenerateTemporaryFileName(const std::string& folder, const std::string& prefix) {
    std::string path;
    const platform::SystemError error = platform::CreateUniqueFile(folder, prefix, path);
    if (error.Failed()) {
        LogRecordStart(LogLevel::Warning) << "Failed to generate temporary file name : "
                                          << GetSystemErrorDescription(error.code) << " ("
                                          << static_cast<uint32_t>(error.code) << ").";
        return std::string();
    }
    return path;
}

void RemoveTemporaryFile(const std::string& path) noexcept {
    try {
        if (FileSystemHelper::Exists(path)) {
            FileSystemHelper::Remove(path);
        }
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << "Failed to remove temporary file \"" << path
                                          << "\" : " << failure.what();
    } catch (...) {
    }
}
