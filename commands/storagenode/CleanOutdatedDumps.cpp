#include "commands/storagenode/CleanOutdatedDumps.h"

#include <filesystem>
#include <regex>
#include <vector>

#include "base/PathJoin.h"
#include "commands/storagenode/StorageNodeConstants.h"
#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"
#include "core/config/StorageNodeConfig.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/TimeAndQuoting.h"
#include "platform/Files.h"
#include "platform/SystemError.h"

namespace {

const char kGeneralSection[] = "General";
const char kDumpsFolderName[] = "dumps";

}  // namespace

bool IsDumpFileExtension(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = fileName.substr(dot);
    return extension == ".log" || extension == ".dmp" || extension == ".zip";
}

bool IsAccountFolderName(const std::string& name) {
    static const std::regex pattern(
        "[A-Za-z0-9@_\\-.;, ]{1,251}_[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12}");
    return std::regex_match(name, pattern);
}

void CleanOutdatedDumpFiles(const std::string& dumpsFolder, int64_t ageLimitSeconds, int64_t now) {
    // Symbolic links are never followed (nor removed): a link to a folder
    // outside the storage root would let old files there be deleted. A
    // folder that cannot be listed is passed over; the rest is cleaned.
    std::vector<std::string> pending{dumpsFolder};
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        std::vector<platform::FolderEntry> entries;
        const platform::SystemError error = platform::ListFolder(folder, entries);
        if (error.Failed()) {
            LogRecordStart(LogLevel::Debug) << "Failed to list folder " << folder << " with error: "
                                            << platform::ErrnoText(error.errnoValue);
        }
        for (const platform::FolderEntry& entry : entries) {
            if (!entry.exists || entry.isSymbolicLink) continue;
            const std::string path = JoinPath(folder, entry.name);
            if (entry.isDirectory) {
                pending.push_back(path);
                continue;
            }
            if (!IsDumpFileExtension(entry.name) || now - entry.lastWriteTime < ageLimitSeconds) continue;
            try {
                FileSystemHelper::Remove(path);
                LogRecordStart(LogLevel::Debug) << "Out of date dump file has been removed: " << path << ".";
            } catch (const FileSystemHelper::FileSystemError& failure) {
                LogRecordStart(LogLevel::Debug)
                    << "Failed to remove outdated file " << path << " with error: " << failure.what();
            }
        }
    }
}

void CleanOutdatedDumpFiles(const std::string& dumpsFolder, int64_t ageLimitSeconds) {
    CleanOutdatedDumpFiles(dumpsFolder, ageLimitSeconds, GetCurrentUnixTime().Seconds());
}

std::string CleanOutdatedDumps::Description(bool) const { return std::string(); }

void CleanOutdatedDumps::Execute(bool, const CleanOutdatedDumpsArguments&) {
    Settings settings;
    ConfigFile::ReadSection(kGeneralSection, settings);
    const std::string root = StorageNodeConfig(settings).GetRootStoragePath();
    // A root that cannot be listed ends the command with the system's error.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        std::error_code linkError;
        if (!IsAccountFolderName(name) || entry.is_symlink(linkError)) continue;
        const std::string dumps = JoinPath(entry.path().string(), kDumpsFolderName);
        try {
            std::error_code statusError;
            const bool isLink = std::filesystem::is_symlink(dumps, statusError);
            if (!isLink && FileSystemHelper::IsDirectory(dumps)) {
                CleanOutdatedDumpFiles(dumps, DumpMaxAge.Whole());
            }
        } catch (const FileSystemHelper::FileSystemError& failure) {
            LogRecordStart(LogLevel::Debug) << "Function IsDirectory() failed for path " << dumps
                                            << " with error: " << failure.what();
        }
    }
}
