#pragma once

#include <cstddef>
#include <string>

namespace CommandLine {

// The process's own argument strings (argv), in which the parser overwrites
// a secret value once it has read it, so that other local users no longer
// find it in the process's command line (/proc/PID/cmdline, ps). While one
// lives, the token queues built from argv[1..] are matched to it by
// position: a token with `remaining` tokens left (itself included) is
// argv[argc - remaining], and it is only touched when its text still
// matches. One at a time, on the main thread.
class ArgumentMemory {
public:
    ArgumentMemory(int argc, char** argv);
    ~ArgumentMemory();
    ArgumentMemory(const ArgumentMemory&) = delete;
    ArgumentMemory& operator=(const ArgumentMemory&) = delete;
};

// Overwrites with 'x' the bytes from `offset` on of the argument that holds
// `token` with `remaining` tokens left. Without a live ArgumentMemory, or
// when the argument there is not `token`, nothing happens.
void OverwriteArgument(size_t remaining, const std::string& token, size_t offset);

// Overwrites the password of a URI's user part ("scheme://user:password@host"),
// when the token holds one.
void OverwriteUriPassword(size_t remaining, const std::string& token);

}  // namespace CommandLine
