/*
 * Shared fixtures for the command-line tests: an argument record with one field per argument kind,
 * a command that registers those arguments and records every run, a command with no arguments, and
 * Run. Run feeds a token list through RunCommandLine while capturing standard output and error.
 * Tests build a Commands set from these commands, call Run, and then inspect both the captured
 * text and the records the commands kept.
 */
#pragma once

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ArgumentValueError.h"
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Dispatcher.h"

namespace clitest {

// Fields that SampleCommand's arguments write into; count and both flags start at zero or false.
struct SampleArguments {
    std::string path;
    bool flag = false;
    std::string nodeGatewayHost;
    std::string items;
    int count = 0;
    bool hiddenFlag = false;
};

// Converter for the count argument. It accepts only a non-empty run of decimal digits, so "x" or
// "-5" is rejected through ArgumentValueError. The reason "not a number" then appears at the end
// of the dispatcher's error text.
inline void ConvertCount(const std::string& name, const std::string& value, int& target) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        CommandLine::ArgumentValueError error(name, value);
        error.Reason() << "not a number";
        error.Throw();
    }
    target = std::stoi(value);
}

// A command with one argument of every kind; records what it was run with.
class SampleCommand : public CommandLine::Command<SampleArguments> {
public:
    // Registers six arguments. A camelCase name such as nodeGatewayHost is shown in help as
    // node-gateway-host. "secret" is Hidden, so it is listed only when help is asked for hidden
    // entries.
    explicit SampleCommand(std::string description = "Sample command.")
        : m_description(std::move(description)) {
        CommandLine::AddStringArgument(m_arguments, "path", &SampleArguments::path)
            .ValueName("<PATH>")
            .Description("Path to work on.");
        CommandLine::AddFlagArgument(m_arguments, "flag", &SampleArguments::flag)
            .Optional()
            .Description("A flag.");
        CommandLine::AddStringArgument(m_arguments, "nodeGatewayHost",
                                       &SampleArguments::nodeGatewayHost)
            .ValueName("<NAME>")
            .Optional()
            .Description("Gateway host.");
        CommandLine::AddStringArgument(m_arguments, "items", &SampleArguments::items)
            .ValueName("<STRING>")
            .Optional()
            .Repeatable()
            .Description("Repeatable item.");
        CommandLine::AddMemberArgument<SampleArguments, int>(m_arguments, "count",
                                                             &SampleArguments::count,
                                                             &ConvertCount)
            .ValueName("<NUMBER>")
            .Optional()
            .Description("A number.");
        CommandLine::AddFlagArgument(m_arguments, "secret", &SampleArguments::hiddenFlag)
            .Optional()
            .Hidden()
            .Description("Hidden flag.");
    }

    // The short text is the part before the first empty line.
    std::string Description(bool detailed) const override {
        // For "Log in.\n\nMore" the short form is "Log in.". With no blank line, find returns npos
        // and substr keeps the whole text.
        return detailed ? m_description : m_description.substr(0, m_description.find("\n\n"));
    }

    // Each run is recorded before the optional throw, so a failing run still counts in runs.
    void Execute(bool humanReadable, const SampleArguments& record) override {
        runs.push_back(record);
        lastHumanReadable = humanReadable;
        if (failWith) {
            throw Exception(failText, failCode);
        }
    }

    std::vector<SampleArguments> runs;
    bool lastHumanReadable = true;
    // When set, Execute throws an Exception built from failText and failCode, which drives the
    // dispatcher's failure path.
    bool failWith = false;
    std::string failText;
    int failCode = 101;

private:
    std::string m_description;
};

// A command without arguments and without a description.
struct NoArguments {};
class BareCommand : public CommandLine::Command<NoArguments> {
public:
    // An empty description makes help show its placeholder text, "No description is available.".
    std::string Description(bool) const override { return std::string(); }
    void Execute(bool, const NoArguments&) override { ++runs; }
    int runs = 0;
};

struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs a command line with standard output and error captured.
inline RunResult Run(CommandLine::Commands& commands, std::vector<std::string> tokens) {
    // argv[0] is a fixed program path and the user tokens follow it. The c_str pointers stay valid
    // because tokens lives for the whole call.
    std::vector<const char*> argv{"/opt/quindle/quindle"};
    for (const std::string& token : tokens) argv.push_back(token.c_str());
    std::ostringstream out;
    std::ostringstream err;
    // Redirects the global streams. They must be restored on every exit, so the catch block
    // restores them before rethrowing anything that escapes RunCommandLine.
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    int exitCode = -1;
    try {
        exitCode = CommandLine::RunCommandLine("Quindle", commands, static_cast<int>(argv.size()),
                                               argv.data());
    } catch (...) {
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
        throw;
    }
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {exitCode, out.str(), err.str()};
}

}  // namespace clitest
