#include "commands/cloud/CloudMonitorCommand.h"

#include "commands/cloud/CloudConverters.h"

namespace cloud {

using Record = CloudMonitorCommandArguments;

CloudMonitorCommand::CloudMonitorCommand() {
    for (const auto& [name, member] : {std::pair{"difference-percent", &Record::differencePercent},
                                       std::pair{"timeout", &Record::timeout},
                                       std::pair{"partner-id", &Record::partnerId}}) {
        CommandLine::AddMemberArgument<Record, int32_t>(m_arguments, name, member,
                                                        &CloudConverters::ConvertInt32)
            .ValueName("<NUMBER>")
            .Optional();
    }
}

std::string CloudMonitorCommand::Description(bool) const { return std::string(); }

void CloudMonitorCommand::Execute(bool, const Record&) { CommandLine::ThrowCommandNotAvailable(); }

}  // namespace cloud
