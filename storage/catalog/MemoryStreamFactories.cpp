/*
 * Builds shared memory streams over the caller's bytes, and copies a whole data stream into a new
 * byte vector. The download path wraps the vector in ChunkedVectorWriteStream, lets
 * TransferWithRetries drive it, and closes it once the transfer returns, so the returned vector
 * holds whatever the stream accepted.
 */
#include "storage/catalog/MemoryStreamFactories.h"

#include <algorithm>

#include "storage/catalog/CatalogRetries.h"

namespace {

// A vector writer whose counted transfers ask in pieces of at most one
// chunk, so the vector never grows ahead of the data.
class ChunkedVectorWriteStream : public VectorWriteStream {
public:
    using VectorWriteStream::VectorWriteStream;

    // A counted request is cut into pieces of at most m_defaultBufferSize bytes. With the 262144
    // default, 600000 bytes go as 262144, then 262144, then 75712. A piece that comes back short
    // ends the loop, and the sum of what moved is returned.
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        // Without a count the base stream already grows one chunk at a time, so it is used as is.
        if (!count.IsSet()) return VectorWriteStream::Transfer(callback, count);
        int64_t rest = count.GetValue(0);
        int64_t total = 0;
        while (rest > 0) {
            const int64_t piece = std::min(rest, m_defaultBufferSize);
            const int64_t moved = VectorWriteStream::Transfer(callback, piece);
            total += moved;
            rest -= moved;
            if (moved < piece) break;
        }
        return total;
    }
};

}  // namespace

std::shared_ptr<MemoryReadStream> MakeMemoryReadStream(const std::string& bytes) {
    return MakeMemoryReadStream(bytes.data(), bytes.size());
}

std::shared_ptr<MemoryReadStream> MakeMemoryReadStream(const void* data, uint64_t size) {
    const auto* begin = static_cast<const uint8_t*>(data);
    // A null pointer gives the empty range from null to null whatever size says, so no arithmetic
    // is done on a null pointer.
    return std::make_shared<MemoryReadStream>(begin, begin == nullptr ? begin : begin + size);
}

std::shared_ptr<MemoryWriteStream> MakeMemoryWriteStream(void* begin, uint64_t size) {
    auto* first = static_cast<uint8_t*>(begin);
    return std::make_shared<MemoryWriteStream>(first, first == nullptr ? first : first + size,
                                               MemoryWriteStream::kDefaultChunk);
}

std::shared_ptr<MemoryWriteStream> MakeBufferWriteStream(std::string& buffer) {
    return std::make_shared<StringWriteStream>(buffer);
}

std::shared_ptr<std::vector<uint8_t>> DownloadStreamToMemory(const DataStreamPtr& source, int64_t size,
                                                             const std::string& name, uint64_t attempts) {
    auto data = std::make_shared<std::vector<uint8_t>>();
    auto stream = std::make_shared<ChunkedVectorWriteStream>(name, *data, MemoryWriteStream::kDefaultChunk);
    TransferWithRetries(source, stream, OptionalByteCount(size), attempts);
    stream->Close();
    return data;
}
