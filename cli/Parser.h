#pragma once

#include <deque>
#include <string>

#include "cli/Arguments.h"

namespace CommandLine {

// Reads the arguments of one registry from the front of the token queue into
// the record, stopping at the first token that is not an argument (the next
// command's name). Then checks mandatory and repeated arguments.
void ParseArguments(std::deque<std::string>& tokens, const Arguments& arguments, void* record);

// Reads the tokens from index `first` on as ParseArguments would, without
// taking anything from them, and hides their secret values in the process's
// command line at once (ArgumentMemory). Returns the index of the first
// token after the arguments, or npos at a token ParseArguments would refuse.
size_t OverwriteSecretsAhead(const std::deque<std::string>& tokens, size_t first, const Arguments& arguments);

}  // namespace CommandLine
