#pragma once

#include <cstdint>
#include <string>

#include "core/util/Version.h"

// The program's own version: four numbers (the build number is 0) and a
// build tag, "#", ten hexadecimal digits, "-" and a number.
std::string GetProductVersion(bool withBuildTag);
int32_t GetProductVersionMajor();
int32_t GetProductVersionMinor();
int32_t GetProductVersionPrivate();
std::string GetPlatformName();
// Label = platform name; numbers major, minor, 0, private.
Version GetProductVersionRecord();
