#pragma once

#include <string>

// Refuses a folder argument given as the empty text, which would otherwise
// act on the current folder (Exception 101 naming the argument).
void RequireFolderArgument(const std::string& argument, const std::string& value);
