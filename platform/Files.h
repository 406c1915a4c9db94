#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/SystemError.h"

namespace platform {

// Path-level file operations on UTF-8 paths. Each returns the failure as a
// SystemError (code 0 on success) and never throws for a system failure.

// The code for a path that was not found: 3 when a folder above the entry
// is missing (or is no folder), 2 when only the entry itself is missing.
SystemError MissingPathError(const std::string& path, int errnoValue);

// Renames without replacing: fails with 183 when `to` exists.
SystemError RenameNoReplace(const std::string& from, const std::string& to);
// One atomic rename that replaces `to` when it exists.
SystemError RenameReplace(const std::string& from, const std::string& to);

// Flushes a file's data, or a folder's entries, to the disk.
SystemError SyncPath(const std::string& path);
// Flushes the folder that holds the path.
SystemError SyncParentFolder(const std::string& path);

// The permission bits of an entry.
SystemError GetMode(const std::string& path, mode_t& mode);
SystemError SetMode(const std::string& path, mode_t mode);
// Gives `target` the permission bits (and, where allowed, the owner and
// group) of `source`; used when a new file takes an old one's place.
SystemError CopyModeAndOwner(const std::string& source, const std::string& target);

// Read-only means: no write bit set. Clearing gives the owner the write
// bit (and group/others where they can read); setting removes all three.
SystemError ChangeReadOnly(const std::string& path, bool clear);
SystemError IsReadOnly(const std::string& path, bool& readOnly);

struct VolumeSpace {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    uint64_t availableBytes = 0;
};
SystemError GetVolumeSpace(const std::string& path, VolumeSpace& space);

// Creates a new empty file with a unique name in the folder: up to three
// characters of the prefix, six random characters and ".TMP"; mode 0600.
SystemError CreateUniqueFile(const std::string& folder, const std::string& prefix,
                             std::string& createdPath);

// One folder entry as the listing finds it.
struct FolderEntry {
    std::string name;
    bool exists = true;        // false when it vanished before it could be inspected
    bool isDirectory = false;
    bool isRegularFile = false;
    bool isSymbolicLink = false;
    uint64_t size = 0;
    int64_t lastWriteTime = 0;  // seconds since 1970
};
// The entries of one folder without "." and "..", in the system's order.
SystemError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);

// The file-system type name and mount point of the volume holding a path,
// from /proc/self/mountinfo.
SystemError GetVolumeOf(const std::string& path, std::string& fileSystemName,
                        std::string& mountPoint);

// A hook that tests use to fail the steps of durable writes on demand: it
// is asked before each step and returns the errno to fail with, or 0.
enum class FileStep { Create, Write, Sync, Rename };
using FileFaultInjector = std::function<int(FileStep step, const std::string& path)>;
void SetFileFaultInjector(FileFaultInjector injector);
int InjectedFileFault(FileStep step, const std::string& path);

}  // namespace platform
