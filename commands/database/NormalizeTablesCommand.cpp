#include "commands/database/NormalizeTablesCommand.h"

#include <set>

#include "app/base/Exception.h"
#include "commands/database/DatabaseConstants.h"

namespace cloud {

namespace {

const std::set<std::string>& NormalizationCases() {
    static const std::set<std::string> cases = {NormalizeCaseAccountsCount,
                                                NormalizeCaseUserSettings};
    return cases;
}

std::string CaseList() {
    std::string list;
    for (const std::string& name : NormalizationCases()) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// Given but empty values are caught here; the parser refuses missing ones.
void CheckArguments(const NormalizeTablesCommandArguments& record) {
    if (record.normalizationCase.empty()) {
        throw SpecificException<105>("Specify normalization case. Select one of " + CaseList());
    }
    if (NormalizationCases().count(record.normalizationCase) == 0) {
        throw SpecificException<105>("Unsupported normalization case. Select one of " +
                                     CaseList());
    }
    if (record.path.empty()) {
        throw Exception("No path specified", 101);
    }
}

}  // namespace

NormalizeTablesCommand::NormalizeTablesCommand() {
    CommandLine::AddStringArgument(m_arguments, "path", &NormalizeTablesCommandArguments::path)
        .ValueName("<PATH>");
    CommandLine::AddStringArgument(m_arguments, "case",
                                   &NormalizeTablesCommandArguments::normalizationCase)
        .ValueName("<STRING>");
    CommandLine::AddFlagArgument(m_arguments, "dry-run", &NormalizeTablesCommandArguments::dryRun)
        .Optional();
}

std::string NormalizeTablesCommand::Description(bool) const { return std::string(); }

void NormalizeTablesCommand::Execute(bool, const NormalizeTablesCommandArguments& record) {
    CheckArguments(record);
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
