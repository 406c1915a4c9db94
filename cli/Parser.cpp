/*
 * Reads leading argument tokens from a queue into a record and hides the values it reads in the
 * process's command line. An argument is -name or --name with its value after =, or -name with its
 * value in the next token; a flag takes no value and is set to "1". OverwriteSecretsAhead reads
 * tokens the same way by index, consuming and setting nothing.
 */
#include "cli/Parser.h"

#include <map>

#include "cli/ArgumentMemory.h"
#include "cli/Exceptions.h"

namespace CommandLine {

namespace {

// Hides a value once read: other local users need not see it in the
// command line any longer.
void OverwriteValue(const Arguments::ArgumentInfo& info, size_t remaining, const std::string& token, size_t offset) {
    // Callers pass as remaining the number of queued tokens from the value's token to the end, and
    // as offset where the value starts in that token; a value not marked secret only has a URI
    // password hidden.
    if (info.secret) {
        OverwriteArgument(remaining, token, offset);
    } else {
        OverwriteUriPassword(remaining, token);
    }
}

}  // namespace

size_t OverwriteSecretsAhead(const std::deque<std::string>& tokens, size_t first, const Arguments& arguments) {
    size_t index = first;
    while (index < tokens.size()) {
        // The same reading of a token as ParseArguments below.
        std::string token = tokens[index];
        if (token.empty() || token[0] != '-') return index;
        token.erase(0, 1);
        const bool doubleDash = !token.empty() && token[0] == '-';
        if (doubleDash) token.erase(0, 1);
        if (token.empty()) return index;
        const size_t equals = token.find('=');
        const std::string name = token.substr(0, equals);
        const Arguments::ArgumentInfo* info = nullptr;
        try {
            info = &arguments.FindArgumentInfo(name, true);
        } catch (const std::exception&) {
            return std::string::npos;  // the command's own parse reports it
        }
        size_t valueIndex = index++;
        // For -password=abc the stripped token is password=abc, 12 long with = at 8, so the value
        // is 3 long and starts at 13 - 3 = 10 in the raw token.
        size_t offset = equals == std::string::npos ? 0 : tokens[valueIndex].size() - (token.size() - equals - 1);
        if (info->valueName.empty()) {
            // A flag written with = is refused here, as ParseArguments refuses it.
            if (equals != std::string::npos) return std::string::npos;
            continue;
        }
        if (equals == std::string::npos) {
            // --name never takes the next token as its value, as in ParseArguments.
            if (doubleDash || index >= tokens.size()) return std::string::npos;
            valueIndex = index++;
            offset = 0;
        }
        OverwriteValue(*info, tokens.size() - valueIndex, tokens[valueIndex], offset);
    }
    return index;
}

void ParseArguments(std::deque<std::string>& tokens, const Arguments& arguments, void* record) {
    std::map<std::string, int> occurrences;
    while (!tokens.empty()) {
        std::string token = tokens.front();
        if (token.empty() || token[0] != '-') {
            break;
        }
        token.erase(0, 1);
        const bool doubleDash = !token.empty() && token[0] == '-';
        if (doubleDash) {
            token.erase(0, 1);
        }
        // A bare - or -- ends the arguments and is left at the queue's front.
        if (token.empty()) {
            break;
        }
        std::string name = token;
        std::string value;
        bool hasValue = false;
        const size_t equals = token.find('=');
        if (equals != std::string::npos) {
            name = token.substr(0, equals);
            value = token.substr(equals + 1);
            hasValue = true;
        }
        // Where the value lies in the process's arguments.
        std::string valueToken = tokens.front();
        size_t valueRemaining = tokens.size();
        size_t valueOffset = valueToken.size() - value.size();
        tokens.pop_front();

        const Arguments::ArgumentInfo& info = arguments.FindArgumentInfo(name, true);
        const ISetter& setter = arguments.FindArgumentSetter(name, true);
        // Counted under the full name, so an abbreviation and the full spelling of one argument
        // add up together.
        ++occurrences[arguments.FindArgumentName(name, true)];

        if (!info.valueName.empty()) {
            if (!hasValue) {
                if (doubleDash || tokens.empty()) {
                    throw MissingArgumentValueException(name, 1);
                }
                value = tokens.front();
                valueToken = value;
                valueRemaining = tokens.size();
                valueOffset = 0;
                tokens.pop_front();
            }
            OverwriteValue(info, valueRemaining, valueToken, valueOffset);
            try {
                setter.Set(record, value);
            } catch (const InvalidArgumentValueException& e) {
                // Whatever the converter put in, a secret's value is not shown.
                if (!info.secret) throw;
                std::string reason = e.Message();
                // Each copy of the value in the reason becomes ***, and the search resumes past
                // the three mask characters, so a value such as * is not found again inside its
                // own mask; an empty value is skipped. Reason bad abc for value abc becomes bad
                // ***.
                for (size_t at = value.empty() ? std::string::npos : reason.find(value); at != std::string::npos;
                     at = reason.find(value, at + sizeof(kSecretValueMask) - 1)) {
                    reason.replace(at, value.size(), kSecretValueMask);
                }
                throw InvalidArgumentValueException(reason, e.Name(), kSecretValueMask, e.ExitCode());
            }
        } else {
            if (hasValue) {
                throw UnexpectedArgumentValueException(name, 1);
            }
            setter.Set(record, "1");
        }
    }

    // Every registered argument, hidden ones included, is checked in ascending name order, so the
    // first offending name is the one reported; operator[] gives 0 for an argument never given.
    auto enumerator = arguments.CreateNameEnumerator("", true);
    std::string fullName;
    while (enumerator->Next(fullName)) {
        const Arguments::ArgumentInfo* info = arguments.InfoOf(fullName);
        const int count = occurrences[fullName];
        if (count > 1 && !info->repeatable) {
            throw ArgumentOccurenceException(fullName, ArgumentOccurenceException::Repeated, 1);
        }
        if (count == 0 && !info->optional) {
            throw ArgumentOccurenceException(fullName, ArgumentOccurenceException::Missing, 1);
        }
    }
}

}  // namespace CommandLine
