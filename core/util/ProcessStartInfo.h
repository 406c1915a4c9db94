#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Flags of the standard streams a start may redirect.
namespace ProcessStreamFlag {
constexpr uint32_t Input = 1;
constexpr uint32_t Output = 2;
constexpr uint32_t Error = 4;
}  // namespace ProcessStreamFlag

// A request to start a process. The arguments reach the child one by one
// as they stand: they are never joined into a command line.
struct ProcessStartInfo {
    // The program (first element) and its arguments.
    std::vector<std::string> arguments;
    // Folder in which the child starts; empty = the caller's.
    std::string workingDirectory;
    // "user:password", the user optionally with a domain before "\" or "/";
    // empty = start as the calling user.
    std::string credentials;
    // For a redirected stream, a file that takes the place of the pipe.
    std::map<uint32_t, std::string> redirectionFiles;
    // ProcessStreamFlag bits of the redirected streams.
    uint32_t redirectionMask = 0;
    bool interactive = false;
    std::optional<uint32_t> sessionId;

    void AddArgument(const std::string& argument) { arguments.push_back(argument); }
    void SetWorkingDirectory(const std::string& folder) { workingDirectory = folder; }
};

// The credentials of a start request split into their parts. `fullUser` is
// the text before the first ":", the one messages quote; the password
// never appears in a message.
struct ProcessCredentials {
    std::string fullUser;
    std::string domain;
    std::string userName;
    std::string password;
};

// Cut at the first ":" (none: no password), the user part at its first "\"
// or, when it has none, at its first "/" (none: no domain).
ProcessCredentials SplitProcessCredentials(const std::string& credentials);
