#include "storage/backupregister/SliceGzip.h"

#include <zlib.h>

#include <limits>
#include <memory>

#include "storage/catalog/CatalogNames.h"

namespace {

constexpr int kGzipWindowBits = 15 + 16;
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
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw BackupRegisterSynchronizationException("Gzip compression failed");
    return ByteVector(scratch.get(), scratch.get() + produced);
}

ByteVector GunzipSliceBytes(const ByteVector& compressed, const std::string& sliceName) {
    if (compressed.size() > std::numeric_limits<uInt>::max()) FailGunzip(sliceName, "too large");
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) FailGunzip(sliceName, "decompressor cannot start");
    ByteVector out;
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        const size_t had = out.size();
        out.resize(had + kGzipPiece);
        stream.next_out = out.data() + had;
        stream.avail_out = static_cast<uInt>(kGzipPiece);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(had + kGzipPiece - stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    const uInt left = stream.avail_in;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        FailGunzip(sliceName, result == Z_DATA_ERROR ? "damaged data" : "truncated data");
    }
    if (left != 0) FailGunzip(sliceName, "bytes after the end of the data");
    return out;
}
