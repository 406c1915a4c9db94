/*
 * Rebuilds the custom nginx parameter folder from the default files, the current custom files and
 * nginx.conf, then puts the new folder in place in one step. CreateCustomParameters drives the
 * helper and builds the new files in a temporary folder beside the target. It then swaps that
 * folder in with renameat2, so the target is never seen half-written. The default folder is
 * removed afterwards, and Execute logs any failure and rethrows it.
 */
#include "commands/storagenode/CustomNginxParamsCreatorCommand.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Exception.h"
#include "commands/storagenode/CustomNginxParameters.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace {

namespace fs = std::filesystem;

// A failed check throws here instead of reading as absent.
bool CustomPathExists(const fs::path& path) {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (error) throw Exception("Failed to check " + path.string() + ": " + error.message(), 101);
    return exists;
}

// A new folder beside the target, where the new files are built.
fs::path MakeFolderBeside(const fs::path& target) {
    // A bare name has an empty parent, so the current directory is used.
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::create_directories(parent);
    // The temporary folder sits in the target's own parent, which keeps it on the same filesystem
    // as renameat2 needs. mkdtemp replaces the XXXXXX in place.
    std::string pattern = (parent / (target.filename().string() + ".new-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw Exception("Failed to create a folder beside " + target.string() + ": " + std::strerror(errno), 101);
    }
    return pattern;
}

// Puts the built folder in the target's place in one step; the old folder
// (now at the built one's path) is removed afterwards.
void SwapFolderIn(const fs::path& built, const fs::path& target, bool targetExists) {
    // RENAME_EXCHANGE swaps the two folders atomically. RENAME_NOREPLACE fails if a target has
    // appeared since the check.
    const int flags = targetExists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, target.c_str(), flags) != 0) {
        throw Exception("Failed to put " + built.string() + " in the place of " + target.string() + ": " +
                            std::strerror(errno),
                        101);
    }
    // After an exchange, the built path holds the old folder. Failures while removing it are
    // ignored, since the new folder is already in place.
    if (targetExists) {
        std::error_code ignored;
        fs::remove_all(built, ignored);
    }
}

void CreateCustomParameters(const fs::path& nginxConf, const fs::path& defaultFolder, const fs::path& customFolder) {
    CustomNginxParamsCreatorHelper helper;
    // Asked afresh on every run: nginx.conf may appear between two runs.
    const bool nginxConfExists = CustomPathExists(nginxConf);
    if (!nginxConfExists) {
        LogRecordStart(LogLevel::Log) << nginxConf.string()
                                      << " doesn't exist. Default custom configs will be applied.";
    }
    LogRecordStart(LogLevel::Log) << "Loading default custom conf files.";
    helper.LoadDefaultCustomConfFiles(defaultFolder.string());
    // Checked once here, and the same value later picks the rename mode.
    const bool customExists = CustomPathExists(customFolder);
    // Without nginx.conf the existing custom files are not carried over:
    // the defaults apply.
    if (customExists && nginxConfExists) {
        LogRecordStart(LogLevel::Log) << customFolder.string()
                                      << " already exists. Loading existing custom conf files.";
        helper.LoadExistingCustomConfFiles(customFolder.string());
    }
    if (nginxConfExists) {
        LogRecordStart(LogLevel::Log) << "Processing nginx.conf file: " << nginxConf.string();
        helper.ProcessConfFile(nginxConf.string());
    }
    const fs::path built = MakeFolderBeside(customFolder);
    // On any failure the temporary folder is removed and the error is rethrown, so the target is
    // left unchanged.
    try {
        helper.WriteCustomNginxFiles(built.string());
        SwapFolderIn(built, customFolder, customExists);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(built, ignored);
        throw;
    }
    LogRecordStart(LogLevel::Log) << "Custom nginx parameters were created in the folder: " << customFolder.string();
    // The defaults are used once; never remove the folder just written.
    std::error_code error;
    // Runs only after a successful swap. The error_code overload of equivalent reads as false on
    // error. remove_all here throws on failure, after the custom folder has already been replaced.
    if (CustomPathExists(defaultFolder) && !fs::equivalent(defaultFolder, customFolder, error)) {
        fs::remove_all(defaultFolder);
    }
}

}  // namespace

// Registers three string options, each bound to its own argument field.
CustomNginxParamsCreatorCommand::CustomNginxParamsCreatorCommand() {
    CommandLine::AddStringArgument(
        m_arguments, "default-custom-configuration-path",
        &CustomNginxParamsCreatorCommandArguments::defaultCustomConfigurationPath)
        .ValueName("<PATH>")
        .Description("Path to default custom nginx config folder.");
    CommandLine::AddStringArgument(
        m_arguments, "nginx-configuration-file",
        &CustomNginxParamsCreatorCommandArguments::nginxConfigurationFile)
        .ValueName("<PATH>")
        .Description("Path to nginx.conf file.");
    CommandLine::AddStringArgument(
        m_arguments, "custom-configuration-path",
        &CustomNginxParamsCreatorCommandArguments::customConfigurationPath)
        .ValueName("<PATH>")
        .Description("Path to custom nginx config folder.");
}

std::string CustomNginxParamsCreatorCommand::Description(bool detailed) const {
    std::string text = "Move custom variables from nginx.conf to custom.d.";
    if (detailed) {
        text +=
            "\n\nCustom variables are:worker_processes in the root context;ssl options in the "
            "server context.";
    }
    return text;
}

// humanReadable is unused. The error is logged with its message and then rethrown to the caller.
void CustomNginxParamsCreatorCommand::Execute(bool,
                                              const CustomNginxParamsCreatorCommandArguments& record) {
    try {
        CreateCustomParameters(record.nginxConfigurationFile, record.defaultCustomConfigurationPath,
                               record.customConfigurationPath);
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Error) << "Failed to create custom nginx.conf parameters: " << failure.what();
        throw;
    }
}
