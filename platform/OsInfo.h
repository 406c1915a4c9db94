#pragma once

#include <string>

namespace platform {

struct OsInfo {
    std::string kernelRelease;  // uname: release
    std::string machine;        // uname: machine ("x86_64", "aarch64", "i686")
    std::string prettyName;     // os-release: PRETTY_NAME, or NAME and VERSION
};

// Reads uname and the os-release file (path injectable for tests).
OsInfo ReadOsInfo(const std::string& osReleasePath = "/etc/os-release");

}  // namespace platform
