#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

struct Row {
    int errnoValue;
    int32_t code;
    // Whether this errno gives the text of the code (one row per code).
    bool textOfCode;
};

// errno -> code. Where several errno values share a code, the row marked
// textOfCode supplies the code's text.
constexpr Row kRows[] = {
    {0, Win32Error::Success, true},
    {EPERM, Win32Error::AccessDenied, false},
    {EACCES, Win32Error::AccessDenied, true},
    {ENOENT, Win32Error::FileNotFound, true},
    {ENOTDIR, Win32Error::PathNotFound, true},
    {EIO, Win32Error::IoDevice, true},
    {ENXIO, Win32Error::NotReady, false},
    {ENODEV, Win32Error::NotReady, false},
    {ENOMEDIUM, Win32Error::NotReady, true},
    {EBADF, Win32Error::InvalidHandle, true},
    {ENOMEM, Win32Error::NotEnoughMemory, true},
    {EBUSY, Win32Error::SharingViolation, true},
    {ETXTBSY, Win32Error::SharingViolation, false},
    {EEXIST, Win32Error::AlreadyExists, true},
    {EXDEV, Win32Error::NotSameDevice, true},
    {EISDIR, Win32Error::AccessDenied, false},
    {EINVAL, Win32Error::InvalidParameter, true},
    {ENFILE, Win32Error::TooManyOpenFiles, false},
    {EMFILE, Win32Error::TooManyOpenFiles, true},
    {EFBIG, Win32Error::FileTooLarge, true},
    {ENOSPC, Win32Error::DiskFull, true},
    {EROFS, Win32Error::WriteProtect, true},
    {EMLINK, Win32Error::TooManyLinks, true},
    {EPIPE, Win32Error::BrokenPipe, true},
    {ENAMETOOLONG, Win32Error::FilenameTooLong, true},
    {ENOTEMPTY, Win32Error::DirectoryNotEmpty, true},
    {ELOOP, Win32Error::CantResolveFilename, true},
    {EAGAIN, Win32Error::NoSystemResources, false},
    {ENOBUFS, Win32Error::NoSystemResources, true},
    {ENOLCK, Win32Error::NoSystemResources, false},
    {EDEADLK, Win32Error::LockViolation, true},
    {EDQUOT, Win32Error::DiskQuotaExceeded, true},
    {ENOTSUP, Win32Error::NotSupported, true},
    {ENOSYS, Win32Error::CallNotImplemented, true},
    {ETIMEDOUT, Win32Error::Timeout, true},
    {ECANCELED, Win32Error::OperationAborted, true},
    {ECONNREFUSED, Win32Error::ConnectionRefused, true},
    {EHOSTDOWN, Win32Error::BadNetPath, false},
    {EHOSTUNREACH, Win32Error::BadNetPath, true},
    {ENETUNREACH, Win32Error::BadNetPath, false},
    {ENETDOWN, Win32Error::UnexpectedNetworkError, false},
    {ENOTCONN, Win32Error::UnexpectedNetworkError, true},
    {ECONNRESET, Win32Error::NetworkNameDeleted, false},
    {ESTALE, Win32Error::NetworkNameDeleted, true},
    {EREMOTEIO, Win32Error::UnexpectedNetworkError, false},
    {EKEYREJECTED, Win32Error::LogonFailure, true},
};

}  // namespace

int32_t Win32CodeFromErrno(int errnoValue) {
    for (const Row& row : kRows) {
        if (row.errnoValue == errnoValue) {
            return row.code;
        }
    }
    return Win32Error::UnmappedErrnoBase | (errnoValue & 0xFFFF);
}

SystemError SystemErrorFromErrno(int errnoValue) {
    return SystemError{Win32CodeFromErrno(errnoValue), errnoValue};
}

SystemError LastSystemError() { return SystemErrorFromErrno(errno); }

int ErrnoFromWin32Code(int32_t code) {
    if ((code & ~0xFFFF) == Win32Error::UnmappedErrnoBase) {
        return code & 0xFFFF;
    }
    for (const Row& row : kRows) {
        if (row.code == code && row.textOfCode) {
            return row.errnoValue;
        }
    }
    return -1;
}

std::string ErrnoText(int errnoValue) {
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not be the buffer.
    const char* text = strerror_r(errnoValue, buffer, sizeof(buffer));
    return text ? std::string(text) : std::string();
}

std::string SystemErrorText(int32_t code) {
    const int errnoValue = ErrnoFromWin32Code(code);
    if (errnoValue < 0) {
        // Codes the program raises itself, with no errno behind them.
        switch (code) {
            case Win32Error::NoMoreFiles: return "There are no more files.";
            case Win32Error::InsufficientBuffer: return "The data area passed to a system call is too small.";
            case Win32Error::UnrecognizedVolume: return "The volume does not contain a recognized file system.";
            case Win32Error::InvalidState: return "The group or resource is not in the correct state to perform the requested operation.";
            case Win32Error::FileNotEncrypted: return "The specified file is not encrypted.";
            default: return std::string();
        }
    }
    return ErrnoText(errnoValue);
}

}  // namespace platform
