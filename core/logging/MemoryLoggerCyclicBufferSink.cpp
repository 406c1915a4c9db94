#include "core/logging/MemoryLoggerCyclicBufferSink.h"

#include <algorithm>
#include <cstring>

namespace {

class BlockEnumerator : public IMemorySinkBlockEnumerator {
public:
    explicit BlockEnumerator(std::vector<MemorySinkBlock> blocks) : m_blocks(std::move(blocks)) {}
    bool Next(MemorySinkBlock& block) override {
        if (m_next >= m_blocks.size()) return false;
        block = m_blocks[m_next++];
        return true;
    }

private:
    std::vector<MemorySinkBlock> m_blocks;
    size_t m_next = 0;
};

}  // namespace

MemoryLoggerCyclicBufferSink::MemoryLoggerCyclicBufferSink(uint64_t blockSize, uint64_t blockCount)
    : m_blockSize(blockSize),
      m_storage(new char[std::max<uint64_t>(blockSize * blockCount, 1)]()) {
    for (uint64_t i = 0; i < blockCount; ++i) {
        m_blocks.push_back(Block{m_storage.get() + i * blockSize, 0});
    }
}

std::streamsize MemoryLoggerCyclicBufferSink::Write(const char* bytes, std::streamsize length) {
    if (m_blocks.empty() || length <= 0) return length;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(length), m_blockSize);
    if (m_blockSize - m_blocks[m_current].used < n) {
        m_current = (m_current + 1) % m_blocks.size();
        m_blocks[m_current].used = 0;
        std::memset(m_blocks[m_current].start, 0, m_blockSize);
        if (m_current == m_first) m_first = (m_first + 1) % m_blocks.size();
    }
    Block& block = m_blocks[m_current];
    std::memcpy(block.start + block.used, bytes, n);
    block.used += n;
    return length;
}

void MemoryLoggerCyclicBufferSink::Dump(std::ostream& stream) const {
    if (m_blocks.empty()) return;
    for (uint64_t i = m_first;; i = (i + 1) % m_blocks.size()) {
        stream.write(m_blocks[i].start, static_cast<std::streamsize>(m_blocks[i].used));
        if (i == m_current) break;
    }
}

std::unique_ptr<IMemorySinkBlockEnumerator> MemoryLoggerCyclicBufferSink::EnumerateBlocks() const {
    std::vector<MemorySinkBlock> blocks;
    for (const Block& block : m_blocks) blocks.push_back(MemorySinkBlock{block.start, m_blockSize});
    return std::make_unique<BlockEnumerator>(std::move(blocks));
}

MemorySinkStream::MemorySinkStream(MemoryLoggerCyclicBufferSink& sink, size_t bufferSize)
    : m_sink(sink), m_buffer(bufferSize), m_stream(this) {
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

MemorySinkStream::~MemorySinkStream() { Hand(); }

void MemorySinkStream::Hand() {
    const std::streamsize pending = pptr() - pbase();
    if (pending > 0) m_sink.Write(pbase(), pending);
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

MemorySinkStream::int_type MemorySinkStream::overflow(int_type c) {
    Hand();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    return traits_type::not_eof(c);
}

int MemorySinkStream::sync() {
    Hand();
    return 0;
}
