#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "cli/Arguments.h"
#include "cli/Commands.h"

namespace CommandLine {

// Everything the program prints about itself: banner, usage, command list,
// command help and the suggestion lists of the error report. Long texts are
// wrapped to the console width (80 when output is redirected).
class UsagePrinter {
public:
    UsagePrinter(std::string title, std::string programFileName, const ICommands& commands,
                 const Arguments& globalArguments);
    UsagePrinter(std::string title, std::string programFileName, const ICommands& commands,
                 const Arguments& globalArguments, int width);

    // Human form: title, version and copyright lines; machine form: the version.
    void Banner(bool humanForm) const;
    void Usage(std::ostream& stream) const;
    void UsageHint() const;
    void CommandList(std::ostream& stream, bool listArguments, bool showHidden) const;
    void CommandHelp(std::ostream& stream, const std::string& commandName, bool showHidden) const;

    // Returns the number of commands listed.
    int ListCommands(std::ostream& stream, INameEnumerator& enumerator) const;
    void ListArgumentSection(std::ostream& stream, const std::string& title,
                             const Arguments& arguments, INameEnumerator& enumerator) const;
    void WrapText(std::ostream& stream, const std::string& text, int indent,
                  bool indentFirstLine) const;

    const ICommands& GetCommands() const { return m_commands; }
    const Arguments& GetGlobalArguments() const { return m_globalArguments; }
    int Width() const { return m_width; }

private:
    void ListCompact(std::ostream& stream, INameEnumerator& enumerator, bool showHidden) const;

    std::string m_title;
    std::string m_programFileName;
    const ICommands& m_commands;
    const Arguments& m_globalArguments;
    int m_width;
};

// The copyright lines of the human banner, set by the program entry once the
// branding file can be read; empty until then.
void SetBannerCopyrightProvider(std::function<std::string()> provider);

}  // namespace CommandLine
