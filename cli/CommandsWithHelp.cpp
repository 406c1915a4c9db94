#include "cli/CommandsWithHelp.h"

#include <vector>

#include "cli/Exceptions.h"

namespace CommandLine {

namespace {

constexpr const char* kHelpName = "help";

bool MatchesHelp(const std::string& name) {
    return std::string(kHelpName).compare(0, name.size(), name) == 0 && name.size() <= 4;
}

// The registered names with "help" sorted in when the prefix matches it.
std::unique_ptr<INameEnumerator> MergeHelp(std::unique_ptr<INameEnumerator> inner, bool withHelp) {
    std::vector<std::string> names;
    std::string name;
    while (inner->Next(name)) names.push_back(name);
    if (withHelp) {
        auto it = names.begin();
        while (it != names.end() && *it < kHelpName) ++it;
        names.insert(it, kHelpName);
    }
    return CreateListNameEnumerator(std::move(names));
}

}  // namespace

CommandsWithHelp::CommandsWithHelp(Commands& commands, const Arguments& globalArguments,
                                   std::string title, std::string programFileName)
    : m_commands(commands),
      m_printer(std::move(title), std::move(programFileName), *this, globalArguments) {
    m_help.command = std::make_shared<HelpCommand>(m_printer);
}

CommandsWithHelp::CommandsWithHelp(Commands& commands, const Arguments& globalArguments,
                                   std::string title, std::string programFileName, int width)
    : m_commands(commands),
      m_printer(std::move(title), std::move(programFileName), *this, globalArguments, width) {
    m_help.command = std::make_shared<HelpCommand>(m_printer);
}

const CommandInfo& CommandsWithHelp::FindCommand(const std::string& name,
                                                 bool includeHidden) const {
    try {
        const CommandInfo& info = m_commands.FindCommand(name, includeHidden);
        if (MatchesHelp(name)) {
            throw AmbiguousCommandException(name, 1);
        }
        return info;
    } catch (const UnknownCommandException&) {
        if (MatchesHelp(name)) {
            return m_help;
        }
        throw;
    }
}

bool& CommandsWithHelp::HiddenFlag(const std::string& name, bool includeHidden) {
    return const_cast<CommandInfo&>(FindCommand(name, includeHidden)).hidden;
}

std::unique_ptr<INameEnumerator> CommandsWithHelp::CreateNameEnumerator(const std::string& prefix,
                                                                        bool includeHidden) const {
    return MergeHelp(m_commands.CreateNameEnumerator(prefix, includeHidden), MatchesHelp(prefix));
}

}  // namespace CommandLine
