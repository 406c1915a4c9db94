#include "commands/storagenode/StorageNodeEnvironmentReportCommand.h"

#include <boost/algorithm/string/predicate.hpp>

#include "base/Exception.h"
#include "cli/Dispatcher.h"
#include "cli/Exceptions.h"
#include "service/session/ManagementSessionOpener.h"
#include "service/session/StorageLookups.h"
#include "core/config/IniFile.h"
#include "core/config/ProductVersion.h"
#include "model/EnvironmentRecords.h"
#include "model/VisaInfo.h"

namespace {

// The intentions a report may carry, in value order 1 to 9.
constexpr const char* kIntentionNames[] = {
    "InstallStarted",    "InstallSucceeded",    "InstallFailed",
    "UpdateStarted",     "UpdateSucceeded",     "UpdateFailed",
    "AutoupdateStarted", "AutoupdateSucceeded", "AutoupdateFailed"};

std::string IntentionHelpText() {
    std::string text = "Intention type (";
    for (const char* name : kIntentionNames) {
        if (name != kIntentionNames[0]) text += ", ";
        text += name;
    }
    return text + ")";
}

// The names come either from the private configuration or from the command
// line, never from both.
void CheckNameSource(const StorageNodeEnvironmentReportCommandArguments& record) {
    using CommandLine::QuoteArgumentName;
    if (!record.storageNodePrivateConfigPath.empty()) {
        if (record.intention.empty() || !record.storageName.empty() ||
            !record.storageNodeName.empty()) {
            throw CommandLine::Exception(
                "You should specify either " + QuoteArgumentName("storageNodePrivateConfigPath") +
                    " and " + QuoteArgumentName("intention") + " or " +
                    QuoteArgumentName("storageName") + ", " +
                    QuoteArgumentName("storageNodeName") + " and " +
                    QuoteArgumentName("intention") + ".",
                1);
        }
        return;
    }
    const std::pair<const char*, const std::string*> required[] = {
        {"storageName", &record.storageName},
        {"storageNodeName", &record.storageNodeName},
        {"intention", &record.intention}};
    for (const auto& [name, value] : required) {
        if (value->empty()) {
            throw CommandLine::ArgumentOccurenceException(
                name, CommandLine::ArgumentOccurenceException::Missing, 1);
        }
    }
}

// The names are matched without regard to letter case; an unknown one goes
// to the assertion hook as the enumeration reports it, then fails.
StorageNodeIntention::Enum ParseIntention(const std::string& text) {
    for (int32_t value = StorageNodeIntention::InstallStarted;
         value <= StorageNodeIntention::AutoupdateFailed; ++value) {
        if (boost::algorithm::iequals(text, kIntentionNames[value - 1])) {
            return static_cast<StorageNodeIntention::Enum>(value);
        }
    }
    StorageNodeIntentionFromString(text);
    ThrowSpecificException105(MessageStream() << "Unknown storage node intention: " << text);
}

// Reads the two names from the private configuration's section "General".
void ReadNamesFromPrivateConfig(const std::string& path, std::string& storageName,
                                std::string& storageNodeName) {
    IniFile file(path);
    if (!file.Load()) throw CommandLine::Exception("Failed to read file: " + path, 1);
    storageName = file.GetValue("General", "%40%40STORAGE_NAME%40%40", std::string());
    storageNodeName = file.GetValue("General", "%40%40STORAGE_NODE_NAME%40%40", std::string());
}

// A negative identifier from the look-ups is refused before it is reported.
void CheckReportedIdentifier(int32_t id, const char* what) {
    if (id < 0) {
        throw Exception("id #" + std::to_string(id) + " error:" + what + " value is invalid.", 102);
    }
}

}  // namespace

StorageNodeEnvironmentReportCommand::StorageNodeEnvironmentReportCommand() {
    CommandLine::AddStringArgument(
        m_arguments, "storageNodePrivateConfigPath",
        &StorageNodeEnvironmentReportCommandArguments::storageNodePrivateConfigPath)
        .ValueName("<PATH>")
        .Optional()
        .Hidden()
        .Description("Storage private config path.");
    CommandLine::AddStringArgument(m_arguments, "storageName",
                                   &StorageNodeEnvironmentReportCommandArguments::storageName)
        .ValueName("<STRING>")
        .Optional()
        .Description("Storage name.");
    CommandLine::AddStringArgument(m_arguments, "storageNodeName",
                                   &StorageNodeEnvironmentReportCommandArguments::storageNodeName)
        .ValueName("<STRING>")
        .Optional()
        .Description("Storage node name.");
    CommandLine::AddStringArgument(m_arguments, "intention",
                                   &StorageNodeEnvironmentReportCommandArguments::intention)
        .ValueName("<STRING>")
        .Optional()
        .description = [text = IntentionHelpText()] { return text; };
}

std::string StorageNodeEnvironmentReportCommand::Description(bool) const {
    return "Report storage node environment info.";
}

void StorageNodeEnvironmentReportCommand::Execute(
    bool, const StorageNodeEnvironmentReportCommandArguments& record) {
    CheckNameSource(record);
    std::string storageName = record.storageName;
    std::string storageNodeName = record.storageNodeName;
    if (!record.storageNodePrivateConfigPath.empty()) {
        ReadNamesFromPrivateConfig(record.storageNodePrivateConfigPath, storageName,
                                   storageNodeName);
    }
    const StorageNodeIntention::Enum intention = ParseIntention(record.intention);

    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Json);
    ISoapManagementServiceSession& session = holder->GetSession();
    const int32_t partnerId = ParseVisa(session.GetCurrentVisa()).PartnerId;
    auto storages = session.EnumerateStorages(partnerId);
    const int32_t storageId = FindStorageByName(*storages, storageName);
    CheckReportedIdentifier(storageId, "StorageId");
    auto nodes = session.EnumerateStorageNodes(storageId);
    const int32_t storageNodeId = FindStorageNodeByName(*nodes, storageNodeName);
    CheckReportedIdentifier(storageNodeId, "StorageNodeId");

    StorageNodeEnvironmentInfo environment;
    environment.StorageNodeId = storageNodeId;
    environment.Intention = intention;
    environment.StorageNodeVersion = GetProductVersionRecord().ToString();
    session.ReportStorageNodeEnvironment(environment);
}
