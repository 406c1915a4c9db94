// Decompresses arbitrary bytes as gzip and zlib streams through a small
// work buffer: the stream must end or fail with CompressionException,
// never crash or loop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/logging/Compressors.h"
#include "core/util/BufferReadStream.h"
#include "core/util/CodecReadStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the kind and the work buffer's size.
    const int32_t kind = (data[0] & 1) ? CompressionKind::Gzip : CompressionKind::Zlib;
    const size_t workSize = 16 + (data[0] >> 1) * 37;
    auto bytes = std::make_shared<ByteVector>(data + 1, data + size);
    try {
        auto stream = MakeDecompressingReadStream(std::make_unique<BufferReadStream>(bytes), kind,
                                                  CreatePooledBuffer(workSize));
        uint8_t piece[97];
        uint64_t total = 0;
        for (;;) {
            const ReadResult result = stream->Read(piece, sizeof(piece));
            if (result.Type == ReadResult::End) {
                break;
            }
            total += result.Size;
            if (total > (uint64_t{1} << 32)) {
                std::abort();
            }
        }
    } catch (const CompressionException&) {
    }
    return 0;
}
