#include "cli/UnscrambledArgument.h"

#include "cli/ArgumentValueError.h"
#include "core/util/Scrambler.h"

namespace CommandLine {

std::string UnscrambledArgument(const std::string& name, const std::string& value) {
    try {
        return UnscrambleValue(value, nullptr);
    } catch (const std::exception& e) {
        // Scrambled arguments carry passwords and user names: the error
        // (printed and logged) never shows the value.
        ArgumentValueError error(name, value);
        error.MarkSecret();
        error.Reason() << e.what();
        error.Throw();
    }
}

}  // namespace CommandLine
