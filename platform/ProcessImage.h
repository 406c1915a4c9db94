#pragma once

#include <string>
#include <sys/types.h>

#include "platform/SystemError.h"

namespace platform {

// The full path of a process's program file (from /proc/<pid>/exe).
SystemError ProcessImagePath(pid_t processId, std::string& path);
pid_t CurrentProcessId();

// The address of a function in a library that is already loaded (nothing
// is loaded); an empty module name means the program itself.
SystemError LoadedModuleFunction(const std::string& module, const std::string& function,
                                 void*& address, std::string& errorText);

}  // namespace platform
