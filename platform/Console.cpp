#include "platform/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

int Descriptor(StandardHandle handle) {
    switch (handle) {
    case StandardHandle::Input: return STDIN_FILENO;
    case StandardHandle::Output: return STDOUT_FILENO;
    default: return STDERR_FILENO;
    }
}

}  // namespace

bool IsConsole(StandardHandle handle) { return isatty(Descriptor(handle)) == 1; }

std::optional<int> ConsoleColumns() {
    winsize size{};
    if (!IsConsole(StandardHandle::Output) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
        size.ws_col == 0) {
        return std::nullopt;
    }
    return static_cast<int>(size.ws_col);
}

}  // namespace platform
