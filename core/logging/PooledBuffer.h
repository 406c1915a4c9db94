#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// A work buffer of fixed size that streams use one after the other. A
// stream leases it while it works in it; a second lease while the first is
// alive is refused, so two users never write into it at once.
class PooledBuffer {
public:
    explicit PooledBuffer(uint64_t size);
    ~PooledBuffer();
    PooledBuffer(const PooledBuffer&) = delete;
    PooledBuffer& operator=(const PooledBuffer&) = delete;

    uint8_t* Data();
    uint64_t Size();
    // (data, size / 2) and (data + size / 2, size - size / 2).
    std::pair<std::pair<uint8_t*, uint64_t>, std::pair<uint8_t*, uint64_t>> SplitInHalves();
    bool InUse() const { return m_inUse.load(); }

private:
    friend class PoolLease;

    std::unique_ptr<uint8_t[]> m_data;
    uint64_t m_size;
    std::atomic<bool> m_inUse{false};
};

std::shared_ptr<PooledBuffer> CreatePooledBuffer(uint64_t size);

// Holds a buffer's in-use flag while it lives.
class PoolLease {
public:
    PoolLease() = default;
    ~PoolLease();
    PoolLease(PoolLease&& other) noexcept;
    PoolLease& operator=(PoolLease&& other) noexcept;
    PoolLease(const PoolLease&) = delete;
    PoolLease& operator=(const PoolLease&) = delete;

    // Refuses (after reporting "!m_inUse") a buffer that is already leased.
    static PoolLease Acquire(std::shared_ptr<PooledBuffer> buffer);
    void Release();
    PooledBuffer* Buffer() const { return m_buffer.get(); }

private:
    std::shared_ptr<PooledBuffer> m_buffer;
};
