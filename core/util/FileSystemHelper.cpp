#include "core/util/FileSystemHelper.h"

#include <chrono>
#include <deque>

#include "core/config/ErrorCodeText.h"
#include "core/logging/AssertionHook.h"
#include "platform/FileHandle.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace FileSystemHelper {

namespace {

int64_t ToUnixSeconds(fs::file_time_type time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

[[noreturn]] void Throw(int errnoValue, const std::string& path1, const std::string& path2,
                        int32_t code) {
    ThrowError(platform::SystemErrorFromErrno(errnoValue), path1, path2, code);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Folders of a tree, the root first, without following links.
std::vector<std::string> ListFoldersOfTree(const std::string& root) {
    std::vector<std::string> folders;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(root, error))) {
        return folders;
    }
    folders.push_back(root);
    for (size_t i = 0; i < folders.size(); ++i) {
        fs::directory_iterator it(folders[i], error), end;
        for (; !error && it != end; it.increment(error)) {
            if (fs::is_directory(it->symlink_status(error))) {
                folders.push_back(it->path().string());
            }
        }
        error.clear();
    }
    return folders;
}

// The status of a path; a missing path is no failure.
fs::file_status StatusOf(const std::string& path, int32_t code) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && status.type() != fs::file_type::not_found) {
        ThrowError(error, path, "", code);
    }
    return status;
}

}  // namespace

void ThrowError(const fs::filesystem_error& failure, int32_t code) {
    ThrowError(failure.code(), failure.path1().string(), failure.path2().string(), code);
}

void ThrowError(const std::error_code& error, const std::string& path1, const std::string& path2,
                int32_t code) {
    ThrowError(platform::SystemErrorFromErrno(error.value()), path1, path2, code);
}

void ThrowError(const platform::SystemError& error, const std::string& path1,
                const std::string& path2, int32_t code) {
    std::string systemText = error.errnoValue != 0 || error.code == 0
                                 ? platform::ErrnoText(error.errnoValue)
                                 : GetSystemErrorDescription(error.code);
    std::string message = ErrorCodeText(code) + ": " + systemText + " (" + path1;
    if (!path2.empty()) {
        message += ", " + path2;
    }
    message += ")";
    if (error.code == platform::Win32Error::AccessDenied) {
        throw AccessDeniedError(message, code, path1, path2);
    }
    throw FileSystemError(message, code, path1, path2);
}

bool CreateDirectoriesIfMissing(const std::string& path) {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (error) {
        ThrowError(error, path, "", Code::CheckPathExistence);
    }
    if (exists) {
        return true;
    }
    const bool created = fs::create_directories(path, error);
    if (error) {
        ThrowError(error, path, "", Code::CheckPathExistence);
    }
    return created;
}

bool CreateDirectories(const std::string& path) {
    std::error_code error;
    const bool created = fs::create_directories(path, error);
    if (error) {
        ThrowError(error, path, "", Code::CreateDirectories);
    }
    if (!created && !fs::is_directory(StatusOf(path, Code::CreateDirectories))) {
        // An existing entry that is no folder.
        Throw(EEXIST, path, "", Code::CreateDirectories);
    }
    return created;
}

bool Exists(const std::string& path) {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (error) {
        ThrowError(error, path, "", Code::CheckExistence);
    }
    return exists;
}

bool IsDirectory(const std::string& path) {
    return fs::is_directory(StatusOf(path, Code::GetDirectoryAttribute));
}

bool IsRegularFile(const std::string& path) {
    return fs::is_regular_file(StatusOf(path, Code::GetFileAttribute));
}

bool Remove(const std::string& path) {
    std::error_code error;
    const bool removed = fs::remove(path, error);
    if (error) {
        ThrowError(error, path, "", Code::Remove);
    }
    return removed;
}

uint64_t RemoveAll(const std::string& path, int mode) {
    auto removeTree = [&path]() -> uint64_t {
        std::error_code error;
        const auto count = fs::remove_all(path, error);
        if (error) {
            ThrowError(error, path, "", Code::RemoveRecursively);
        }
        return static_cast<uint64_t>(count);
    };
    try {
        return removeTree();
    } catch (const AccessDeniedError&) {
        if (mode != RemoveAllMode::ClearReadOnly) {
            throw;
        }
    }
    // Here a refusal comes from a folder without write permission, so the
    // folders are made writable as well as the files.
    for (const std::string& folder : ListFoldersOfTree(path)) {
        platform::ChangeReadOnly(folder, true);
    }
    ChangeReadOnlyAttributesRecursively(path, true);
    return removeTree();
}

void Rename(const std::string& from, const std::string& to) {
    const platform::SystemError error = platform::RenameNoReplace(from, to);
    if (error.Failed()) {
        ThrowError(error, from, to, Code::Rename);
    }
}

void RenameReplacing(const std::string& from, const std::string& to) {
    platform::FileStatus status;
    platform::SystemError error = platform::StatPath(from, status);
    if (!error.Failed() && status.isRegularFile) {
        error = platform::SyncPath(from);
    }
    if (!error.Failed()) {
        error = platform::RenameReplace(from, to);
    }
    if (error.Failed()) {
        ThrowError(error, from, to, Code::RenameReplacing);
    }
    platform::SyncParentFolder(to);
}

void ReplaceFile(const std::string& replaced, const std::string& replacement, ReplaceDurability durability) {
    platform::SystemError error = platform::SyncPath(replacement);
    if (!error.Failed()) {
        platform::FileStatus status;
        if (!platform::StatPath(replaced, status).Failed()) {
            error = platform::CopyModeAndOwner(replaced, replacement);
        }
    }
    if (!error.Failed()) {
        error = platform::RenameReplace(replacement, replaced);
    }
    if (error.Failed()) {
        ThrowError(error, replacement, replaced, Code::RenameReplacing);
    }
    if (durability == ReplaceDurability::DataAndName) platform::SyncParentFolder(replaced);
}

void CopyFile(const std::string& source, const std::string& destination, bool overwrite) {
    std::error_code error;
    const fs::copy_options options =
        overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    fs::copy_file(source, destination, options, error);
    if (error) {
        ThrowError(error, source, destination, Code::CopyFile);
    }
}

uint64_t GetFileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) {
        ThrowError(error, path, "", Code::GetFileSize);
    }
    return static_cast<uint64_t>(size);
}

std::vector<FileInfo> ListDirectory(const std::string& folder) {
    std::vector<FileInfo> result;
    std::error_code error;
    fs::directory_iterator it(folder, error), end;
    if (error) {
        ThrowError(error, folder, "", Code::ListDirectory);
    }
    for (; it != end; it.increment(error)) {
        if (error) {
            break;
        }
        const fs::path& entryPath = it->path();
        std::error_code entryError;
        const fs::file_status status = fs::status(entryPath, entryError);
        if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::none) {
            continue;
        }
        FileInfo info;
        info.Name = entryPath.filename().string();
        info.IsDirectory = fs::is_directory(status);
        const auto time = fs::last_write_time(entryPath, entryError);
        if (!entryError && fs::is_regular_file(status)) {
            info.Size = static_cast<uint64_t>(fs::file_size(entryPath, entryError));
        }
        if (entryError) {
            // Vanished meanwhile: skip it; anything else is a failure.
            std::error_code again;
            const fs::file_status now = fs::status(entryPath, again);
            if (now.type() == fs::file_type::not_found || now.type() == fs::file_type::none) {
                continue;
            }
            ThrowError(entryError, entryPath.string(), "", Code::ListDirectory);
        }
        info.LastWriteTime = ToUnixSeconds(time);
        result.push_back(info);
    }
    if (error) {
        ThrowError(error, folder, "", Code::ListDirectory);
    }
    return result;
}

std::vector<std::string> ListFilesRecursively(const std::string& root, bool relative,
                                              bool withFolders) {
    std::string prefix = root;
    if (!prefix.empty() && prefix.back() != '/') {
        prefix += '/';
    }
    const size_t prefixLength = prefix.size();
    auto shown = [&](const std::string& path) {
        return relative ? path.substr(std::min(prefixLength, path.size())) : path;
    };
    std::vector<std::string> result;
    std::deque<std::string> queue{prefix};
    while (!queue.empty()) {
        std::string folder = queue.front();
        queue.pop_front();
        std::error_code error;
        fs::directory_iterator it(folder.empty() ? "." : folder, error), end;
        if (error) {
            ThrowError(error, folder, "", Code::ListRecursively);
        }
        for (; it != end; it.increment(error)) {
            if (error) {
                break;
            }
            std::string path = folder;
            if (!path.empty() && path.back() != '/') {
                path += '/';
            }
            path += it->path().filename().string();
            const fs::file_status status = it->status(error);
            if (error) {
                ThrowError(error, path, "", Code::ListRecursively);
            }
            const fs::file_status linkStatus = it->symlink_status(error);
            if (error) {
                ThrowError(error, path, "", Code::ListRecursively);
            }
            if (fs::is_directory(status) && !fs::is_symlink(linkStatus)) {
                queue.push_back(path);
                if (withFolders) {
                    result.push_back(shown(path));
                }
            } else if (fs::is_regular_file(status)) {
                result.push_back(shown(path));
            }
        }
        if (error) {
            ThrowError(error, folder, "", Code::ListRecursively);
        }
    }
    return result;
}

void GetSpaceInfo(const std::string& path, SpaceInfo& spaceInfo) {
    platform::VolumeSpace space;
    const platform::SystemError error = platform::GetVolumeSpace(path, space);
    if (error.Failed()) {
        ThrowError(error, path, "", Code::GetSpaceInfo);
    }
    spaceInfo.TotalBytes = space.totalBytes;
    spaceInfo.FreeBytes = space.freeBytes;
    spaceInfo.AvailableBytes = space.availableBytes;
    QUINDLE_ASSERT(spaceInfo.FreeBytes <= spaceInfo.TotalBytes);
    QUINDLE_ASSERT(spaceInfo.AvailableBytes <= spaceInfo.FreeBytes);
}

bool ReadWholeFile(const std::string& path, std::string& data, std::ios::iostate exceptionMask) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        return false;
    }
    std::ifstream stream;
    stream.exceptions(exceptionMask);
    stream.open(path, std::ios::in | std::ios::binary);
    if (!stream) {
        return false;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    if (!stream || size < 0) {
        return false;
    }
    stream.seekg(0, std::ios::beg);
    data.resize(static_cast<size_t>(size));
    if (size > 0) {
        stream.read(data.data(), size);
        if (stream.gcount() != size) {
            data.resize(static_cast<size_t>(stream.gcount()));
            return false;
        }
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& data,
                    std::ios::iostate exceptionMask, unsigned newFileMode) {
    std::error_code error;
    std::string target = path;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        // Replace what the link points at, not the link.
        target = fs::canonical(path, error).string();
        if (error) {
            return false;
        }
    }
    const fs::file_status status = fs::status(target, error);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) {
        // Devices and pipes cannot be replaced: write through.
        std::ofstream stream;
        stream.exceptions(exceptionMask);
        stream.open(target, std::ios::out | std::ios::trunc | std::ios::binary);
        return stream && stream.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    std::string temporary;
    if (platform::CreateUniqueFile(FolderOf(target), NameOf(target), temporary).Failed()) {
        if (exceptionMask != std::ios::goodbit) {
            throw std::ios::failure("Cannot create a temporary file beside " + target);
        }
        return false;
    }
    bool written = false;
    {
        platform::FileHandle handle;
        platform::FileHandle::OpenOptions options;
        options.write = true;
        written = !handle.Open(temporary, options).Failed() &&
                  !handle.Write(data.data(), data.size()).Failed();
    }
    if (written && !exists) {
        written = !platform::SetMode(temporary, newFileMode).Failed();
    }
    if (written) {
        try {
            ReplaceFile(target, temporary);
            return true;
        } catch (const FileSystemError&) {
            if (exceptionMask != std::ios::goodbit) {
                fs::remove(temporary, error);
                throw;
            }
        }
    }
    fs::remove(temporary, error);
    return false;
}

std::unique_ptr<std::ofstream> OpenOutputFileStream(const std::string& path,
                                                    std::ios::openmode mode) {
    return std::make_unique<std::ofstream>(path, mode | std::ios::out);
}

void ChangeReadOnlyAttribute(const std::string& path, bool clear) {
    const platform::SystemError error = platform::ChangeReadOnly(path, clear);
    if (error.Failed()) {
        Win32Helpers::ThrowIfWin32Error(error.code, "Can't change read only attribute.");
    }
}

void ChangeReadOnlyAttributesRecursively(const std::string& root, bool clear) {
    for (const std::string& file : ListFilesRecursively(root, false, false)) {
        ChangeReadOnlyAttribute(file, clear);
    }
}

std::string CompleteDriveRoot(const std::string& text) {
    if (!text.empty() && text.back() == ':') {
        return text + "\\";
    }
    return text;
}

std::string RemoveTrailingBackslash(const std::string& text) {
    if (!text.empty() && text.back() == '\\') {
        return text.substr(0, text.size() - 1);
    }
    return text;
}

}  // namespace FileSystemHelper
