#include "commands/cloud/CloudMonitorCommand.h"

#include "commands/cloud/CloudConverters.h"

namespace cloud {

CloudMonitorCommand::CloudMonitorCommand() {
    for (const auto& [name, member] :
         {std::pair{"difference-percent", &CloudMonitorCommandArguments::differencePercent},
          std::pair{"timeout", &CloudMonitorCommandArguments::timeout},
          std::pair{"partner-id", &CloudMonitorCommandArguments::partnerId}}) {
        CommandLine::AddMemberArgument<CloudMonitorCommandArguments, int32_t>(
            m_arguments, name, member, &CloudConverters::ConvertInt32)
            .ValueName("<NUMBER>")
            .Optional();
    }
}

std::string CloudMonitorCommand::Description(bool) const { return std::string(); }

void CloudMonitorCommand::Execute(bool, const CloudMonitorCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
