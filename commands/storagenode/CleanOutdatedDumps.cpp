#include "commands/storagenode/CleanOutdatedDumps.h"

#include <filesystem>
#include <regex>
#include <set>
#include <vector>

#include "commands/storagenode/StorageNodeConstants.h"
#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"
#include "core/config/StorageNodeConfig.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/TimeAndQuoting.h"

namespace {

const char kGeneralSection[] = "General";
const char kDumpsFolderName[] = "dumps";

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FolderOf(const std::string& filePath) {
    const size_t slash = filePath.rfind('/');
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash);
}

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
    std::set<std::string> folders;
    for (const std::string& file : FileSystemHelper::ListFilesRecursively(dumpsFolder, false, false)) {
        folders.insert(FolderOf(file));
    }
    for (const std::string& folder : folders) {
        for (const FileInfo& entry : FileSystemHelper::ListDirectory(folder)) {
            if (entry.IsDirectory) continue;
            if (!IsDumpFileExtension(entry.Name) || now - entry.LastWriteTime < ageLimitSeconds) continue;
            const std::string path = JoinPath(folder, entry.Name);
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
        if (!IsAccountFolderName(name)) continue;
        const std::string dumps = JoinPath(entry.path().string(), kDumpsFolderName);
        try {
            if (FileSystemHelper::IsDirectory(dumps)) {
                CleanOutdatedDumpFiles(dumps, DumpMaxAge.Whole());
            }
        } catch (const FileSystemHelper::FileSystemError& failure) {
            LogRecordStart(LogLevel::Debug) << "Function IsDirectory() failed for path " << dumps
                                            << " with error: " << failure.what();
        }
    }
}
