#pragma once

#include <deque>
#include <string>

#include "cli/Arguments.h"

namespace CommandLine {

// Reads the arguments of one registry from the front of the token queue into
// the record, stopping at the first token that is not an argument (the next
// command's name). Then checks mandatory and repeated arguments.
void ParseArguments(std::deque<std::string>& tokens, const Arguments& arguments, void* record);

}  // namespace CommandLine
