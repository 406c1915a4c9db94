#pragma once

#include <cstdint>
#include <string>

#include "core/util/ContentStreams.h"

// A local component file read from its start. Failures throw Exception 101
// naming the file.
class LocalComponentReadStream : public IContentReadStream {
public:
    explicit LocalComponentReadStream(std::string path);
    ~LocalComponentReadStream() override;
    LocalComponentReadStream(const LocalComponentReadStream&) = delete;
    LocalComponentReadStream& operator=(const LocalComponentReadStream&) = delete;

    ReadResult Read(void* buffer, uint64_t size) override;

private:
    std::string m_path;
    int m_descriptor = -1;
};

// Writes a new local file; Close flushes it to the disk. A short write or
// a failed flush throws Exception 101 naming the file.
class FileItemWriteStream : public IContentWriteStream {
public:
    explicit FileItemWriteStream(std::string path);
    ~FileItemWriteStream() override;
    FileItemWriteStream(const FileItemWriteStream&) = delete;
    FileItemWriteStream& operator=(const FileItemWriteStream&) = delete;

    void Write(const void* data, uint64_t size) override;
    void Close() override;

private:
    std::string m_path;
    int m_descriptor = -1;
};
