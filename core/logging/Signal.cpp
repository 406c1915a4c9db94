#include "core/logging/Signal.h"

#include <csignal>

namespace {

struct SignalInfo {
    const char* name;
    int native;
};

// PIPE has its native number so that ignoring it really ignores it (a
// write to a closed socket must not end the process). HUP, QUIT, BUS, CHLD
// and USR1 keep the system's own handling and travel only through the
// endpoint; KILL cannot be handled.
constexpr SignalInfo kSignals[] = {
    {"unknown", 0}, {"HUP", 0},   {"INT", SIGINT},   {"QUIT", 0}, {"ILL", SIGILL},
    {"ABRT", SIGABRT}, {"FPE", SIGFPE}, {"KILL", 0}, {"BUS", 0},  {"SEGV", SIGSEGV},
    {"PIPE", SIGPIPE}, {"TERM", SIGTERM}, {"CHLD", 0}, {"USR1", 0},
};

constexpr int32_t kSignalCount = static_cast<int32_t>(sizeof kSignals / sizeof kSignals[0]);

}  // namespace

std::string SignalName(int32_t signal) {
    if (signal >= 0 && signal < kSignalCount) return kSignals[signal].name;
    return "unknown (" + std::to_string(signal) + ")";
}

int SignalToNative(int32_t signal) {
    if (signal >= 0 && signal < kSignalCount) return kSignals[signal].native;
    return 0;
}

int32_t NativeToSignal(int native) {
    if (native == 0) return Signal::Unknown;
    for (int32_t signal = 1; signal < kSignalCount; ++signal) {
        if (kSignals[signal].native == native) return signal;
    }
    return Signal::Unknown;
}

std::string SignalDescription(int32_t signal, int native) {
    if (native == 0) return SignalName(signal);
    return std::to_string(native) + " (" + SignalName(signal) + ")";
}

std::string SignalHandlerModeName(int32_t mode) {
    switch (mode) {
    case SignalHandlerMode::Default: return "default";
    case SignalHandlerMode::Ignore: return "ignore";
    default: return "custom";
    }
}
