#include "commands/storagenode/CleanNginxTempFolderCommand.h"

#include "app/base/Exception.h"
#include "app/cli/Dispatcher.h"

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
    CommandLine::ThrowCommandNotAvailable();
}

void CheckArgumentNotEmpty(const std::string& name, const std::string& value) {
    if (value.empty()) {
        ThrowSpecificException105(MessageStream()
                                  << "Argument " << CommandLine::QuoteArgumentName(name)
                                  << " is not specified or has an empty value.");
    }
}
