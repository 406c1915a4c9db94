#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/PathSource.h"
#include "platform/FileHandle.h"

// The program's own handle on one file or folder, opened with exactly the
// access a caller asks for. Copies share the handle (and its position); it
// closes when the last copy lets go. One thread at a time.
class FileItem {
public:
    struct Mode {
        enum : uint32_t {
            ReadAttributes = 1,
            ReadSecurity = 2,       // alone: a failure to open is no error
            ReadFull = 4,
            WriteAttributes = 8,
            WriteData = 16,         // opens or creates; clears read-only first
            WriteSecurity = 32,
            OpenReparsePoint = 64,  // a symbolic link itself, not its target
            Exclusive = 128,        // an exclusive lock other lockers respect
            MaximumAllowedOnNtfs = 256,
        };
    };

    FileItem() = default;
    FileItem(const PathSource& path, uint32_t requestedMode);

    // On failure the item keeps what it had before (path, handle, mode).
    void Open(const PathSource& path, uint32_t requestedMode);
    void Close();
    bool IsOpened() const;
    // The descriptor, or -1.
    int GetHandle() const;
    uint32_t GetMode() const { return m_mode; }
    bool HasMode(uint32_t bit) const { return (m_mode & bit) != 0; }
    const PathSource& GetPath() const { return m_path; }
    // The system error of the last failed operation (0 when none failed).
    int32_t LastError() const { return m_lastError; }

    uint32_t Read(void* buffer, uint32_t count);
    uint32_t Write(const void* buffer, uint32_t count);
    void Seek(uint64_t offset);
    uint64_t GetPosition();
    void SetSize(uint64_t size);
    uint64_t GetSize();
    // The status of the open item.
    platform::FileStatus GetStatus();

private:
    [[noreturn]] void Fail(const platform::SystemError& error);

    PathSource m_path;
    std::shared_ptr<platform::FileHandle> m_handle;
    uint32_t m_mode = 0;
    int32_t m_lastError = 0;
};

// File-system kinds by name (case ignored): NTFS 7, exFAT 8, FAT 9,
// FAT32 12, CSVFS 13, REFS 14, RAW 6, ufs 20, ext2 21, ext3 22, ext4 23,
// btrfs 24, xfs 25, others 255.
int32_t FileSystemKindFromName(const std::string& name);
// The kind of the file system that holds the root path.
bool InspectVolumeFileSystem(const std::string& rootPath, int32_t& kind);
