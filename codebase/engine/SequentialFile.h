#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codebase/engine/IFileSystem.h"

namespace xbase {

// Writes a file front to back through a buffer of a fixed size.
class SequentialWriter {
public:
    SequentialWriter(IFile& file, uint64_t offset, size_t bufferSize = 64 * 1024);
    void Write(const void* data, size_t n);
    void Flush();
    // Where the next byte goes.
    uint64_t Offset() const { return m_offset + m_buffer.size(); }

private:
    IFile& m_file;
    uint64_t m_offset;
    size_t m_capacity;
    std::vector<uint8_t> m_buffer;
};

// Reads a range of a file front to back through a buffer of a fixed size.
class SequentialReader {
public:
    SequentialReader(IFile& file, uint64_t from, uint64_t to, size_t bufferSize = 64 * 1024);
    // False at the end of the range; a short read of the file throws.
    bool Read(void* out, size_t n);

private:
    IFile& m_file;
    uint64_t m_next;
    uint64_t m_to;
    size_t m_capacity;
    std::vector<uint8_t> m_buffer;
    size_t m_position = 0;
};

}  // namespace xbase
