#pragma once

#include <deque>
#include <string>
#include <typeinfo>

#include "cli/Arguments.h"
#include "cli/Parser.h"
#include "core/config/NotImplementedException.h"

namespace CommandLine {

using TokenQueue = std::deque<std::string>;

// The type's name as written in the source ("cloud::LoginCommandArguments"),
// not the compiler's mangled form.
std::string ReadableTypeName(const std::type_info& type);

// What the registries and the dispatcher need of any command.
class ICommand {
public:
    virtual ~ICommand() = default;
    // Short text, or with detailed=true, the short text possibly followed by
    // an empty line and a longer explanation. Empty: no description.
    virtual std::string Description(bool detailed) const = 0;
    virtual const Arguments& GetArguments() const = 0;
    // Parses the command's arguments from the front of the queue, then executes.
    virtual void Run(bool humanReadable, bool interactive, TokenQueue& tokens) = 0;
};

// The base of every command, instantiated on its argument record. The
// concrete command's constructor registers the arguments.
template <typename Args>
class Command : public ICommand {
public:
    const Arguments& GetArguments() const override { return m_arguments; }

    void Run(bool humanReadable, bool interactive, TokenQueue& tokens) override {
        Args record{};
        ParseArguments(tokens, m_arguments, &record);
        Forward(humanReadable, interactive, record);
    }

    virtual void Execute(bool /*humanReadable*/, const Args& /*record*/) {
        throw NotImplementedException(std::string("CommandLine::Command<struct ") +
                                      ReadableTypeName(typeid(Args)) + ">::Execute");
    }

protected:
    virtual void Forward(bool humanReadable, bool /*interactive*/, const Args& record) {
        Execute(humanReadable, record);
    }

    Arguments m_arguments;
};

}  // namespace CommandLine
