#include "platform/KnownFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string CommonApplicationDataFolder() {
    const std::string configured = Variable("PROGRAMDATA");
    // A relative folder would put the data wherever the process happens to run.
    if (!configured.empty() && configured[0] == '/') return configured;
    return "/var/lib";
}

std::string TemporaryPathFromEnvironment() {
    return FindTemporaryPath().path;
}

TemporaryPathSource FindTemporaryPath() {
    for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
        std::string value = Variable(name);
        if (!value.empty()) return {std::move(value), name};
    }
    return {"/tmp", std::string()};
}

bool ResolveExistingPath(const std::string& path, std::string& resolved, int& error) {
    resolved.clear();
    char* result = realpath(path.c_str(), nullptr);
    if (result == nullptr) {
        error = errno;
        return false;
    }
    resolved = result;
    std::free(result);
    error = 0;
    return true;
}

}  // namespace platform
