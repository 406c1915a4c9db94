#pragma once

#include <cstdint>
#include <memory>

#include "core/logging/Crc.h"
#include "core/logging/PooledBuffer.h"
#include "core/util/BufferReadStream.h"
#include "core/util/ContentStreams.h"

// Stops after a number of bytes.
class LimitedReadStream : public IContentReadStream {
public:
    LimitedReadStream(std::shared_ptr<IContentReadStream> stream, uint64_t limit);
    ReadResult Read(void* buffer, uint64_t size) override;

private:
    std::shared_ptr<IContentReadStream> m_realStream;
    uint64_t m_allowed;
};

// Computes the CRC-32 of everything read; the caller's value is written
// once, when the wrapped stream first reports End.
class Crc32ReadStream : public IContentReadStream {
public:
    Crc32ReadStream(std::unique_ptr<IContentReadStream> stream, uint32_t* result);
    ReadResult Read(void* buffer, uint64_t size) override;

private:
    std::unique_ptr<IContentReadStream> m_stream;
    uint32_t* m_result;
    Crc32 m_crc;
    bool m_delivered = false;
};

// Reads a whole stream into memory when it is made, so that it can be
// rewound; reads through the caller's work buffer.
class MemoryBufferedReadStream : public IRewindableContentReadStream {
public:
    MemoryBufferedReadStream(std::unique_ptr<IContentReadStream> stream,
                             std::shared_ptr<PooledBuffer> workBuffer);
    ReadResult Read(void* buffer, uint64_t size) override;
    ReadResult Skip(uint64_t size) override;
    uint64_t Mark() override;
    uint64_t Reset() override;

private:
    std::unique_ptr<BufferReadStream> m_inner;
};

// Collects written bytes in a vector that its owner reads afterwards.
class ByteVectorWriteStream : public IContentWriteStream {
public:
    explicit ByteVectorWriteStream(SharedByteVector vector);
    void Write(const void* data, uint64_t size) override;
    void Close() override {}

private:
    SharedByteVector m_vector;
};
