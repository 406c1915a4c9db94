#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/MessageStream.h"

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t EPOCH_DIFF = 116444736000000000ULL;

// One entry of a folder listing.
// Catalogs list their entries as the same record.
struct FileInfo {
    // Where an entry exists; every catalog reports Everywhere.
    enum ExistenceIndicator : int32_t { Everywhere = 0 };

    std::string Name;           // the entry's own name, without its folder
    int64_t LastWriteTime = 0;  // seconds since 1970-01-01 UTC
    uint64_t Size = 0;          // 0 for everything but regular files
    bool IsDirectory = false;
    int32_t Existence = 0;      // both listings set 0

    const std::string& GetName() const { return Name; }
    int64_t GetModificationTime() const { return LastWriteTime; }
    uint64_t GetSize() const { return Size; }
    int32_t GetExistence() const { return Existence; }
};

// A failed system call: code 101, the text, a blank and the system's
// description of the error; the error code is kept for callers that branch.
class Win32Exception : public Exception {
public:
    Win32Exception(const std::string& text, int32_t win32Code);
    int32_t Win32Code() const { return m_win32Code; }

private:
    int32_t m_win32Code;
};

// The system's text of an error code; "No error description found (0x..)"
// for a code it has no text for. Never fails.
std::string GetSystemErrorDescription(int32_t code);

// Throws Win32Exception (the stream's text, the stream's code).
[[noreturn]] void RaiseWin32Exception(CodedMessageStream stream);
// Throws Exception 101: text, ": " and the description of the code.
[[noreturn]] void ThrowWin32Exception(const std::string& text, int32_t code);
// Throws SpecificException<232> (a refused log-on): text, ": " and the
// description of the code.
[[noreturn]] void ThrowLoginError(const std::string& text, uint32_t code);

// Names the calling thread for debuggers (see ThreadNameForDebugger).
void SetCurrentThreadName(const std::string& name);
// A name of 128 characters or more becomes its first 63, "~" and its last 63.
std::string ThreadNameForDebugger(const std::string& name);
std::string GetCurrentThreadIdText();

namespace Win32Helpers {

// An attribute word in the system's layout; only two bits are looked at.
struct FileAttributes {
    static constexpr uint32_t ReadOnlyBit = 0x1;
    static constexpr uint32_t DirectoryBit = 0x10;
    static constexpr uint32_t EncryptedBit = 0x4000;

    uint32_t value = 0;
    bool IsDirectory() const { return (value & DirectoryBit) != 0; }
    bool IsEncrypted() const { return (value & EncryptedBit) != 0; }
};

// The calling thread's last system error (errno, mapped).
int32_t GetLastErrorCode();

void CheckWin32Result(bool success, const std::string& text);
void ThrowIfWin32Error(int32_t code, const std::string& text);

std::string GetProcessImagePath(pid_t processId);
std::string GetCurrentProcessImagePath();
// Every system this program runs on is of the newer generation.
bool IsVistaOrLater();
void* GetLoadedModuleFunction(const std::string& module, const std::string& function);

int64_t FileTimeToTimeT(uint32_t lowPart, uint32_t highPart);

std::vector<FileInfo> ListDirectory(const std::string& folder);

// Reads the attributes and removes the mask's bits; true without change
// when the entry cannot be read or has none of the bits. Only the
// read-only bit can be cleared here (it is the write permission).
bool ClearFileAttributes(const std::string& path, uint32_t mask, int32_t& error);
// Attributes of a path: read-only and directory bits.
bool GetFileAttributes(const std::string& path, FileAttributes& attributes);

// Reads from a descriptor; neither an output count nor an overlapped
// record is a caller error.
bool ReadFileChecked(int descriptor, void* buffer, uint32_t count, uint32_t* bytesRead,
                     void* overlapped);

}  // namespace Win32Helpers
