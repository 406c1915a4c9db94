#include "commands/storagenode/StorageNodeEnvironmentReportCommand.h"

#include "app/cli/Dispatcher.h"
#include "app/cli/Exceptions.h"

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
    CommandLine::ThrowCommandNotAvailable();
}
