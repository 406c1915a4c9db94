#include "platform/MappedBuffer.h"

#include <sys/mman.h>

#include <new>

namespace platform {

MappedBuffer::~MappedBuffer() {
    Release();
}

void MappedBuffer::Reserve(size_t bytes) {
    if (bytes <= m_bytes) {
        return;
    }
    Release();
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
        throw std::bad_alloc();
    }
    m_data = static_cast<uint8_t*>(data);
    m_bytes = bytes;
}

void MappedBuffer::Release() {
    if (m_data != nullptr) {
        ::munmap(m_data, m_bytes);
    }
    m_data = nullptr;
    m_bytes = 0;
}

}  // namespace platform
