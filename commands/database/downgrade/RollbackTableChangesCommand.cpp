#include "commands/database/downgrade/RollbackTableChangesCommand.h"

#include "app/base/Exception.h"
#include "commands/database/DatabaseConverters.h"

namespace cloud {

using Record = RollbackTableChangesCommandArguments;

RollbackTableChangesCommand::RollbackTableChangesCommand() {
    CommandLine::AddMemberArgument<Record, std::vector<std::string>>(
        m_arguments, "path", &Record::paths, &DatabaseConverters::AppendText)
        .ValueName("<PATH>")
        .Repeatable();
    CommandLine::AddStringArgument(m_arguments, "stage", &Record::stage).ValueName("<STRING>");
}

std::string RollbackTableChangesCommand::Description(bool) const { return std::string(); }

void RollbackTableChangesCommand::Execute(bool, const Record& record) {
    if (record.paths.empty()) {
        throw Exception("No path specified", 101);
    }
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
