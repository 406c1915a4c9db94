#include "core/util/StreamDecorators.h"

#include <algorithm>
#include <cstring>

#include "core/logging/AssertionHook.h"

LimitedReadStream::LimitedReadStream(std::shared_ptr<IContentReadStream> stream, uint64_t limit)
    : m_realStream(std::move(stream)), m_allowed(limit) {
    QUINDLE_ASSERT(m_realStream != nullptr);
}

ReadResult LimitedReadStream::Read(void* buffer, uint64_t size) {
    if (m_allowed == 0 || m_realStream == nullptr) {
        return ReadResult{0, ReadResult::End};
    }
    const ReadResult result = m_realStream->Read(buffer, std::min(size, m_allowed));
    m_allowed -= std::min(m_allowed, result.Size);
    return result;
}

Crc32ReadStream::Crc32ReadStream(std::unique_ptr<IContentReadStream> stream, uint32_t* result)
    : m_stream(std::move(stream)), m_result(result) {}

ReadResult Crc32ReadStream::Read(void* buffer, uint64_t size) {
    const ReadResult result = m_stream->Read(buffer, size);
    if (result.Type != ReadResult::End) {
        m_crc.process_bytes(buffer, static_cast<size_t>(result.Size));
    } else if (!m_delivered) {
        if (m_result != nullptr) {
            *m_result = m_crc.checksum();
        }
        m_delivered = true;
    }
    return result;
}

MemoryBufferedReadStream::MemoryBufferedReadStream(std::unique_ptr<IContentReadStream> stream,
                                                   std::shared_ptr<PooledBuffer> workBuffer) {
    auto memory = std::make_shared<ByteVector>();
    int32_t dataType = 0;
    {
        PoolLease lease = PoolLease::Acquire(workBuffer);
        uint8_t* data = workBuffer->Data();
        const uint64_t capacity = workBuffer->Size();
        uint64_t totalSize = 0;
        bool first = true;
        for (;;) {
            const ReadResult read = stream->Read(data, capacity);
            if (read.Type == ReadResult::End || (read.Size == 0 && capacity > 0)) {
                break;
            }
            if (first) {
                dataType = read.Type;
                first = false;
            } else {
                QUINDLE_ASSERT(dataType == read.Type);
            }
            memory->insert(memory->end(), data, data + read.Size);
            totalSize += read.Size;
        }
        QUINDLE_ASSERT(totalSize == memory->size());
    }
    stream.reset();
    m_inner = std::make_unique<BufferReadStream>(memory, 0, dataType);
}

ReadResult MemoryBufferedReadStream::Read(void* buffer, uint64_t size) {
    return m_inner->Read(buffer, size);
}

ReadResult MemoryBufferedReadStream::Skip(uint64_t size) { return SkipByReading(*this, size); }

uint64_t MemoryBufferedReadStream::Mark() { return m_inner->Mark(); }

uint64_t MemoryBufferedReadStream::Reset() { return m_inner->Reset(); }

ByteVectorWriteStream::ByteVectorWriteStream(SharedByteVector vector) : m_vector(std::move(vector)) {}

void ByteVectorWriteStream::Write(const void* data, uint64_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_vector->insert(m_vector->end(), bytes, bytes + size);
}
