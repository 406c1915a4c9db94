#include "core/logging/PooledBuffer.h"

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"

PooledBuffer::PooledBuffer(uint64_t size)
    : m_data(new uint8_t[size > 0 ? size : 1]), m_size(size) {}

PooledBuffer::~PooledBuffer() { QUINDLE_ASSERT(!m_inUse); }

uint8_t* PooledBuffer::Data() {
    QUINDLE_ASSERT(m_inUse);
    return m_data.get();
}

uint64_t PooledBuffer::Size() {
    QUINDLE_ASSERT(m_inUse);
    return m_size;
}

std::pair<std::pair<uint8_t*, uint64_t>, std::pair<uint8_t*, uint64_t>> PooledBuffer::SplitInHalves() {
    QUINDLE_ASSERT(m_inUse);
    const uint64_t half = m_size / 2;
    return {{m_data.get(), half}, {m_data.get() + half, m_size - half}};
}

std::shared_ptr<PooledBuffer> CreatePooledBuffer(uint64_t size) {
    return std::make_shared<PooledBuffer>(size);
}

PoolLease::~PoolLease() {
    if (m_buffer) {
        Release();
    }
}

PoolLease::PoolLease(PoolLease&& other) noexcept : m_buffer(std::move(other.m_buffer)) {}

PoolLease& PoolLease::operator=(PoolLease&& other) noexcept {
    if (this != &other) {
        if (m_buffer) {
            Release();
        }
        m_buffer = std::move(other.m_buffer);
    }
    return *this;
}

PoolLease PoolLease::Acquire(std::shared_ptr<PooledBuffer> buffer) {
    bool expected = false;
    if (!buffer->m_inUse.compare_exchange_strong(expected, true)) {
        QUINDLE_ASSERT_TEXT("!m_inUse");
        // Two users in one buffer would overwrite each other's data.
        throw Exception("The work buffer is already in use by another stream", 105);
    }
    PoolLease lease;
    lease.m_buffer = std::move(buffer);
    return lease;
}

void PoolLease::Release() {
    if (!m_buffer) {
        QUINDLE_ASSERT_TEXT("m_inUse");
        return;
    }
    QUINDLE_ASSERT(m_buffer->m_inUse);
    m_buffer->m_inUse = false;
    m_buffer.reset();
}
