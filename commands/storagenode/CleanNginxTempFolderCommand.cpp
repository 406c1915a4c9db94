#include "commands/storagenode/CleanNginxTempFolderCommand.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <system_error>

#include "base/Exception.h"
#include "cli/Dispatcher.h"
#include "commands/storagenode/NginxDirectiveReader.h"
#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/TimeAndQuoting.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTempPathDirective = "client_body_temp_path";
constexpr int64_t kTempFileMaxAgeSeconds = 86400;
constexpr const char* kTempCleanScope = "CleanNginxTempFolderCommand::Execute";

// nginx names its request-body files with ten digits (eleven once the
// counter wraps past them).
bool IsNginxTempFileName(const std::string& name) {
    static const std::regex pattern("\\d{10,11}");
    return std::regex_match(name, pattern);
}

// nginx resolves a relative path against its prefix, the folder above the
// one that holds nginx.conf ("<prefix>/conf/nginx.conf").
fs::path ResolveAgainstPrefix(const std::string& configPath, const std::string& folder) {
    const fs::path path(folder);
    if (path.is_absolute()) return path;
    return fs::absolute(configPath).parent_path().parent_path() / path;
}

// The storage root of config.ini, when it names one.
std::optional<fs::path> ConfiguredStorageRoot() {
    Settings settings;
    ConfigFile::ReadSection("General", settings);
    const Settings::Entry entry = settings.GetEntry("RootStoragePath");
    if (entry.IsUnspecified() || entry.Get().empty()) return std::nullopt;
    return fs::path(entry.Get());
}

// The folder must not be "/" nor hold the storage: what lies there is not
// nginx's to lose.
void RefuseProtectedFolder(const fs::path& folder) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(folder, error);
    const fs::path checked = error ? folder.lexically_normal() : resolved;
    if (checked == checked.root_path()) {
        throw Exception("Refusing to clean the nginx temporary folder '" + folder.string() +
                            "': it is the root folder.",
                        101);
    }
    if (const std::optional<fs::path> root = ConfiguredStorageRoot()) {
        const fs::path storage = fs::weakly_canonical(*root, error);
        const fs::path storageChecked = error ? root->lexically_normal() : storage;
        const auto [end, rest] = std::mismatch(checked.begin(), checked.end(), storageChecked.begin(),
                                               storageChecked.end());
        if (end == checked.end()) {
            throw Exception("Refusing to clean the nginx temporary folder '" + folder.string() +
                                "': it holds the storage root '" + root->string() + "'.",
                            101);
        }
    }
}

int ParseLevelCount(const std::vector<std::string>& parameters) {
    for (size_t i = 1; i < parameters.size(); ++i) {
        const std::string& level = parameters[i];
        if (level != "1" && level != "2") {
            throw Exception(std::string("Unsupported level '") + level + "' in the directive " +
                                kTempPathDirective + " of nginx.conf.",
                            101);
        }
    }
    if (parameters.size() > 4) {
        throw Exception(std::string("Too many levels in the directive ") + kTempPathDirective +
                            " of nginx.conf.",
                        101);
    }
    return static_cast<int>(parameters.size()) - 1;
}

[[noreturn]] void ThrowTempCleanError(const std::string& what, const fs::path& path,
                                      const std::error_code& error) {
    throw Exception("Failed to " + what + " '" + path.string() + "': " + error.message(), 101);
}

// Removes the old request-body files of one folder; descends `levels`
// more folders first, as nginx spreads its files over them. Links are
// never followed.
void CleanTempFiles(const fs::path& folder, int levels, bool clearAll, int64_t now) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) ThrowTempCleanError("list", folder, error);
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) ThrowTempCleanError("list", folder, error);
        const fs::path path = entries->path();
        const fs::file_status status = entries->symlink_status(error);
        if (error) ThrowTempCleanError("read", path, error);
        if (levels > 0) {
            if (fs::is_directory(status)) CleanTempFiles(path, levels - 1, clearAll, now);
            continue;
        }
        if (!fs::is_regular_file(status) || !IsNginxTempFileName(path.filename().string())) continue;
        if (!clearAll) {
            const fs::file_time_type written = fs::last_write_time(path, error);
            if (error) ThrowTempCleanError("read the age of", path, error);
            const int64_t writtenSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
            if (writtenSeconds >= now - kTempFileMaxAgeSeconds) continue;
        }
        if (!fs::remove(path, error) && error) ThrowTempCleanError("remove", path, error);
    }
    if (error) ThrowTempCleanError("list", folder, error);
}

}  // namespace

CleanNginxTempFolderCommand::CleanNginxTempFolderCommand() {
    CommandLine::AddStringArgument(m_arguments, "nginx-config-path",
                                   &CleanNginxTempFolderCommandArguments::nginxConfigPath)
        .ValueName("<PATH>");
    CommandLine::AddFlagArgument(m_arguments, "clear-all",
                                 &CleanNginxTempFolderCommandArguments::clearAll)
        .Optional();
}

std::string CleanNginxTempFolderCommand::Description(bool) const { return std::string(); }

void CleanNginxTempFolderCommand::Execute(bool,
                                          const CleanNginxTempFolderCommandArguments& record) {
    CheckArgumentNotEmpty("nginx-config-path", record.nginxConfigPath);
    std::string configText;
    if (!FileSystemHelper::ReadWholeFile(record.nginxConfigPath, configText)) {
        LogRecordStart(LogLevel::Error) << kTempCleanScope << " Cannot read the nginx configuration '"
                                        << record.nginxConfigPath << "'.";
        return;
    }
    std::vector<std::string> parameters;
    if (!FindNginxDirective(configText, kTempPathDirective, parameters) || parameters.empty()) return;
    const int levels = ParseLevelCount(parameters);
    const fs::path folder = ResolveAgainstPrefix(record.nginxConfigPath, parameters[0]);
    try {
        if (!FileSystemHelper::Exists(folder.string()) ||
            !FileSystemHelper::IsDirectory(folder.string())) {
            LogRecordStart(LogLevel::Error) << kTempCleanScope << " Directory '" << folder.string()
                                            << "' does not exists!";
            return;
        }
    } catch (const Exception& failure) {
        LogRecordStart(LogLevel::Error) << kTempCleanScope << " Failed: " << failure.what();
        return;
    }
    RefuseProtectedFolder(folder);
    CleanTempFiles(folder, levels, record.clearAll, GetCurrentUnixTime().Seconds());
}

void CheckArgumentNotEmpty(const std::string& name, const std::string& value) {
    if (value.empty()) {
        ThrowSpecificException105(MessageStream()
                                  << "Argument " << CommandLine::QuoteArgumentName(name)
                                  << " is not specified or has an empty value.");
    }
}
