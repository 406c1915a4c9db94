/*
 * Buffers front-to-back file access. SequentialWriter collects bytes and writes them out whenever
 * its buffer fills. Nothing flushes on destruction, so a caller must end with Flush.
 * SequentialReader refills its buffer from a fixed range and serves bytes across refills.
 */
#include "codebase/engine/SequentialFile.h"

#include <algorithm>
#include <cstring>

#include "codebase/engine/EngineError.h"

namespace xbase {

// The capacity is at least 1, so a zero buffer size still makes progress. The buffer is reserved
// once and never grows past it.
SequentialWriter::SequentialWriter(IFile& file, uint64_t offset, size_t bufferSize)
    : m_file(file), m_offset(offset), m_capacity(std::max<size_t>(bufferSize, 1)) {
    m_buffer.reserve(m_capacity);
}

// Copies as much as fits, flushing each time the buffer fills. With a 64 KiB capacity, a 100 KiB
// write flushes one full 64 KiB buffer and leaves 36 KiB buffered.
void SequentialWriter::Write(const void* data, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const size_t part = std::min(n, m_capacity - m_buffer.size());
        m_buffer.insert(m_buffer.end(), bytes, bytes + part);
        bytes += part;
        n -= part;
        if (m_buffer.size() == m_capacity) {
            Flush();
        }
    }
}

// m_offset advances only after Write returns. If Write throws, the bytes stay buffered, and a
// later Flush writes them to the same offset.
void SequentialWriter::Flush() {
    if (!m_buffer.empty()) {
        m_file.Write(m_offset, m_buffer.data(), m_buffer.size());
        m_offset += m_buffer.size();
        m_buffer.clear();
    }
}

SequentialReader::SequentialReader(IFile& file, uint64_t from, uint64_t to, size_t bufferSize)
    : m_file(file), m_next(from), m_to(to), m_capacity(std::max<size_t>(bufferSize, 1)) {}

// Refills only when the buffer is used up, and the last refill is cut to the range's end: from 0
// to 100000 with 65536 capacity reads 65536, then 34464. A request that runs past the end copies
// what remains into out and then returns false. A file shorter than the range throws ReadFile from
// ReadExactly.
bool SequentialReader::Read(void* out, size_t n) {
    auto* bytes = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (m_position == m_buffer.size()) {
            if (m_next >= m_to) {
                return false;
            }
            m_buffer.resize(static_cast<size_t>(std::min<uint64_t>(m_capacity, m_to - m_next)));
            ReadExactly(m_file, m_next, m_buffer.data(), m_buffer.size(), static_cast<int32_t>(ErrorCode::ReadFile));
            m_next += m_buffer.size();
            m_position = 0;
        }
        const size_t part = std::min(n, m_buffer.size() - m_position);
        std::memcpy(bytes, m_buffer.data() + m_position, part);
        m_position += part;
        bytes += part;
        n -= part;
    }
    return true;
}

}  // namespace xbase
