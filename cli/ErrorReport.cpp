#include <iostream>
#include <optional>
#include <sstream>

#include "base/PrintableText.h"
#include "cli/Dispatcher.h"
#include "cli/Exceptions.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"

namespace CommandLine {

namespace {

struct Report {
    std::string message;
    std::string details;
    std::optional<int32_t> code;
};

// Text from the command line or from a failure as standard error shows it:
// on one line, without control bytes that could steer the terminal, as the
// log shows it too.
std::string Shown(const std::string& text) {
    return WithoutControlBytes(text);
}

std::string Subject(const std::string& command, const std::string& argument) {
    if (argument.empty()) {
        return "Command " + QuoteCommandName(Shown(command));
    }
    if (!command.empty()) {
        return "Argument " + QuoteArgumentName(Shown(argument)) + " for command " +
               QuoteCommandName(Shown(command));
    }
    return "Global argument " + QuoteArgumentName(Shown(argument));
}

std::string FailedPrefix(const std::string& command) {
    return command.empty() ? std::string() : Subject(command, "") + " failed: ";
}

}  // namespace

std::string QuoteCommandName(const std::string& name) { return "`" + name + "'"; }

std::string QuoteArgumentName(const std::string& name) { return "`-" + name + "'"; }

void ReportCommandLineError(const UsagePrinter& printer, bool humanReadable,
                            const std::string& typedCommandName, std::exception_ptr failure) {
    const ICommands& commands = printer.GetCommands();
    const std::string command = ResolveCommandName(commands, typedCommandName);
    const Arguments* arguments = &printer.GetGlobalArguments();
    if (!command.empty()) {
        arguments = &commands.FindCommand(command, true).command->GetArguments();
    }
    auto fullArgumentName = [&](const std::string& kept) {
        return ResolveArgumentName(*arguments, kept);
    };

    Report report;
    try {
        std::rethrow_exception(failure);
    } catch (const UnknownCommandException& e) {
        report.message = Subject(e.Name(), "") + " is not supported.";
    } catch (const AmbiguousCommandException& e) {
        report.message = Subject(e.Name(), "") + " is ambiguous.";
        std::ostringstream details;
        details << "\nYou may have meant:\n";
        auto enumerator = commands.CreateNameEnumerator(NormalizeName(e.Name()), false);
        if (printer.ListCommands(details, *enumerator) == 0) {
            details << "    Sorry, nothing to suggest.";
        }
        report.details = details.str();
    } catch (const UnknownArgumentException& e) {
        report.message = Subject(command, e.Name()) + " is not supported.";
    } catch (const AmbiguousArgumentException& e) {
        report.message = Subject(command, e.Name()) + " is ambiguous.";
        std::ostringstream details;
        auto enumerator = arguments->CreateNameEnumerator(NormalizeName(e.Name()), false);
        printer.ListArgumentSection(details, "You may have meant", *arguments, *enumerator);
        report.details = details.str();
    } catch (const ArgumentOccurenceException& e) {
        report.message = Subject(command, e.Name());
        if (e.GetKind() == ArgumentOccurenceException::Missing) {
            report.message += " is mandatory but not present.";
        } else if (e.GetKind() == ArgumentOccurenceException::Repeated) {
            report.message += " should not be specified more than once.";
        } else {
            QUINDLE_ASSERT(!"Unsupported argument occurence violation type");
        }
    } catch (const MissingArgumentValueException& e) {
        report.message = Subject(command, fullArgumentName(e.Name())) + " should have a value.\n";
    } catch (const UnexpectedArgumentValueException& e) {
        report.message =
            Subject(command, fullArgumentName(e.Name())) + " should not have a value.\n";
    } catch (const InvalidArgumentValueException& e) {
        report.message = Subject(command, fullArgumentName(e.Name())) + " was provided an invalid value \"" +
                         Shown(e.Value()) + "\"";
        report.message += e.Message().empty() ? "." : ": " + Shown(e.Message());
    } catch (const CommandLine::Exception& e) {
        report.message = FailedPrefix(command) + Shown(e.what());
    } catch (const ::Exception& e) {
        report.message = FailedPrefix(command) + Shown(e.what());
        report.code = e.Code();
    } catch (const std::exception& e) {
        report.message = FailedPrefix(command) + Shown(e.what());
    } catch (...) {
        report.message = FailedPrefix(command) + "Unknown fatal error occured.";
    }

    if (humanReadable) {
        std::cerr << "Error: " << report.message << "\n";
        if (!report.details.empty()) {
            std::cerr << report.details << "\n";
        }
    } else {
        std::cerr << "ERROR";
        if (report.code) std::cerr << "(" << *report.code << ")";
        std::cerr << ":" << report.message << "\n";
    }
    std::cerr.flush();

    LogRecord record = LogRecordStart(LogLevel::Error);
    if (!command.empty()) record << "{" << command << "} ";
    record << "Command line processing failed";
    if (report.code) record << " (" << *report.code << ")";
    record << ": " << report.message;
}

}  // namespace CommandLine
