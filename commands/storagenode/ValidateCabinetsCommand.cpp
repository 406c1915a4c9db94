#include "commands/storagenode/ValidateCabinetsCommand.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "commands/storagenode/AccountCabinetsCheck.h"
#include "commands/storagenode/AccountHomeNode.h"
#include "commands/storagenode/FolderArguments.h"
#include "core/config/BrandingIdentity.h"
#include "core/config/LocalSettings.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/IClock.h"
#include "service/reporting/SoapReportingServiceSession.h"
#include "storage/backupregister/SliceValidator.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/LocalCatalogGuard.h"

namespace {

const char kValidationPrefix[] = "[Cabinet validation] ";
const char kForceCommit[] = "force commit backup register";
// Between two rounds of cycle mode, and after a failed one: a storage
// node must not be walked without rest.
constexpr int64_t kRoundPauseMilliseconds = 60000;

// One line on standard output and the same behind the prefix in the log.
void CabinetReportLine(int32_t level, const std::string& text) {
    std::cout << text << std::endl;
    LogRecordStart(level) << kValidationPrefix << text;
}

void SendAccountCommandToHomeNode(const std::string& account, const std::string& token,
                                  const std::string& command) {
    try {
        const BrandingIdentityPair& identity = GetBrandingIdentityPair();
        const std::string node = GetAccountHomeNode(identity, token, kValidationPrefix);
        if (node.empty()) return;
        SoapReportingServiceSession session(node, identity, Fraction(25, 1), false, SessionOptions());
        session.CreateProxy();
        session.SendAccountCommand(account, token, command, std::string());
        CabinetReportLine(LogLevel::Log, "Command " + command + " was sent to account: " + account);
    } catch (const std::exception& e) {
        CabinetReportLine(LogLevel::Warning,
                   "Failed to send command " + command + " to account: " + account + " Error: " + e.what());
    }
}

void ValidateAccountFolder(const FileInfo& entry, const std::string& storage, const std::string& pocket,
                           const ValidateCabinetsCommandArguments& record) {
    const std::string& name = entry.Name;
    try {
        const size_t split = name.rfind('_');
        if (split == std::string::npos) throw SpecificException<105>("Invalid account folder name");
        const std::string account = name.substr(0, split);
        const std::string token = name.substr(split + 1);
        if (!entry.IsDirectory) return;
        // A link is no account folder: one to another account's folder would
        // have that account's sound cabinets judged by this account's name.
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(storage + "/" + name, error))) {
            throw Exception("The account folder is a link, not an account folder", 105);
        }
        if (!LocalCatalogGuard::ResolvesInside(storage + "/" + name, storage)) {
            throw Exception("The account folder leads out of the storage folder", 105);
        }
        std::cout << "Validation started for account: " << account << std::endl;

        int64_t badCabinets = 0;
        if (record.validateCabinets) {
            badCabinets = AccountCabinetsCheck(account, storage, pocket, name, record.readOnlyMode).Run();
        }
        int64_t badSlices = 0;
        // An account without a register folder has no slices; the check
        // would otherwise create the folder.
        const std::string registerFolder = storage + "/" + name + "/storage/reg";
        if (record.validateSlices && FileSystemHelper::IsDirectory(registerFolder)) {
            int64_t count = 0;
            SliceValidator::ValidateAccountSlices({storage, pocket}, name, record.readOnlyMode, count);
            // A check that could not run is no "no bad slices".
            if (count < 0) throw Exception("The slices of the account could not be validated", 101);
            badSlices = count;
        }
        std::string finished = "Validation finished for account: " + account;
        if (record.validateCabinets) finished += " Invalid cabinets count: " + std::to_string(badCabinets);
        if (record.validateSlices) finished += " Invalid slices count: " + std::to_string(badSlices);
        CabinetReportLine(LogLevel::Log, finished);
        if (badSlices > 0 && !record.readOnlyMode) SendAccountCommandToHomeNode(account, token, kForceCommit);
    } catch (const Exception& e) {
        CabinetReportLine(LogLevel::Warning, "Failed to process folder " + name + ". Error: " + e.what());
    }
}

// One pass over the storage folder; false when it holds nothing.
bool ValidateStorageOnce(const std::string& storage, const std::string& pocket,
                         const ValidateCabinetsCommandArguments& record) {
    CrashProofLocalFileSystem catalog(storage, 0, 1);
    const std::vector<FileInfo> entries = catalog.List(SharedPath());
    for (const FileInfo& entry : entries) ValidateAccountFolder(entry, storage, pocket, record);
    return !entries.empty();
}

}  // namespace

ValidateCabinetsCommand::ValidateCabinetsCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage",
                                   &ValidateCabinetsCommandArguments::storage)
        .ValueName("<PATH>")
        .Description("Path to storage folder.");
    CommandLine::AddStringArgument(m_arguments, "pocket", &ValidateCabinetsCommandArguments::pocket)
        .ValueName("<PATH>")
        .Description("Path to invalid data folder.");
    // Boolean values are given as 1 or 0.
    CommandLine::AddFlagArgument(m_arguments, "runInCycle",
                                 &ValidateCabinetsCommandArguments::runInCycle)
        .ValueName("<BOOL>")
        .Description("Run validation in cycle or once.");
    CommandLine::AddFlagArgument(m_arguments, "validateCabinets",
                                 &ValidateCabinetsCommandArguments::validateCabinets)
        .ValueName("<BOOL>")
        .Optional()
        .Description("Validate storage cabinets.");
    CommandLine::AddFlagArgument(m_arguments, "validateSlices",
                                 &ValidateCabinetsCommandArguments::validateSlices)
        .ValueName("<BOOL>")
        .Optional()
        .Description("Validate storage slices.");
    CommandLine::AddFlagArgument(m_arguments, "readOnlyMode",
                                 &ValidateCabinetsCommandArguments::readOnlyMode)
        .ValueName("<BOOL>")
        .Description("Read only mode.");
}

std::string ValidateCabinetsCommand::Description(bool) const { return std::string(); }

void ValidateCabinetsCommand::Execute(bool, const ValidateCabinetsCommandArguments& record) {
    const std::string& storage = record.storage;
    const std::string& pocket = record.pocket;
    RequireFolderArgument("storage", storage);
    RequireFolderArgument("pocket", pocket);
    // A mistyped folder is an error, not an empty storage.
    if (!FileSystemHelper::IsDirectory(storage)) {
        ThrowException101(MessageStream() << "Storage folder \"" << storage << "\" does not exist");
    }
    // Bad slices are moved aside and then reported to the account's home
    // node, found through the management service: without its address the
    // report could never follow, so nothing is touched.
    if (record.validateSlices && !record.readOnlyMode) GetRequiredBrandedManagementServiceUrl();
    for (;;) {
        try {
            if (!ValidateStorageOnce(storage, pocket, record)) std::cout << "Storage directory is empty" << std::endl;
        } catch (const Exception& e) {
            const std::string text = std::string("Failed to make all cabinets check. Error: ") + e.what();
            CabinetReportLine(LogLevel::Warning, text);
            // Once: the failure is the command's; nothing to wait for.
            if (!record.runInCycle) throw Exception(text, e.Code());
        }
        if (!record.runInCycle) return;
        GetClock().SleepFor(kRoundPauseMilliseconds);
    }
}
