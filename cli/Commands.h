#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cli/Command.h"
#include "cli/Names.h"

namespace CommandLine {

struct CommandInfo {
    std::shared_ptr<ICommand> command;
    // Left out of help listings unless hidden items are asked for.
    bool hidden = false;
    // A command whose predicate yields false is invisible to every lookup.
    std::function<bool()> enabled = [] { return true; };
};

// A registry of commands searched by unique prefix of the normalised name.
class ICommands {
public:
    virtual ~ICommands() = default;
    virtual bool& HiddenFlag(const std::string& name, bool includeHidden) = 0;
    // Throws UnknownCommandException or AmbiguousCommandException (exit code 1).
    virtual const CommandInfo& FindCommand(const std::string& name, bool includeHidden) const = 0;
    virtual std::unique_ptr<INameEnumerator> CreateNameEnumerator(const std::string& prefix,
                                                                  bool includeHidden) const = 0;
};

// The program's commands.
class Commands : public ICommands {
public:
    bool& HiddenFlag(const std::string& name, bool includeHidden) override;
    const CommandInfo& FindCommand(const std::string& name, bool includeHidden) const override;
    std::unique_ptr<INameEnumerator> CreateNameEnumerator(const std::string& prefix,
                                                          bool includeHidden) const override;

    // Registers under the normalised name; returns the hidden flag to set.
    bool& AddCommand(const std::string& name, std::shared_ptr<ICommand> command);

private:
    const std::string& FindFullName(const std::string& name, bool includeHidden,
                                    std::string& fullName) const;

    std::map<std::string, CommandInfo> m_commands;
};

inline bool& AddCommand(Commands& commands, const std::string& name,
                        std::shared_ptr<ICommand> command) {
    return commands.AddCommand(name, std::move(command));
}

// The full name of the command a typed name selects, or empty when it
// selects none or several; an empty name is returned unchanged.
std::string ResolveCommandName(const ICommands& commands, const std::string& name);

}  // namespace CommandLine
