#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/util/ContentStreams.h"
#include "core/util/InflationLimit.h"

// Slice files are one gzip member (RFC 1952) at zlib's default level.

ByteVector GzipSliceBytes(const uint8_t* data, size_t size);
// Exactly one complete gzip member: truncated input, a bad checksum and
// bytes after the member all throw BackupRegisterSynchronizationException
// naming the slice.
ByteVector GunzipSliceBytes(const ByteVector& compressed, const std::string& sliceName);

// The same check piece by piece: compressed pieces go in, inflated pieces
// of at most 1 MiB go to the sink as they come, so that a slice of any
// size is checked in fixed memory. A slice that inflates past `maxBytes`,
// or beyond the inflation limit, throws as a damaged one before its sink
// sees the excess.
class SliceGunzipStream {
public:
    using Sink = std::function<void(const uint8_t* data, size_t size)>;
    SliceGunzipStream(std::string sliceName, Sink sink, uint64_t maxBytes = UINT64_MAX,
                      InflationLimit limit = InflationLimit());
    ~SliceGunzipStream();
    SliceGunzipStream(const SliceGunzipStream&) = delete;
    SliceGunzipStream& operator=(const SliceGunzipStream&) = delete;

    void Feed(const uint8_t* data, size_t size);
    // Throws unless exactly one complete member came in.
    void Finish();

private:
    struct State;
    static void CheckInflatedSize(const State& state);
    std::unique_ptr<State> m_state;
};
