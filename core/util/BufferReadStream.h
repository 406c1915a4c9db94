#pragma once

#include "core/util/ContentStreams.h"

// Reads a shared byte vector from a start offset, with mark and reset.
// The size is taken when the stream is made; later growth is not seen.
class BufferReadStream : public IRewindableContentReadStream {
public:
    explicit BufferReadStream(SharedByteVector buffer, uint64_t startOffset = 0,
                              int32_t dataType = ReadResult::Data);

    ReadResult Read(void* buffer, uint64_t size) override;
    ReadResult Skip(uint64_t size) override;
    uint64_t Mark() override;
    uint64_t Reset() override;

private:
    SharedByteVector m_buffer;
    uint64_t m_size;
    uint64_t m_position;
    uint64_t m_mark = 0;
    int32_t m_dataType;
};
