#pragma once

#include <cstdint>
#include <string>

// The signals the program knows. Those with a native number on this system
// arrive through the operating system; the others only through the
// per-process signal endpoint.
namespace Signal {
enum Enum : int32_t {
    Unknown = 0,
    HUP = 1,
    INT = 2,
    QUIT = 3,
    ILL = 4,
    ABRT = 5,
    FPE = 6,
    KILL = 7,
    BUS = 8,
    SEGV = 9,
    PIPE = 10,
    TERM = 11,
    CHLD = 12,
    USR1 = 13,
};
}  // namespace Signal

// How a signal is handled: the system's default, ignored, or a callback.
namespace SignalHandlerMode {
enum Enum : int32_t { Default = 0, Ignore = 1, Custom = -1 };
}  // namespace SignalHandlerMode

// "INT", "TERM", ...; "unknown (42)" for a value outside the table.
std::string SignalName(int32_t signal);
// The native number, 0 when the signal has none here.
int SignalToNative(int32_t signal);
// The signal of a native number, 0 when it is none of ours.
int32_t NativeToSignal(int native);
// "2 (INT)", or the name alone when native is 0.
std::string SignalDescription(int32_t signal, int native);
// "default", "ignore", or "custom" for any other mode.
std::string SignalHandlerModeName(int32_t mode);
