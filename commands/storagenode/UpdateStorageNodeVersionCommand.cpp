#include "commands/storagenode/UpdateStorageNodeVersionCommand.h"

#include <cstdio>
#include <fstream>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "base/PathJoin.h"
#include "core/config/ProductVersion.h"
#include "core/config/ProgramFolders.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/TimeAndQuoting.h"
#include "platform/Clock.h"

namespace {

const char kVersionTextFileName[] = "cloud-sn.version.txt";
const char kVersionLogFileName[] = "cloud-sn.version.log";

// "%Y-%m-%d %H:%M:%S" in the node's local time.
std::string FormatLocalTime(int64_t unixSeconds) {
    const platform::LocalDateTime local = platform::ToLocalDateTime(unixSeconds * 1000000);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.year, local.month, local.day,
                  local.hour, local.minute, local.second);
    return text;
}

[[noreturn]] void ThrowWriteFailure(const std::string& path) {
    ThrowException101(MessageStream() << "UpdateStorageNodeVersionCommand::Execute: Failed to write \"" << path
                                      << "\"");
}

}  // namespace

std::string UpdateStorageNodeVersionCommand::Description(bool) const {
    return "Update content of cloud-sn.version.log and cloud-sn.version.txt files";
}

void UpdateStorageNodeVersionCommand::Execute(bool, const UpdateStorageNodeVersionCommandArguments&) {
    const std::string folder = GetLogsFolder();
    const std::string version = GetProductVersion(true);

    // Replaced as a whole, so a reader never sees half a version.
    const std::string textPath = JoinPath(folder, kVersionTextFileName);
    if (!FileSystemHelper::WriteWholeFile(textPath, version)) {
        ThrowWriteFailure(textPath);
    }

    const std::string logPath = JoinPath(folder, kVersionLogFileName);
    std::ofstream log(logPath, std::ios::binary | std::ios::app);
    log << "[" << FormatLocalTime(GetCurrentUnixTime().Seconds()) << "] " << version << "\r\n";
    log.flush();
    if (!log.is_open() || !log) {
        ThrowWriteFailure(logPath);
    }
}
