#pragma once

#include "core/logging/Signal.h"

// The callback for INT (Ctrl-C): logs "Process interrupted by user." at
// level Log and ends the process with ABRT. Returns whether raising ABRT
// succeeded (it does not return when it did).
bool OnConsoleInterrupt(Signal::Enum signal);
