#include "commands/database/downgrade/RollbackTableChangesCommand.h"

#include "app/base/Exception.h"
#include "commands/database/DatabaseConverters.h"

namespace cloud {

RollbackTableChangesCommand::RollbackTableChangesCommand() {
    CommandLine::AddMemberArgument<RollbackTableChangesCommandArguments, std::vector<std::string>>(
        m_arguments, "path", &RollbackTableChangesCommandArguments::paths,
        &DatabaseConverters::AppendText)
        .ValueName("<PATH>")
        .Repeatable();
    CommandLine::AddStringArgument(m_arguments, "stage",
                                   &RollbackTableChangesCommandArguments::stage)
        .ValueName("<STRING>");
}

std::string RollbackTableChangesCommand::Description(bool) const { return std::string(); }

void RollbackTableChangesCommand::Execute(bool,
                                          const RollbackTableChangesCommandArguments& record) {
    if (record.paths.empty()) {
        throw Exception("No path specified", 101);
    }
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
