#pragma once

#include <string>

namespace testsupport {

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace testsupport
