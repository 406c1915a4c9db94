/*
 * Packs a slice's bytes into one gzip member and unpacks it again, either all at once into memory
 * or piece by piece through SliceGunzipStream. Both paths use zlib with the same gzip window
 * setting and report every decompression failure as a BackupRegisterSynchronizationException
 * naming the slice. The stream keeps its zlib state in a heap State. Feed may be called any number
 * of times, and Finish must follow the last Feed, because only Finish notices a member that stops
 * short.
 */
#include "storage/backupregister/SliceGzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <memory>

#include "storage/catalog/CatalogNames.h"

namespace {

// 15 is zlib's largest window, and adding 16 makes zlib write and expect a gzip header and trailer
// instead of its own zlib wrapper.
constexpr int kGzipWindowBits = 15 + 16;
// 1 MiB is the step by which the whole-buffer output grows and the fixed size of the streaming
// output buffer.
constexpr size_t kGzipPiece = 1 << 20;

[[noreturn]] void FailGunzip(const std::string& sliceName, const std::string& reason) {
    throw BackupRegisterSynchronizationException("Slice " + sliceName + " cannot be decompressed: " + reason);
}

}  // namespace

ByteVector GzipSliceBytes(const uint8_t* data, size_t size) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw BackupRegisterSynchronizationException("Gzip compressor cannot start");
    }
    // The worst case is compressed into a buffer kept for the thread, and
    // only what was produced is copied out: no zero-filling per slice.
    thread_local std::unique_ptr<uint8_t[]> scratch;
    thread_local size_t scratchSize = 0;
    // deflateBound is the largest output this input can produce, so a single deflate call with
    // Z_FINISH has room to complete the member.
    const size_t bound = deflateBound(&stream, static_cast<uLong>(size));
    if (scratchSize < bound) {
        scratch.reset(new uint8_t[bound]);
        scratchSize = bound;
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = scratch.get();
    stream.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&stream, Z_FINISH);
    const size_t produced = stream.total_out;
    // The compressor is released before the result is checked, so the throw below leaves no zlib
    // memory behind.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw BackupRegisterSynchronizationException("Gzip compression failed");
    return ByteVector(scratch.get(), scratch.get() + produced);
}

ByteVector GunzipSliceBytes(const ByteVector& compressed, const std::string& sliceName) {
    // avail_in is a uInt, so larger input could not be handed to zlib in one call.
    if (compressed.size() > std::numeric_limits<uInt>::max()) FailGunzip(sliceName, "too large");
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) FailGunzip(sliceName, "decompressor cannot start");
    ByteVector out;
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    // Each round grows the output by 1 MiB, inflates into the new space and trims back to what was
    // written; for example, 2.5 MiB of content takes three rounds, leaving sizes of 1, 2 and then
    // 2.5 MiB.
    while (result == Z_OK) {
        const size_t had = out.size();
        out.resize(had + kGzipPiece);
        stream.next_out = out.data() + had;
        stream.avail_out = static_cast<uInt>(kGzipPiece);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(had + kGzipPiece - stream.avail_out);
        // Z_BUF_ERROR with no input left means the member ended before its trailer; the result
        // stays short of Z_STREAM_END and is reported as truncated.
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    // The leftover input is read before inflateEnd; any bytes left after Z_STREAM_END follow the
    // member.
    const uInt left = stream.avail_in;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        FailGunzip(sliceName, result == Z_DATA_ERROR ? "damaged data" : "truncated data");
    }
    if (left != 0) FailGunzip(sliceName, "bytes after the end of the data");
    return out;
}

// State lives behind a pointer, so the z_stream keeps one address for the object's whole life.
struct SliceGunzipStream::State {
    std::string sliceName;
    Sink sink;
    uint64_t maxBytes = UINT64_MAX;
    InflationLimit limit;
    z_stream stream{};
    bool ended = false;
    std::unique_ptr<uint8_t[]> out{new uint8_t[kGzipPiece]};
};

// total_out and total_in are running totals over every Feed, and the check runs before the sink
// receives new output, so the sink never sees bytes past either limit.
void SliceGunzipStream::CheckInflatedSize(const State& state) {
    const uint64_t inflated = state.stream.total_out;
    if (inflated > state.maxBytes) {
        FailGunzip(state.sliceName, "it inflates past the " + std::to_string(state.maxBytes) +
                                        " bytes a slice of its name can hold");
    }
    const auto compressed = static_cast<int64_t>(state.stream.total_in);
    if (state.limit.Exceeded(static_cast<int64_t>(inflated), compressed)) {
        FailGunzip(state.sliceName, "it " + state.limit.Describe(static_cast<int64_t>(inflated), compressed));
    }
}

SliceGunzipStream::SliceGunzipStream(std::string sliceName, Sink sink, uint64_t maxBytes, InflationLimit limit)
    : m_state(std::make_unique<State>()) {
    m_state->sliceName = std::move(sliceName);
    m_state->sink = std::move(sink);
    m_state->maxBytes = maxBytes;
    m_state->limit = limit;
    if (inflateInit2(&m_state->stream, kGzipWindowBits) != Z_OK) {
        FailGunzip(m_state->sliceName, "decompressor cannot start");
    }
}

// Releases zlib's memory whether or not the member was completed.
SliceGunzipStream::~SliceGunzipStream() { inflateEnd(&m_state->stream); }

void SliceGunzipStream::Feed(const uint8_t* data, size_t size) {
    State& state = *m_state;
    while (size > 0) {
        // A later Feed after the member has already ended.
        if (state.ended) FailGunzip(state.sliceName, "bytes after the end of the data");
        // avail_in is a uInt, so very large input is handed over in capped pieces.
        const size_t piece = std::min<size_t>(size, std::numeric_limits<uInt>::max());
        state.stream.next_in = const_cast<Bytef*>(data);
        state.stream.avail_in = static_cast<uInt>(piece);
        do {
            state.stream.next_out = state.out.get();
            state.stream.avail_out = static_cast<uInt>(kGzipPiece);
            const int result = inflate(&state.stream, Z_NO_FLUSH);
            const size_t produced = kGzipPiece - state.stream.avail_out;
            CheckInflatedSize(state);
            if (produced > 0) state.sink(state.out.get(), produced);
            if (result == Z_STREAM_END) {
                state.ended = true;
                break;
            }
            if (result == Z_BUF_ERROR) break;  // all input taken, nothing more to give
            if (result != Z_OK) FailGunzip(state.sliceName, result == Z_DATA_ERROR ? "damaged data" : "truncated data");
        } while (state.stream.avail_in > 0 || state.stream.avail_out == 0);
        // The member ended within this piece while input was still left over.
        if (state.ended && state.stream.avail_in > 0) FailGunzip(state.sliceName, "bytes after the end of the data");
        data += piece;
        size -= piece;
    }
}

void SliceGunzipStream::Finish() {
    // Feed alone accepts input that stops partway through a member; this call is what rejects it.
    if (!m_state->ended) FailGunzip(m_state->sliceName, "truncated data");
}
