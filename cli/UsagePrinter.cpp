#include "cli/UsagePrinter.h"

#include <iostream>
#include <vector>

#include "cli/Exceptions.h"
#include "core/config/ProductVersion.h"
#include "core/logging/AssertionHook.h"
#include "platform/Console.h"

namespace CommandLine {

namespace {

constexpr const char* kNoDescription = "No description is available.";

std::function<std::string()>& CopyrightProvider() {
    static std::function<std::string()> provider;
    return provider;
}

std::vector<std::string> Collect(INameEnumerator& enumerator) {
    std::vector<std::string> names;
    std::string name;
    while (enumerator.Next(name)) names.push_back(name);
    return names;
}

std::string OrNoDescription(const std::string& text) { return text.empty() ? kNoDescription : text; }

}  // namespace

void SetBannerCopyrightProvider(std::function<std::string()> provider) {
    CopyrightProvider() = std::move(provider);
}

UsagePrinter::UsagePrinter(std::string title, std::string programFileName,
                           const ICommands& commands, const Arguments& globalArguments)
    : UsagePrinter(std::move(title), std::move(programFileName), commands, globalArguments,
                   platform::ConsoleColumns().value_or(80)) {}

UsagePrinter::UsagePrinter(std::string title, std::string programFileName,
                           const ICommands& commands, const Arguments& globalArguments, int width)
    : m_title(std::move(title)),
      m_programFileName(std::move(programFileName)),
      m_commands(commands),
      m_globalArguments(globalArguments),
      m_width(width) {}

void UsagePrinter::Banner(bool humanForm) const {
    if (!humanForm) {
        std::cout << GetProductVersion(true) << "\n";
        return;
    }
    std::cout << m_title << ", version " << GetProductVersion(true) << "\n";
    const std::string copyright = CopyrightProvider() ? CopyrightProvider()() : std::string();
    if (!copyright.empty()) {
        std::cout << copyright;
        // The provider's text may carry its own final line break; one is added only when it is
        // missing.
        if (copyright.back() != '\n') std::cout << "\n";
    }
}

void UsagePrinter::Usage(std::ostream& stream) const {
    stream << "Usage:\n"
           << "    " << m_programFileName << " [global arguments] command [arguments] ...\n"
           << "\n"
           << "    Multiple commands could be given at once.\n";
}

void UsagePrinter::UsageHint() const {
    Usage(std::cout);
    std::cout << "\n"
              << "    To view available commands, run ``" << m_programFileName << " help''\n";
}

void UsagePrinter::CommandList(std::ostream& stream, bool listArguments, bool showHidden) const {
    Usage(stream);
    stream << "\n"
           << "    To get help on a command, run ``" << m_programFileName
           << " help -command command.name''\n";
    stream << "\n"
           << "Commands:\n";
    auto enumerator = m_commands.CreateNameEnumerator("", showHidden);
    if (listArguments) {
        ListCompact(stream, *enumerator, showHidden);
    } else if (ListCommands(stream, *enumerator) == 0) {
        stream << "    No commands are available.\n";
    }
    auto globals = m_globalArguments.CreateNameEnumerator("", showHidden);
    ListArgumentSection(stream, "Global arguments", m_globalArguments, *globals);
}

void UsagePrinter::ListCompact(std::ostream& stream, INameEnumerator& enumerator,
                               bool showHidden) const {
    const std::vector<std::string> names = Collect(enumerator);
    if (names.empty()) {
        stream << "    No commands are available.\n";
        return;
    }
    for (const std::string& name : names) {
        const Arguments& arguments = m_commands.FindCommand(name, true).command->GetArguments();
        stream << "    " << name;
        std::vector<std::string> optional;
        for (const std::string& argument :
             Collect(*arguments.CreateNameEnumerator("", showHidden))) {
            if (arguments.InfoOf(argument)->optional) {
                optional.push_back(argument);
            } else {
                // Mandatory arguments print in enumerator order and the optional ones follow in
                // one bracket: with mandatory file and optional force and quiet, the line reads
                // name -file [-force -quiet].
                stream << " -" << argument;
            }
        }
        if (!optional.empty()) {
            stream << " [";
            for (size_t i = 0; i < optional.size(); ++i) {
                stream << (i == 0 ? "-" : " -") << optional[i];
            }
            stream << "]";
        }
        stream << "\n";
    }
}

int UsagePrinter::ListCommands(std::ostream& stream, INameEnumerator& enumerator) const {
    const std::vector<std::string> names = Collect(enumerator);
    size_t column = 0;
    // The description column starts two spaces past the longest name. With help and status, help
    // gets 2 pad spaces, and wrapped lines indent 4 + 6 + 2 = 12; the first line is placed by the
    // padding instead.
    for (const std::string& name : names) column = std::max(column, name.size());
    for (const std::string& name : names) {
        const std::string description =
            m_commands.FindCommand(name, true).command->Description(false);
        stream << "    " << name << std::string(column - name.size(), ' ') << "  ";
        WrapText(stream, OrNoDescription(description), static_cast<int>(column) + 6, false);
    }
    return static_cast<int>(names.size());
}

void UsagePrinter::ListArgumentSection(std::ostream& stream, const std::string& title,
                                       const Arguments& arguments,
                                       INameEnumerator& enumerator) const {
    const std::vector<std::string> names = Collect(enumerator);
    if (names.empty()) {
        return;
    }
    stream << "\n" << title << ":\n";
    for (const std::string& name : names) {
        const Arguments::ArgumentInfo* info = arguments.InfoOf(name);
        // The name starts at column 4 and its description wraps at column 8.
        stream << "   -" << name;
        if (!info->valueName.empty()) stream << " " << info->valueName;
        stream << "\n";
        WrapText(stream, OrNoDescription(info->description()), 8, true);
    }
}

void UsagePrinter::CommandHelp(std::ostream& stream, const std::string& commandName,
                               bool showHidden) const {
    // A hidden command is left out of listings only: its help is shown when
    // no visible command answers to the name.
    bool findHidden = showHidden;
    // A lookup with hidden commands excluded throws UnknownCommandException when no visible
    // command matches; any other failure, such as an ambiguous name, propagates from here.
    if (!showHidden) {
        try {
            m_commands.FindCommand(commandName, false);
        } catch (const UnknownCommandException&) {
            findHidden = true;
        }
    }
    const CommandInfo& info = m_commands.FindCommand(commandName, findHidden);
    std::string fullName;
    {
        const std::string normalized = NormalizeName(commandName);
        // The registered spelling is found again by prefix search over the normalized name with
        // the same hidden setting, so the heading shows the full name rather than what was typed.
        auto enumerator = m_commands.CreateNameEnumerator(normalized, findHidden);
        FindUniquePrefix(*enumerator, normalized, fullName);
    }
    Usage(stream);
    stream << "\n"
           << "Command:\n"
           << "    " << fullName << "\n";
    WrapText(stream, OrNoDescription(info.command->Description(true)), 8, true);

    const Arguments& arguments = info.command->GetArguments();
    std::vector<std::string> required;
    std::vector<std::string> optional;
    // Arguments are split by their optional flag, each part keeping enumerator order, and each
    // part is listed as its own section through ListEnumerator.
    for (const std::string& name : Collect(*arguments.CreateNameEnumerator("", showHidden))) {
        (arguments.InfoOf(name)->optional ? optional : required).push_back(name);
    }
    struct ListEnumerator : INameEnumerator {
        explicit ListEnumerator(const std::vector<std::string>& names) : m_names(names) {}
        bool Next(std::string& name) override {
            if (m_position >= m_names.size()) return false;
            name = m_names[m_position++];
            return true;
        }
        const std::vector<std::string>& m_names;
        size_t m_position = 0;
    };
    ListEnumerator requiredNames(required);
    ListArgumentSection(stream, "Required command arguments", arguments, requiredNames);
    ListEnumerator optionalNames(optional);
    ListArgumentSection(stream, "Optional command arguments", arguments, optionalNames);
    auto globals = m_globalArguments.CreateNameEnumerator("", showHidden);
    ListArgumentSection(stream, "Global arguments", m_globalArguments, *globals);
}

void UsagePrinter::WrapText(std::ostream& stream, const std::string& text, int indent,
                            bool indentFirstLine) const {
    // Room left after the indent, at least 1: width 80 with indent 8 gives lines of up to 72
    // characters.
    const size_t available = m_width > indent ? static_cast<size_t>(m_width - indent) : 1;
    size_t position = 0;
    bool firstLine = true;
    while (position < text.size()) {
        std::string piece = text.substr(position, available);
        // Only a piece short of the text's end is cut back to its last space or line break. With
        // no break past its first character the text cannot be wrapped, so the assertion hook is
        // told and the rest is not printed.
        if (position + piece.size() < text.size()) {
            const size_t lastBreak = piece.find_last_of(" \n");
            if (lastBreak == std::string::npos || lastBreak == 0) {
                QUINDLE_ASSERT(!"Unable to pretty print");
                return;
            }
            piece.resize(lastBreak);
        }
        // A line break inside the piece ends the line there.
        const size_t lineFeed = piece.find('\n');
        if (lineFeed != std::string::npos) {
            piece.resize(lineFeed);
        }
        if (!piece.empty()) {
            if (!firstLine || indentFirstLine) stream << std::string(indent, ' ');
            stream << piece;
        }
        // An empty piece, from a line break at its start, prints an unindented blank line.
        stream << "\n";
        // The +1 skips the space or line break the line ended on; the final piece has none, so
        // position passes the end and the loop stops.
        position += piece.size() + 1;
        firstLine = false;
    }
}

}  // namespace CommandLine
