#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Scratch memory of its own anonymous mapping, outside the allocator's
// heap: released, it goes back to the system at once. A large buffer that
// grows and is given back again and again from the heap leaves holes there
// whenever the allocator's mapping threshold has risen above its size (as
// it does after the process first frees a large block), so the process's
// peak would depend on what it did before.
class MappedBuffer {
public:
    MappedBuffer() = default;
    ~MappedBuffer();
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    // Room for at least `bytes`; the contents are not kept. Takes the
    // parked mapping when it is large enough. Throws std::bad_alloc when
    // the system refuses the mapping.
    void Reserve(size_t bytes);
    void Release();
    // Gives the mapping up like Release, but keeps it for the next Reserve
    // in this process (one mapping is kept, the largest): a process that
    // needs the same room again and again maps it and faults its pages in
    // once, not every time.
    void Park();
    uint8_t* Data() const { return m_data; }
    size_t Capacity() const { return m_bytes; }

private:
    uint8_t* m_data = nullptr;
    size_t m_bytes = 0;
};

}  // namespace platform
