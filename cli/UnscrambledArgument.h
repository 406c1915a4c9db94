#pragma once

#include <string>

namespace CommandLine {

// The plain text of a scrambled argument value; a value that does not
// unscramble fails as that argument's invalid value, shown as "***".
std::string UnscrambledArgument(const std::string& name, const std::string& value);

}  // namespace CommandLine
