#include "commands/cloud/seeding/GenerateOfflineStorageCommand.h"

#include "app/base/Exception.h"
#include "app/cli/Dispatcher.h"
#include "commands/cloud/CloudConverters.h"

GenerateOfflineStorageCommand::GenerateOfflineStorageCommand() {
    const GenerateOfflineStorageCommandArguments defaults;
    CommandLine::AddStringArgument(m_arguments, "account",
                                   &GenerateOfflineStorageCommandArguments::account)
        .ValueName("<STRING>")
        .Description("Account to get data for.");
    CommandLine::AddStringArgument(m_arguments, "password",
                                   &GenerateOfflineStorageCommandArguments::password)
        .ValueName("<STRING>")
        .Description("Password for provided account.")
        .Secret();
    CommandLine::AddStringArgument(m_arguments, "path",
                                   &GenerateOfflineStorageCommandArguments::path)
        .ValueName("<PATH>")
        .Description("Target path.");
    CommandLine::AddMemberArgument<GenerateOfflineStorageCommandArguments, uint32_t>(
        m_arguments, "retry-count", &GenerateOfflineStorageCommandArguments::retryCount,
        &CloudConverters::ConvertUInt32)
        .ValueName("<NUMBER>")
        .Optional()
        .description = [text = "Number of retry count. Default is " +
                               std::to_string(defaults.retryCount) + "."] { return text; };
    CommandLine::AddMemberArgument<GenerateOfflineStorageCommandArguments, uint64_t>(
        m_arguments, "thread-count", &GenerateOfflineStorageCommandArguments::threadCount,
        &CloudConverters::ConvertUInt64)
        .ValueName("<NUMBER>")
        .Optional()
        .description = [text = "Number of threads. Default value is " +
                               std::to_string(defaults.threadCount) + "."] { return text; };
    CommandLine::AddFlagArgument(m_arguments, "legacy-mode",
                                 &GenerateOfflineStorageCommandArguments::legacyMode)
        .Optional()
        .Description("Is legacy mode.");
}

std::string GenerateOfflineStorageCommand::Description(bool) const { return std::string(); }

void GenerateOfflineStorageCommand::Execute(bool,
                                            const GenerateOfflineStorageCommandArguments& record) {
    if (record.threadCount == 0) {
        ThrowException101(MessageStream()
                          << "Invalid value for argument "
                          << CommandLine::QuoteArgumentName("thread-count")
                          << ". Valid value is positive integer number greater than zero.");
    }
    CommandLine::ThrowCommandNotAvailable();
}
