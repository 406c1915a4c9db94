#pragma once

#include <string>

namespace platform {

// The machine's common application-data folder: PROGRAMDATA when it names
// an absolute folder, else /var/lib.
std::string CommonApplicationDataFolder();

// The temporary path the environment names: TMP, TEMP, TMPDIR (the first
// that is set and not empty), else /tmp.
std::string TemporaryPathFromEnvironment();

// The same path with the variable it came from ("TMP", "TEMP" or "TMPDIR";
// empty for /tmp).
struct TemporaryPathSource {
    std::string path;
    std::string variable;
};
TemporaryPathSource FindTemporaryPath();

// The absolute path of an existing path with links and "." / ".." resolved;
// false with the error number when it does not exist.
bool ResolveExistingPath(const std::string& path, std::string& resolved, int& error);

}  // namespace platform
