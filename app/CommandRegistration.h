#pragma once

#include "app/cli/Commands.h"

// Creates the program's commands and registers them in their order; the
// hidden ones are marked hidden right after registration.
void RegisterCommands(CommandLine::Commands& commands);
