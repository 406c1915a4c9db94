#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// What every read and skip of a content stream returns.
struct ReadResult {
    enum Kind : int32_t {
        None = 0,     // nothing asked for or delivered
        Data = 1,     // Size bytes delivered; more may follow
        Skipped = 2,  // Size bytes passed over by a skip
        End = 3,      // no more data
    };

    uint64_t Size = 0;
    int32_t Type = None;
};

using ByteVector = std::vector<uint8_t>;
using SharedByteVector = std::shared_ptr<ByteVector>;

// Content streams carry file and slice contents in chunks. A stream is used
// by one thread at a time; a decorator owns the stream it wraps.
class IContentReadStream {
public:
    virtual ReadResult Read(void* buffer, uint64_t size) = 0;
    virtual ~IContentReadStream() = default;
};

class ISkippableContentReadStream : public IContentReadStream {
public:
    virtual ReadResult Skip(uint64_t size) = 0;
};

class IRewindableContentReadStream : public ISkippableContentReadStream {
public:
    // Keeps the position and returns it.
    virtual uint64_t Mark() = 0;
    // Goes back to the kept position and returns it.
    virtual uint64_t Reset() = 0;
};

class IContentWriteStream {
public:
    virtual ~IContentWriteStream() = default;
    virtual void Write(const void* data, uint64_t size) = 0;
    virtual void Close() = 0;
};

// The skip of streams that cannot skip by themselves: reads and drops, in
// pieces of 32768 bytes; a result of Data becomes Skipped.
ReadResult SkipByReading(IContentReadStream& stream, uint64_t size);

// Everything the stream delivers, read in pieces of 1 MiB.
SharedByteVector ReadStreamToBuffer(std::unique_ptr<IContentReadStream> stream);

// Grows the vector (zero-filled) to at least offset + count bytes and fills
// it from offset on; returns how many bytes arrived.
uint64_t ReadIntoVector(IContentReadStream& stream, ByteVector& vector, uint64_t offset,
                        uint64_t count);
uint64_t ReadAppendToVector(IContentReadStream& stream, ByteVector& vector, uint64_t count);
