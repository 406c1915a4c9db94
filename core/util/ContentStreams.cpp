#include "core/util/ContentStreams.h"

#include <algorithm>

namespace {

constexpr uint64_t kSkipPiece = 32768;
constexpr uint64_t kBufferPiece = 1048576;

}  // namespace

ReadResult SkipByReading(IContentReadStream& stream, uint64_t size) {
    // Each thread has its own scratch area: what lands there is dropped, but
    // writing one area from several threads at once would be a data race.
    thread_local uint8_t scratch[kSkipPiece];
    ReadResult result;
    while (size > 0) {
        const uint64_t asked = std::min(size, kSkipPiece);
        const ReadResult read = stream.Read(scratch, asked);
        result.Size += read.Size;
        result.Type = read.Type;
        size -= std::min(size, read.Size);
        if (read.Size < asked || read.Type == ReadResult::End) {
            break;
        }
    }
    if (result.Type == ReadResult::Data) {
        result.Type = ReadResult::Skipped;
    }
    return result;
}

SharedByteVector ReadStreamToBuffer(std::unique_ptr<IContentReadStream> stream) {
    auto result = std::make_shared<ByteVector>();
    std::vector<uint8_t> scratch(kBufferPiece);
    for (;;) {
        const ReadResult read = stream->Read(scratch.data(), scratch.size());
        if (read.Type == ReadResult::End) {
            break;
        }
        // A stream that delivers nothing without saying End would keep us
        // here for ever.
        if (read.Size == 0) {
            break;
        }
        result->insert(result->end(), scratch.begin(), scratch.begin() + static_cast<ptrdiff_t>(read.Size));
    }
    return result;
}

uint64_t ReadIntoVector(IContentReadStream& stream, ByteVector& vector, uint64_t offset,
                        uint64_t count) {
    if (vector.size() < offset + count) {
        vector.resize(offset + count, 0);
    }
    uint64_t arrived = 0;
    while (arrived < count) {
        const ReadResult read = stream.Read(vector.data() + offset + arrived, count - arrived);
        if (read.Type == ReadResult::End || read.Size == 0) {
            break;
        }
        arrived += read.Size;
    }
    return arrived;
}

uint64_t ReadAppendToVector(IContentReadStream& stream, ByteVector& vector, uint64_t count) {
    return ReadIntoVector(stream, vector, vector.size(), count);
}
