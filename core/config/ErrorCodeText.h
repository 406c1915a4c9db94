#pragma once

#include <cstdint>
#include <string>

// The standard message text of a numeric error code; "Error #" and the
// code in decimal for a code without a text of its own. Never fails.
std::string ErrorCodeText(int32_t code);
