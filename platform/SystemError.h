#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The numeric error codes the program branches on. They keep the values of
// the Windows system error codes, because stored texts, peers and callers
// compare against those numbers. Every errno the platform layer meets is
// mapped into this space in one table (SystemError.cpp).
namespace Win32Error {
constexpr int32_t Success = 0;
constexpr int32_t InvalidFunction = 1;
constexpr int32_t FileNotFound = 2;
constexpr int32_t PathNotFound = 3;
constexpr int32_t TooManyOpenFiles = 4;
constexpr int32_t AccessDenied = 5;
constexpr int32_t InvalidHandle = 6;
constexpr int32_t NotEnoughMemory = 8;
constexpr int32_t NotSameDevice = 17;
constexpr int32_t NoMoreFiles = 18;
constexpr int32_t WriteProtect = 19;
constexpr int32_t NotReady = 21;
constexpr int32_t SharingViolation = 32;
constexpr int32_t LockViolation = 33;
constexpr int32_t NotSupported = 50;
constexpr int32_t BadNetPath = 53;
constexpr int32_t UnexpectedNetworkError = 59;
constexpr int32_t NetworkNameDeleted = 64;
constexpr int32_t BadNetworkName = 67;
constexpr int32_t FileExists = 80;
constexpr int32_t InvalidParameter = 87;
constexpr int32_t BrokenPipe = 109;
constexpr int32_t DiskFull = 112;
constexpr int32_t CallNotImplemented = 120;
constexpr int32_t InsufficientBuffer = 122;
constexpr int32_t ModuleNotFound = 126;
constexpr int32_t ProcedureNotFound = 127;
constexpr int32_t DirectoryNotEmpty = 145;
constexpr int32_t Busy = 170;
constexpr int32_t AlreadyExists = 183;
constexpr int32_t FilenameTooLong = 206;
constexpr int32_t FileTooLarge = 223;
constexpr int32_t OperationAborted = 995;
constexpr int32_t UnrecognizedVolume = 1005;
constexpr int32_t IoDevice = 1117;
constexpr int32_t TooManyLinks = 1142;
constexpr int32_t ConnectionRefused = 1225;
constexpr int32_t NetworkUnreachable = 1231;
constexpr int32_t HostUnreachable = 1232;
constexpr int32_t DiskQuotaExceeded = 1295;
constexpr int32_t LogonFailure = 1326;
constexpr int32_t NoSystemResources = 1450;
constexpr int32_t Timeout = 1460;
constexpr int32_t CantResolveFilename = 1921;
constexpr int32_t InvalidState = 5023;
constexpr int32_t FileNotEncrypted = 6007;
// An errno without a counterpart keeps its own number under the
// application bit, so no failure loses its exact system text.
constexpr int32_t UnmappedErrnoBase = 0x20000000;
}  // namespace Win32Error

// One failed (or successful) system call: the code the program branches on
// and the errno it came from (0 when it did not come from errno).
struct SystemError {
    int32_t code = Win32Error::Success;
    int errnoValue = 0;

    bool Failed() const { return code != Win32Error::Success; }
};

// The one errno -> code table.
int32_t Win32CodeFromErrno(int errnoValue);
SystemError SystemErrorFromErrno(int errnoValue);
// The calling thread's errno, mapped.
SystemError LastSystemError();
// The errno a code stands for, -1 when none does.
int ErrnoFromWin32Code(int32_t code);

// The system's text of an errno (strerror_r).
std::string ErrnoText(int errnoValue);
// The system's text of a code; empty when the code has no system text.
std::string SystemErrorText(int32_t code);

}  // namespace platform
