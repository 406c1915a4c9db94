#include "core/logging/FileItem.h"

#include <cctype>

#include "core/logging/AssertionHook.h"
#include "core/logging/FileItemExceptions.h"
#include "core/logging/LogRecord.h"
#include "core/logging/NetworkShares.h"
#include "core/util/OtherExceptions.h"
#include "core/util/Win32Helpers.h"
#include "platform/Files.h"

namespace {

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ThrowFileItemError(int32_t systemError, const PathSource& path) {
    const std::string description = GetSystemErrorDescription(systemError);
    if (systemError == platform::Win32Error::AccessDenied) {
        throw AccessDeniedException(description, path.GetExtendedPath(), "");
    }
    if (systemError == platform::Win32Error::PathNotFound) {
        throw PathNotFoundException(description);
    }
    if (systemError == platform::Win32Error::SharingViolation) {
        throw SharingViolationException(description);
    }
    if (IsNetworkUnreachableError(systemError)) {
        throw SubtreeUnreachableException(description, path, 0);
    }
    throw Exception(description, 101);
}

FileItem::FileItem(const PathSource& path, uint32_t requestedMode) { Open(path, requestedMode); }

void FileItem::Open(const PathSource& path, uint32_t requestedMode) {
    uint32_t recorded = 0;
    platform::FileHandle::OpenOptions options;
    if (requestedMode & Mode::ReadAttributes) recorded |= Mode::ReadAttributes;
    if (requestedMode & Mode::ReadSecurity) recorded |= Mode::ReadAttributes | Mode::ReadSecurity;
    if (requestedMode & Mode::ReadFull) {
        recorded |= Mode::ReadAttributes | Mode::ReadSecurity | Mode::ReadFull;
        options.read = true;
    }
    if ((requestedMode & Mode::WriteAttributes) && !(requestedMode & Mode::WriteData)) {
        recorded |= Mode::ReadAttributes | Mode::WriteAttributes;
    }
    if (requestedMode & Mode::WriteData) {
        recorded |= Mode::ReadAttributes | Mode::ReadSecurity | Mode::WriteAttributes | Mode::WriteData;
        options.write = true;
        options.create = true;
    }
    if (requestedMode & Mode::WriteSecurity) recorded |= Mode::ReadAttributes | Mode::ReadSecurity | Mode::WriteSecurity;
    if (requestedMode & Mode::OpenReparsePoint) {
        recorded |= Mode::OpenReparsePoint;
        options.noFollow = true;
    }
    if (requestedMode & Mode::Exclusive) {
        recorded |= Mode::Exclusive;
        options.exclusiveLock = true;
    }
    options.pathOnly = !options.read && !options.write;
    if (requestedMode & Mode::WriteData) {
        int32_t error = 0;
        if (!Win32Helpers::ClearFileAttributes(path.GetExtendedPath(), Win32Helpers::FileAttributes::ReadOnlyBit, error)) {
            m_lastError = error;
            ThrowFileItemError(error, path);
        }
    }
    if (requestedMode & Mode::MaximumAllowedOnNtfs) {
        int32_t kind = 0;
        if (InspectVolumeFileSystem(path.GetVolumeRoot(), kind) && kind == 7) {
            recorded |= Mode::MaximumAllowedOnNtfs;
        }
    }
    auto handle = std::make_shared<platform::FileHandle>();
    const platform::SystemError error = handle->Open(path.GetExtendedPath(), options);
    if (error.Failed()) {
        m_lastError = error.code;
        if (requestedMode == Mode::ReadSecurity) {
            m_path = path;
            m_handle = std::move(handle);
            m_mode = recorded;
            return;
        }
        ThrowFileItemError(error.code, path);
    }
    m_path = path;
    m_handle = std::move(handle);
    m_mode = recorded;
    m_lastError = 0;
}

void FileItem::Close() {
    m_handle.reset();
    m_path = PathSource();
    m_mode = 0;
}

bool FileItem::IsOpened() const { return m_handle && m_handle->IsOpen(); }

int FileItem::GetHandle() const { return m_handle ? m_handle->Descriptor() : -1; }

void FileItem::Fail(const platform::SystemError& error) {
    m_lastError = error.code;
    ThrowFileItemError(error.code, m_path);
}

uint32_t FileItem::Read(void* buffer, uint32_t count) {
    if (!HasMode(Mode::ReadFull)) QUINDLE_ASSERT_TEXT("m_mode[Mode::ReadFull]");
    if (!IsOpened()) QUINDLE_ASSERT_TEXT("IsOpened()");
    if (!IsOpened()) Fail(platform::SystemError{platform::Win32Error::InvalidHandle, 0});
    size_t done = 0;
    const platform::SystemError error = m_handle->Read(buffer, count, done);
    if (error.Failed()) {
        // A handle without data access refuses the read as the system we
        // stand in for does.
        Fail(error.code == platform::Win32Error::InvalidHandle && !HasMode(Mode::ReadFull)
                 ? platform::SystemError{platform::Win32Error::AccessDenied, error.errnoValue}
                 : error);
    }
    return static_cast<uint32_t>(done);
}

uint32_t FileItem::Write(const void* buffer, uint32_t count) {
    if (!HasMode(Mode::WriteData)) QUINDLE_ASSERT_TEXT("m_mode[Mode::WriteData]");
    if (!IsOpened()) QUINDLE_ASSERT_TEXT("IsOpened()");
    if (!IsOpened()) Fail(platform::SystemError{platform::Win32Error::InvalidHandle, 0});
    if (count == 0) {
        return 0;
    }
    const platform::SystemError error = m_handle->Write(buffer, count);
    if (error.Failed()) {
        Fail(error.code == platform::Win32Error::InvalidHandle && !HasMode(Mode::WriteData)
                 ? platform::SystemError{platform::Win32Error::AccessDenied, error.errnoValue}
                 : error);
    }
    return count;
}

void FileItem::Seek(uint64_t offset) {
    if (!IsOpened()) QUINDLE_ASSERT_TEXT("IsOpened()");
    if (!IsOpened()) Fail(platform::SystemError{platform::Win32Error::InvalidHandle, 0});
    const platform::SystemError error = m_handle->Seek(offset);
    if (error.Failed()) {
        Fail(error);
    }
}

uint64_t FileItem::GetPosition() {
    if (!IsOpened()) Fail(platform::SystemError{platform::Win32Error::InvalidHandle, 0});
    uint64_t position = 0;
    const platform::SystemError error = m_handle->CurrentPosition(position);
    if (error.Failed()) {
        Fail(error);
    }
    return position;
}

void FileItem::SetSize(uint64_t size) {
    if (!HasMode(Mode::WriteData)) QUINDLE_ASSERT_TEXT("m_mode[Mode::WriteData]");
    if (!IsOpened()) QUINDLE_ASSERT_TEXT("IsOpened()");
    if (!IsOpened()) Fail(platform::SystemError{platform::Win32Error::InvalidHandle, 0});
    Seek(size);
    const platform::SystemError error = m_handle->Truncate(size);
    if (error.Failed()) {
        Fail(error);
    }
}

platform::FileStatus FileItem::GetStatus() {
    if (!IsOpened()) Fail(platform::SystemError{platform::Win32Error::InvalidHandle, 0});
    platform::FileStatus status;
    const platform::SystemError error = m_handle->Stat(status);
    if (error.Failed()) {
        Fail(error);
    }
    return status;
}

uint64_t FileItem::GetSize() {
    if (!HasMode(Mode::ReadAttributes)) QUINDLE_ASSERT_TEXT("m_mode[Mode::ReadAttributes]");
    if (!IsOpened()) QUINDLE_ASSERT_TEXT("IsOpened()");
    return GetStatus().size;
}

int32_t FileSystemKindFromName(const std::string& name) {
    struct Row {
        const char* name;
        int32_t kind;
    };
    static const Row kRows[] = {
        {"NTFS", 7}, {"exFAT", 8}, {"FAT", 9},   {"FAT32", 12}, {"CSVFS", 13}, {"REFS", 14}, {"RAW", 6},
        {"ufs", 20}, {"ext2", 21}, {"ext3", 22}, {"ext4", 23},  {"btrfs", 24}, {"xfs", 25},
    };
    for (const Row& row : kRows) {
        if (EqualsIgnoringCase(name, row.name)) {
            return row.kind;
        }
    }
    return 255;
}

bool InspectVolumeFileSystem(const std::string& rootPath, int32_t& kind) {
    LogRecordStart(LogLevel::Debug) << "Inspecting volume filesystem: " << rootPath;
    if (rootPath.empty()) {
        return false;
    }
    std::string fileSystemName;
    std::string mountPoint;
    const platform::SystemError error = platform::GetVolumeOf(rootPath, fileSystemName, mountPoint);
    if (error.Failed()) {
        if (error.code == platform::Win32Error::UnrecognizedVolume) {
            LogRecordStart(LogLevel::Debug) << "File system is unrecognized";
        } else {
            LogRecordStart(LogLevel::Debug) << "Failed to get volume (" << rootPath
                                            << ") file system: " << GetSystemErrorDescription(error.code);
        }
        return false;
    }
    LogRecordStart(LogLevel::Debug) << "File system name: " << fileSystemName;
    kind = FileSystemKindFromName(fileSystemName);
    return true;
}
