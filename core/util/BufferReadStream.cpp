#include "core/util/BufferReadStream.h"

#include <algorithm>
#include <cstring>

BufferReadStream::BufferReadStream(SharedByteVector buffer, uint64_t startOffset, int32_t dataType)
    : m_buffer(std::move(buffer)),
      m_size(m_buffer ? m_buffer->size() : 0),
      m_position(startOffset),
      m_dataType(dataType) {}

ReadResult BufferReadStream::Read(void* buffer, uint64_t size) {
    if (m_position < m_size) {
        const uint64_t count = std::min(size, m_size - m_position);
        if (count != 0) {
            std::memcpy(buffer, m_buffer->data() + m_position, count);
            m_position += count;
            return ReadResult{count, m_dataType};
        }
    }
    return ReadResult{0, ReadResult::End};
}

ReadResult BufferReadStream::Skip(uint64_t size) { return SkipByReading(*this, size); }

uint64_t BufferReadStream::Mark() {
    m_mark = m_position;
    return m_mark;
}

uint64_t BufferReadStream::Reset() {
    m_position = m_mark;
    return m_position;
}
