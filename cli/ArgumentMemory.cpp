/*
 * Holds the process's argc and argv in a global while an ArgumentMemory object lives, so secrets
 * in argument strings can later be overwritten in place. Arguments are addressed from the end:
 * `remaining` counts tokens still unread, so the one touched is argv[argc − remaining]. It is
 * touched only if its text still equals the expected token. OverwriteArgument fills from an offset
 * to the end with 'x', while OverwriteUriPassword fills only a URI's password. Both do nothing
 * when no ArgumentMemory is alive.
 */
#include "cli/ArgumentMemory.h"

#include <cstring>

namespace CommandLine {

namespace {

struct LiveArguments {
    int argc = 0;
    char** argv = nullptr;
};

LiveArguments g_arguments;

// The argument that holds `token` with `remaining` tokens left, or nullptr.
char* FindLiveArgument(size_t remaining, const std::string& token) {
    // Rejecting 0 and values of argc or more keeps the index between 1 and argc − 1, so argv[0] is
    // never touched. With argc 4 and remaining 3, the argument is argv[1].
    if (g_arguments.argv == nullptr || remaining == 0 || remaining >= static_cast<size_t>(g_arguments.argc)) {
        return nullptr;
    }
    char* const argument = g_arguments.argv[static_cast<size_t>(g_arguments.argc) - remaining];
    return argument != nullptr && token == argument ? argument : nullptr;
}

}  // namespace

ArgumentMemory::ArgumentMemory(int argc, char** argv) { g_arguments = LiveArguments{argc, argv}; }

// Cleared so that calls after destruction find nothing and write nothing.
ArgumentMemory::~ArgumentMemory() { g_arguments = LiveArguments(); }

void OverwriteArgument(size_t remaining, const std::string& token, size_t offset) {
    char* const argument = FindLiveArgument(remaining, token);
    // An offset at or past the token's end leaves the argument as it is. For example, "--key=abc"
    // with offset 6 becomes "--key=xxx".
    if (argument == nullptr || offset >= token.size()) return;
    std::memset(argument + offset, 'x', token.size() - offset);
}

void OverwriteUriPassword(size_t remaining, const std::string& token) {
    const size_t scheme = token.find("://");
    if (scheme == std::string::npos) return;
    const size_t authority = scheme + 3;
    // The search for '@' runs backward from the first '/', '?' or '#' after the authority, so an
    // '@' in the path or query is never taken.
    const size_t at = token.rfind('@', token.find_first_of("/?#", authority));
    if (at == std::string::npos || at < authority) return;
    const size_t colon = token.find(':', authority);
    if (colon == std::string::npos || colon >= at) return;
    // Only the password's bytes: the rest of the URI stays readable.
    char* const argument = FindLiveArgument(remaining, token);
    if (argument != nullptr) std::memset(argument + colon + 1, 'x', at - colon - 1);
}

}  // namespace CommandLine
