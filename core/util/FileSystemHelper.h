#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/Exception.h"
#include "core/util/Win32Helpers.h"
#include "platform/SystemError.h"

// Every file and folder operation of the program that needs no handle of
// its own. Paths are UTF-8 texts, used as given. Failures of the system
// leave as FileSystemError (or AccessDeniedError for a refused access) with
// the operation's code; the message names the operation, the system's
// reason and the paths. All functions keep no state and are thread-safe.
namespace FileSystemHelper {

class FileSystemError : public Exception {
public:
    FileSystemError(const std::string& message, int32_t code, std::string path1, std::string path2)
        : Exception(message, code), m_path1(std::move(path1)), m_path2(std::move(path2)) {}
    const std::string& Path1() const { return m_path1; }
    const std::string& Path2() const { return m_path2; }

private:
    std::string m_path1;
    std::string m_path2;
};

class AccessDeniedError : public FileSystemError {
public:
    using FileSystemError::FileSystemError;
};

// Operation codes.
namespace Code {
constexpr int32_t CheckPathExistence = 11000;
constexpr int32_t CreateDirectories = 11001;
constexpr int32_t CreateDirectory = 11002;
constexpr int32_t CheckExistence = 11003;
constexpr int32_t GetDirectoryAttribute = 11004;
constexpr int32_t GetSymbolicLinkAttribute = 11005;
constexpr int32_t GetFileAttribute = 11006;
constexpr int32_t RemoveRecursively = 11007;
constexpr int32_t Remove = 11008;
constexpr int32_t Rename = 11009;
constexpr int32_t RenameReplacing = 11010;
constexpr int32_t CopyFile = 11011;
constexpr int32_t ListDirectory = 11012;
constexpr int32_t GetFileSize = 11013;
constexpr int32_t CheckEmptiness = 11014;
constexpr int32_t CreateHardLink = 11015;
constexpr int32_t ListRecursively = 11017;
constexpr int32_t GetSpaceInfo = 11018;
}  // namespace Code

struct SpaceInfo {
    uint64_t FreeBytes = 0;       // free on the volume
    uint64_t AvailableBytes = 0;  // free for the calling user
    uint64_t TotalBytes = 0;
};

// RemoveAll modes: 1 makes a refused tree writable and tries once more.
namespace RemoveAllMode {
constexpr int Plain = 0;
constexpr int ClearReadOnly = 1;
}  // namespace RemoveAllMode

// Composes and throws the coded exception of a failure.
[[noreturn]] void ThrowError(const std::filesystem::filesystem_error& failure, int32_t code);
[[noreturn]] void ThrowError(const std::error_code& error, const std::string& path1,
                             const std::string& path2, int32_t code);
[[noreturn]] void ThrowError(const platform::SystemError& error, const std::string& path1,
                             const std::string& path2, int32_t code);

bool CreateDirectoriesIfMissing(const std::string& path);
bool CreateDirectories(const std::string& path);
bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
bool Remove(const std::string& path);
uint64_t RemoveAll(const std::string& path, int mode = RemoveAllMode::Plain);
// Renames or moves; fails when `to` exists.
void Rename(const std::string& from, const std::string& to);
// Renames over an existing `to` in one atomic step, after `from` has
// reached the disk; `to` is never missing in between.
void RenameReplacing(const std::string& from, const std::string& to);
// Puts `replacement` in the place of `replaced` in one atomic step: the
// replacement is flushed to the disk first and takes the replaced file's
// mode and owner; the folder is flushed afterwards. When `replaced` does
// not exist the replacement keeps its own mode. Code 11010.
// `NameMayLag` skips the folder flush: after a power loss the name may
// still be the old one (or missing), but it never holds partial data.
enum class ReplaceDurability { DataAndName, NameMayLag };
void ReplaceFile(const std::string& replaced, const std::string& replacement,
                 ReplaceDurability durability = ReplaceDurability::DataAndName);
void CopyFile(const std::string& source, const std::string& destination, bool overwrite);
uint64_t GetFileSize(const std::string& path);
std::vector<FileInfo> ListDirectory(const std::string& folder);
std::vector<std::string> ListFilesRecursively(const std::string& root, bool relative,
                                              bool withFolders);
void GetSpaceInfo(const std::string& path, SpaceInfo& spaceInfo);

// The whole file, binary. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& data,
                   std::ios::iostate exceptionMask = std::ios::goodbit);
// Writes the whole file, binary. An existing regular file is replaced
// atomically (a temporary file in the same folder, flushed, renamed over
// it, with the old file's mode), so a failure leaves the old contents
// whole. A new file gets `newFileMode`. False on any failure.
bool WriteWholeFile(const std::string& path, const std::string& data,
                    std::ios::iostate exceptionMask = std::ios::goodbit,
                    unsigned newFileMode = 0644);

std::unique_ptr<std::ofstream> OpenOutputFileStream(const std::string& path,
                                                    std::ios::openmode mode);

// Read-only means no write permission. Failures raise Win32Exception.
void ChangeReadOnlyAttribute(const std::string& path, bool clear);
void ChangeReadOnlyAttributesRecursively(const std::string& root, bool clear);

std::string CompleteDriveRoot(const std::string& text);
std::string RemoveTrailingBackslash(const std::string& text);

}  // namespace FileSystemHelper
