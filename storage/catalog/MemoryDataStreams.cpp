/*
 * Streams over a contiguous byte range held as begin, end and position pointers, plus a saved
 * position kept in step when the range moves. Readers hand bytes from the range to the callback.
 * Writers ask the callback to fill the range and grow it through Resize: the fixed-range base
 * refuses, while VectorWriteStream and StringWriteStream resize their container and report its new
 * bounds. Reserve and the trim after a write keep offsets rather than pointers, since a resize can
 * move the storage.
 */
#include "storage/catalog/MemoryDataStreams.h"

#include <algorithm>

#include "core/logging/AssertionHook.h"
#include "core/util/SynchronizationException.h"

MemoryDataStream::MemoryDataStream(uint8_t* begin, uint8_t* end)
    : m_begin(begin), m_end(end), m_position(begin), m_savedPosition(begin) {
    QUINDLE_ASSERT(m_end >= m_begin);
}

uint64_t MemoryDataStream::GetSize() const {
    if (!QUINDLE_ASSERT(m_end >= m_begin)) return 0;
    return static_cast<uint64_t>(m_end - m_begin);
}

MemoryReadStream::MemoryReadStream(const uint8_t* begin, const uint8_t* end)
    // Read streams never write through these pointers.
    : MemoryDataStream(const_cast<uint8_t*>(begin), const_cast<uint8_t*>(end)) {}

int64_t MemoryReadStream::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    const int64_t remaining = m_end - m_position;
    // n is the count if set, else all that remains, and never more than remains: with 10 bytes
    // left and a count of 25, n is 10. The loop runs at least once, so at the end the callback is
    // called with 0 bytes. It stops when the callback takes nothing.
    int64_t n = std::min(count.GetValue(remaining), remaining);
    if (n < 0) n = 0;
    int64_t total = 0;
    do {
        uint64_t taken = callback.OnDataTransfered(m_position, static_cast<uint64_t>(n));
        if (!QUINDLE_ASSERT(taken <= static_cast<uint64_t>(n))) taken = static_cast<uint64_t>(n);
        if (taken == 0) break;
        m_position += taken;
        total += static_cast<int64_t>(taken);
        n -= static_cast<int64_t>(taken);
    } while (n > 0);
    return total;
}

bool MemoryReadStream::Skip(int64_t count) {
    // A negative count would move backwards past the saved position: refused.
    if (count < 0 || m_end - m_position < count) return false;
    m_position += count;
    return true;
}

DataStreamState MemoryReadStream::GetState() {
    // An empty range (both pointers null) sits at its end and reports EndOfData.
    if (m_end < m_begin || m_position < m_begin) return DataStreamState::Failed;
    return m_position >= m_end ? DataStreamState::EndOfData : DataStreamState::Ready;
}

VectorReadStream::VectorReadStream(std::string name, const std::vector<uint8_t>& data)
    : MemoryReadStream(data.empty() ? nullptr : data.data(), data.empty() ? nullptr : data.data() + data.size()),
      m_name(std::move(name)) {}

SharedVectorReadStream::SharedVectorReadStream(std::string name,
                                               std::shared_ptr<const std::vector<uint8_t>> data)
    : VectorReadStream(std::move(name), *data), m_data(std::move(data)) {}

MemoryWriteStream::MemoryWriteStream(uint8_t* begin, uint8_t* end, int64_t defaultBufferSize)
    : MemoryDataStream(begin, end), m_defaultBufferSize(defaultBufferSize) {
    // A zero size would make a transfer without a count ask for nothing, so kDefaultChunk replaces
    // it.
    if (!QUINDLE_ASSERT(m_defaultBufferSize)) m_defaultBufferSize = kDefaultChunk;
}

// The base range is fixed, so Reserve fails once a write needs more than the range holds.
bool MemoryWriteStream::Resize(uint64_t, uint8_t*&, uint8_t*&) { return false; }

bool MemoryWriteStream::Reserve(uint64_t size) {
    if (GetSize() >= size) return true;
    QUINDLE_ASSERT(m_position >= m_begin);
    QUINDLE_ASSERT(m_savedPosition >= m_begin);
    // Offsets are taken before Resize, clamped to the new size, and reapplied to the new begin,
    // because Resize may reallocate.
    const uint64_t position = std::min<uint64_t>(size, static_cast<uint64_t>(m_position - m_begin));
    const uint64_t saved = std::min<uint64_t>(size, static_cast<uint64_t>(m_savedPosition - m_begin));
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    if (!Resize(size, begin, end)) return false;
    m_begin = begin;
    m_end = end;
    QUINDLE_ASSERT(m_end >= m_begin);
    QUINDLE_ASSERT(size == static_cast<std::size_t>(m_end - m_begin));
    m_position = m_begin + position;
    m_savedPosition = m_begin + saved;
    return true;
}

int64_t MemoryWriteStream::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    // Without a count, the transfer asks for m_defaultBufferSize bytes at a time and reserves
    // another chunk each time that much is filled, throwing code 228 if it cannot. With chunk 4096
    // and a callback that gives 4096, then 100, then 0, the storage grows to 8192 and is then
    // trimmed to 4196.
    int64_t n = count.GetValue(m_defaultBufferSize);
    if (n < 0) return 0;
    if (m_begin != nullptr || m_end != nullptr) {
        QUINDLE_ASSERT(m_position <= m_end);
        QUINDLE_ASSERT(m_position >= m_begin);
    }
    const auto used = [this] { return static_cast<uint64_t>(m_position - m_begin); };
    if (n > m_end - m_position && !Reserve(used() + static_cast<uint64_t>(n))) return 0;
    int64_t total = 0;
    while (n > 0) {
        uint64_t given = callback.OnNewDataRequested(m_position, static_cast<uint64_t>(n));
        if (!QUINDLE_ASSERT(given <= static_cast<uint64_t>(n))) given = static_cast<uint64_t>(n);
        if (given == 0) break;
        m_position += given;
        total += static_cast<int64_t>(given);
        n -= static_cast<int64_t>(given);
        if (n == 0 && !count.IsSet()) {
            if (!Reserve(used() + static_cast<uint64_t>(m_defaultBufferSize))) {
                throw GeneralSynchronizationException(
                    "MemoryWriteStream::Transfer: not enough free space to complete operation", 228);
            }
            n = m_defaultBufferSize;
        }
    }
    QUINDLE_ASSERT(m_position <= m_end);
    QUINDLE_ASSERT(m_position >= m_begin);
    // After a write, storage left past the position is cut back to the written length. A fixed
    // range refuses the resize and keeps its size.
    if (total != 0 && m_position != m_end) {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        const uint64_t position = used();
        const uint64_t saved = std::min<uint64_t>(position, static_cast<uint64_t>(m_savedPosition - m_begin));
        if (Resize(position, begin, end)) {
            m_begin = begin;
            m_end = end;
            m_position = m_begin + position;
            m_savedPosition = m_begin + saved;
        }
    }
    return total;
}

bool MemoryWriteStream::Skip(int64_t count) {
    if (count < 0) return false;
    // Skipping past the end grows the storage; in a vector the new bytes are zero, as set by
    // resize.
    if (count > m_end - m_position &&
        !Reserve(static_cast<uint64_t>(m_position - m_begin) + static_cast<uint64_t>(count))) {
        return false;
    }
    m_position += count;
    return true;
}

DataStreamState MemoryWriteStream::GetState() {
    if (m_end < m_begin) return DataStreamState::Failed;
    return m_position >= m_end ? DataStreamState::EndOfData : DataStreamState::Ready;
}

uint64_t MemoryWriteStream::GetUsedSize() const {
    if (!QUINDLE_ASSERT(m_position >= m_begin)) return 0;
    return static_cast<uint64_t>(m_position - m_begin);
}

VectorWriteStream::VectorWriteStream(std::string name, std::vector<uint8_t>& data, int64_t defaultBufferSize)
    : MemoryWriteStream(nullptr, nullptr, defaultBufferSize), m_name(std::move(name)), m_data(data) {}

bool VectorWriteStream::Resize(uint64_t size, uint8_t*& begin, uint8_t*& end) {
    // Reports the container's new bounds. Resizing may move its data, which is why callers reapply
    // offsets.
    m_data.resize(static_cast<size_t>(size));
    begin = m_data.data();
    end = begin + size;
    return true;
}

StringWriteStream::StringWriteStream(std::string& text) : MemoryWriteStream(nullptr, nullptr), m_text(text) {}

bool StringWriteStream::Resize(uint64_t size, uint8_t*& begin, uint8_t*& end) {
    m_text.resize(static_cast<size_t>(size));
    begin = reinterpret_cast<uint8_t*>(m_text.data());
    end = begin + size;
    return true;
}
