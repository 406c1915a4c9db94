#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

#include "core/logging/ILogger.h"

// A ring of equal blocks in one allocation holding the latest log lines.
// A written piece never spans two blocks: a piece that does not fit the
// current block starts the next one (overwriting the oldest when the ring
// is full), and a piece larger than a block keeps only its first block size.
class MemoryLoggerCyclicBufferSink {
public:
    MemoryLoggerCyclicBufferSink(uint64_t blockSize, uint64_t blockCount);

    // Stores up to one block of the bytes; reports the whole length written.
    std::streamsize Write(const char* bytes, std::streamsize length);
    // The used bytes of each block from the oldest to the current one.
    void Dump(std::ostream& stream) const;
    // All blocks in storage order, each with its full size.
    std::unique_ptr<IMemorySinkBlockEnumerator> EnumerateBlocks() const;

    uint64_t BlockSize() const { return m_blockSize; }
    uint64_t FirstIndex() const { return m_first; }
    uint64_t CurrentIndex() const { return m_current; }

private:
    struct Block {
        char* start;
        uint64_t used;
    };

    uint64_t m_blockSize;
    std::unique_ptr<char[]> m_storage;
    std::vector<Block> m_blocks;
    uint64_t m_first = 0;
    uint64_t m_current = 0;
};

// The stream buffer that feeds a sink: it collects up to its buffer size
// and hands the bytes over on overflow and on every flush.
class MemorySinkStream : public std::streambuf {
public:
    MemorySinkStream(MemoryLoggerCyclicBufferSink& sink, size_t bufferSize);
    ~MemorySinkStream() override;

    std::ostream& Stream() { return m_stream; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void Hand();

    MemoryLoggerCyclicBufferSink& m_sink;
    std::vector<char> m_buffer;
    std::ostream m_stream;
};
