#pragma once

#include <optional>

namespace platform {

enum class StandardHandle { Input, Output, Error };

// True when the standard handle is a terminal rather than a file or pipe.
bool IsConsole(StandardHandle handle);

// Columns of the terminal on standard output; empty when it is redirected
// or the width cannot be read.
std::optional<int> ConsoleColumns();

}  // namespace platform
