#pragma once

#include <string>

namespace platform {

// What this process removes when INT or TERM ends it: the lock files it
// holds and the private folders it works in. An entry is an open
// descriptor with the path it was opened by, and it is removed only while
// that path still names the descriptor's file or folder: whatever took the
// name since stays. A lock file goes only when its descriptor holds or can
// take the lock (flock), so one registered before its lock is taken never
// removes the file of another holder.
enum class SignalRemovalKind { LockFile, Folder };

// The entry's slot, or -1 when every slot is taken or the path is too long
// (the entry is then removed only by its owner).
int RegisterSignalRemoval(int fd, const std::string& path, SignalRemovalKind kind);
// Ends the entry of the slot (nothing for -1); the owner removes it itself.
void UnregisterSignalRemoval(int slot, int fd);

// Removes every registered entry, a folder with everything in it, for a
// process that is about to end on a signal. Async-signal-safe.
void RemoveRegisteredOnSignal();

// Makes TERM remove the registered entries before it ends the process as
// it would have without this (killed by TERM). 0 or the error number.
int RemoveRegisteredOnTermination();

// Removes everything inside the open folder without following a link, the
// folder itself staying. 0 or the error number of what stayed. After each
// entry of the folder itself that went, `afterEntry` (when given) is
// called with `context`. Async-signal-safe when `afterEntry` is.
int RemoveFolderContents(int folderFd, void (*afterEntry)(void* context) = nullptr, void* context = nullptr);

// 1 when the path names the open file, 0 when it names another one or
// nothing, or minus the error number. Async-signal-safe.
int PathNamesOpenFile(int fd, const char* path);

}  // namespace platform
