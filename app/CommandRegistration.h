#pragma once

#include "cli/Commands.h"
#include "core/logging/BrandingIdentityPair.h"

// Creates the program's commands and registers them in their order; the
// hidden ones are marked hidden right after registration. "seeds.upload"
// gets its own copy of the branding identity pair.
void RegisterCommands(CommandLine::Commands& commands, const BrandingIdentityPair& brandingIdentity);
