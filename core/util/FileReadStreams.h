#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Exception.h"
#include "core/logging/FileItem.h"
#include "core/util/ContentStreams.h"
#include "core/util/EncryptedFileRawReader.h"
#include "core/util/PathSource.h"

// A failure of a content stream with its system error.
class ContentReadStreamException : public Exception {
public:
    explicit ContentReadStreamException(int32_t systemError);
    int32_t SystemError() const { return m_systemError; }
    std::string Description() const;

private:
    int32_t m_systemError;
};

class FileReadStreamException : public ContentReadStreamException {
public:
    FileReadStreamException(int32_t systemError, std::string path);
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The file changed under the reader while a lock excluded it.
class NodeInUseException : public Exception {
public:
    explicit NodeInUseException(const std::string& message) : Exception(message, 101) {}
};

// Raises the exception that tells a locked file, a refused access, an
// unreachable path and other failures apart.
[[noreturn]] void ThrowFileAccessError(int32_t systemError, const PathSource& path,
                                       uint64_t bytesDelivered, uint64_t expectedSize);

// The identity of a file: 12 bytes (volume, then the file's index, little
// endian) and its number of links.
struct FileIdentity {
    std::string Identity;
    uint64_t Links = 0;
};

class IFileInformation {
public:
    virtual uint64_t GetSize() const = 0;
    virtual FileIdentity GetIdentity() const = 0;
    virtual ~IFileInformation() = default;
};

class FileInformation : public IFileInformation {
public:
    explicit FileInformation(const platform::FileStatus& status);
    uint64_t GetSize() const override { return m_status.size; }
    FileIdentity GetIdentity() const override;
    bool IsDirectory() const { return m_status.isDirectory; }
    // No file system here encrypts single files.
    bool IsEncrypted() const { return false; }

private:
    platform::FileStatus m_status;
};

// How the file streams read and pause; tests put faults and a fast clock here.
struct FileReadHooks {
    // One read: true with the count, or false with the system error.
    std::function<bool(int descriptor, void* buffer, uint32_t count, uint32_t& done, int32_t& error)> read;
    std::function<void(int64_t milliseconds)> sleep;
    std::function<std::unique_ptr<IRawFileExporter>()> makeExporter;

    static FileReadHooks System();
};

// An ordinary file read through its descriptor, retrying reads that fail
// for want of system resources.
class FileReadStreamWin32 : public ISkippableContentReadStream {
public:
    FileReadStreamWin32(FileItem item, uint64_t fileSize, int32_t attemptsLimit, int32_t pauseSeconds,
                        FileReadHooks hooks = FileReadHooks::System());
    ReadResult Read(void* buffer, uint64_t size) override;
    ReadResult Skip(uint64_t size) override;

private:
    FileItem m_item;
    uint64_t m_total = 0;
    uint64_t m_fileSize;
    int32_t m_attemptsLimit;
    int32_t m_pauseSeconds;
    FileReadHooks m_hooks;
};

// Opens a local file and reads it as a stream; also gives its size and identity.
class LocalFileReadStream : public ISkippableContentReadStream, public IFileInformation {
public:
    LocalFileReadStream(const PathSource& path, int32_t attemptsLimit, int32_t pauseSeconds,
                        FileReadHooks hooks = FileReadHooks::System());
    ReadResult Read(void* buffer, uint64_t size) override;
    ReadResult Skip(uint64_t size) override;
    uint64_t GetSize() const override { return m_information->GetSize(); }
    FileIdentity GetIdentity() const override { return m_information->GetIdentity(); }

private:
    std::unique_ptr<FileInformation> m_information;
    std::unique_ptr<ISkippableContentReadStream> m_reader;
};
