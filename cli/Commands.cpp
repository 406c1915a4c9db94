#include "cli/Commands.h"

#include <vector>

#include "cli/Exceptions.h"
#include "core/logging/AssertionHook.h"

namespace CommandLine {

bool& Commands::AddCommand(const std::string& name, std::shared_ptr<ICommand> command) {
    const std::string normalizedName = NormalizeName(name);
    QUINDLE_ASSERT(command != nullptr);
    QUINDLE_ASSERT(m_commands.find(normalizedName) == m_commands.end());
    CommandInfo& info = m_commands[normalizedName];
    info = CommandInfo();
    info.command = std::move(command);
    return info.hidden;
}

std::unique_ptr<INameEnumerator> Commands::CreateNameEnumerator(const std::string& prefix,
                                                                bool includeHidden) const {
    std::vector<std::string> names;
    for (auto it = m_commands.lower_bound(prefix);
         it != m_commands.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        if ((includeHidden || !it->second.hidden) && it->second.enabled()) {
            names.push_back(it->first);
        }
    }
    return CreateListNameEnumerator(std::move(names));
}

const std::string& Commands::FindFullName(const std::string& name, bool includeHidden,
                                          std::string& fullName) const {
    const std::string normalized = NormalizeName(name);
    auto enumerator = CreateNameEnumerator(normalized, includeHidden);
    switch (FindUniquePrefix(*enumerator, normalized, fullName)) {
    case SearchResult::NoMatch: throw UnknownCommandException(name, 1);
    case SearchResult::MultipleMatches: throw AmbiguousCommandException(name, 1);
    case SearchResult::SingleMatch: break;
    }
    return fullName;
}

const CommandInfo& Commands::FindCommand(const std::string& name, bool includeHidden) const {
    std::string fullName;
    FindFullName(name, includeHidden, fullName);
    auto commandIt = m_commands.find(fullName);
    if (!QUINDLE_ASSERT(commandIt != m_commands.end())) {
        throw UnknownCommandException(name, 1);
    }
    return commandIt->second;
}

bool& Commands::HiddenFlag(const std::string& name, bool includeHidden) {
    return const_cast<CommandInfo&>(FindCommand(name, includeHidden)).hidden;
}

std::string ResolveCommandName(const ICommands& commands, const std::string& name) {
    if (name.empty()) {
        return name;
    }
    const std::string normalized = NormalizeName(name);
    auto enumerator = commands.CreateNameEnumerator(normalized, true);
    std::string fullName;
    if (FindUniquePrefix(*enumerator, normalized, fullName) != SearchResult::SingleMatch) {
        return std::string();
    }
    return fullName;
}

}  // namespace CommandLine
