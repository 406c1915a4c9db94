#include "platform/MappedBuffer.h"

#include <sys/mman.h>

#include <mutex>
#include <new>
#include <utility>

namespace platform {

namespace {

// The one mapping kept between a Park and the next Reserve.
struct ParkedMapping {
    std::mutex mutex;
    uint8_t* data = nullptr;
    size_t bytes = 0;
};

ParkedMapping& Parked() {
    static ParkedMapping parked;
    return parked;
}

void Unmap(uint8_t* data, size_t bytes) {
    if (data != nullptr) {
        ::munmap(data, bytes);
    }
}

}  // namespace

MappedBuffer::~MappedBuffer() {
    Release();
}

void MappedBuffer::Reserve(size_t bytes) {
    if (bytes <= m_bytes) {
        return;
    }
    Release();
    {
        ParkedMapping& parked = Parked();
        const std::lock_guard<std::mutex> lock(parked.mutex);
        if (parked.bytes >= bytes) {
            m_data = std::exchange(parked.data, nullptr);
            m_bytes = std::exchange(parked.bytes, 0);
            return;
        }
    }
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
        throw std::bad_alloc();
    }
    m_data = static_cast<uint8_t*>(data);
    m_bytes = bytes;
}

void MappedBuffer::Release() {
    Unmap(m_data, m_bytes);
    m_data = nullptr;
    m_bytes = 0;
}

void MappedBuffer::Park() {
    uint8_t* data = std::exchange(m_data, nullptr);
    size_t bytes = std::exchange(m_bytes, 0);
    {
        ParkedMapping& parked = Parked();
        const std::lock_guard<std::mutex> lock(parked.mutex);
        if (bytes > parked.bytes) {
            std::swap(data, parked.data);
            std::swap(bytes, parked.bytes);
        }
    }
    // The smaller of the two goes back to the system.
    Unmap(data, bytes);
}

}  // namespace platform
