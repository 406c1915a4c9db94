#include "core/util/Win32Helpers.h"

#include <cstdio>

#include "core/logging/LogRecord.h"
#include "platform/FileHandle.h"
#include "platform/Files.h"
#include "platform/ProcessImage.h"
#include "platform/SystemError.h"
#include "platform/ThreadIdentity.h"

Win32Exception::Win32Exception(const std::string& text, int32_t win32Code)
    : Exception(text + " " + GetSystemErrorDescription(win32Code), 101), m_win32Code(win32Code) {}

std::string GetSystemErrorDescription(int32_t code) {
    std::string text = platform::SystemErrorText(code);
    if (!text.empty()) {
        return text;
    }
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", static_cast<uint32_t>(code));
    return std::string("No error description found (0x") + hex + ")";
}

void RaiseWin32Exception(CodedMessageStream stream) {
    throw Win32Exception(stream.GetText(), stream.Code());
}

void ThrowWin32Exception(const std::string& text, int32_t code) {
    throw Exception(text + ": " + GetSystemErrorDescription(code), 101);
}

void ThrowLoginError(const std::string& text, uint32_t code) {
    throw SpecificException<232>(text + ": " + GetSystemErrorDescription(static_cast<int32_t>(code)));
}

std::string ThreadNameForDebugger(const std::string& name) {
    if (name.size() >= 128) {
        return name.substr(0, 63) + "~" + name.substr(name.size() - 63);
    }
    return name;
}

void SetCurrentThreadName(const std::string& name) {
    if (name.empty()) {
        return;
    }
    platform::NameCurrentThread(ThreadNameForDebugger(name));
}

std::string GetCurrentThreadIdText() { return std::to_string(platform::CurrentThreadSystemId()); }

namespace Win32Helpers {

int32_t GetLastErrorCode() { return platform::LastSystemError().code; }

void CheckWin32Result(bool success, const std::string& text) {
    if (!success) {
        ThrowIfWin32Error(GetLastErrorCode(), text);
    }
}

void ThrowIfWin32Error(int32_t code, const std::string& text) {
    if (code != 0) {
        throw Win32Exception(text, code);
    }
}

std::string GetProcessImagePath(pid_t processId) {
    std::string path;
    const platform::SystemError error = platform::ProcessImagePath(processId, path);
    if (error.Failed()) {
        RaiseWin32Exception(CodedMessageStream(error.code));
    }
    return path;
}

std::string GetCurrentProcessImagePath() { return GetProcessImagePath(platform::CurrentProcessId()); }

bool IsVistaOrLater() { return true; }

void* GetLoadedModuleFunction(const std::string& module, const std::string& function) {
    void* address = nullptr;
    std::string detail;
    const platform::SystemError error =
        platform::LoadedModuleFunction(module, function, address, detail);
    if (error.code == platform::Win32Error::ModuleNotFound) {
        throw Exception("Unable to locate loaded module \"" + module + "\". Error: " +
                            GetSystemErrorDescription(error.code),
                        101);
    }
    if (error.Failed()) {
        throw Exception("Unable to locate function " + function + ". Error: " +
                            GetSystemErrorDescription(error.code),
                        101);
    }
    return address;
}

int64_t FileTimeToTimeT(uint32_t lowPart, uint32_t highPart) {
    const uint64_t value = (static_cast<uint64_t>(highPart) << 32) | lowPart;
    if (value >= EPOCH_DIFF) {
        return static_cast<int64_t>((value - EPOCH_DIFF) / 10000000ULL);
    }
    LogRecordStart(LogLevel::Debug) << "[Win32Helpers] "
                                    << "[FileTimeToTimeT] Incoming value of FILETIME is incorrect: "
                                    << value << " is less than EPOCH_DIFF (" << EPOCH_DIFF
                                    << "). std::time_t(0) will be returned.";
    return 0;
}

std::vector<FileInfo> ListDirectory(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    const platform::SystemError error = platform::ListFolder(folder, entries);
    if (error.Failed()) {
        RaiseWin32Exception(CodedMessageStream(error.code));
    }
    std::vector<FileInfo> result;
    result.reserve(entries.size());
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.exists) {
            continue;
        }
        FileInfo info;
        info.Name = entry.name;
        info.LastWriteTime = entry.lastWriteTime < 0 ? 0 : entry.lastWriteTime;
        info.IsDirectory = entry.isDirectory;
        info.Size = entry.isDirectory ? 0 : entry.size;
        result.push_back(info);
    }
    return result;
}

bool GetFileAttributes(const std::string& path, FileAttributes& attributes) {
    platform::FileStatus status;
    bool readOnly = false;
    if (platform::StatPath(path, status).Failed() ||
        platform::IsReadOnly(path, readOnly).Failed()) {
        return false;
    }
    attributes.value = (readOnly ? FileAttributes::ReadOnlyBit : 0) |
                       (status.isDirectory ? FileAttributes::DirectoryBit : 0);
    return true;
}

bool ClearFileAttributes(const std::string& path, uint32_t mask, int32_t& error) {
    FileAttributes attributes;
    if (!GetFileAttributes(path, attributes) || (attributes.value & mask) == 0) {
        return true;
    }
    if ((mask & FileAttributes::ReadOnlyBit) != 0 &&
        (attributes.value & FileAttributes::ReadOnlyBit) != 0) {
        const platform::SystemError result = platform::ChangeReadOnly(path, true);
        if (result.Failed()) {
            error = result.code;
            return false;
        }
    }
    return true;
}

bool ReadFileChecked(int descriptor, void* buffer, uint32_t count, uint32_t* bytesRead,
                     void* overlapped) {
    if (bytesRead == nullptr && overlapped == nullptr) {
        throw Exception("ReadFile: invalid input parameters.", 101);
    }
    size_t done = 0;
    if (platform::ReadFromDescriptor(descriptor, buffer, count, done).Failed()) {
        return false;
    }
    if (bytesRead != nullptr) {
        *bytesRead = static_cast<uint32_t>(done);
    }
    return true;
}

}  // namespace Win32Helpers
