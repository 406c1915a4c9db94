#pragma once

#include <string>

namespace platform {

// The full path of the running executable (from /proc/self/exe).
std::string ExecutablePath();
// The folder that holds the running executable; configuration files live there.
std::string ProgramFolder();

}  // namespace platform
