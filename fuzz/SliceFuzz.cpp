// Feeds arbitrary bytes to the readers of a register slice: the gzip
// member check piece by piece (first byte: the piece size), the component
// file header of both file types, and the slice name. Failures must be the
// program's exceptions or standard ones; nothing may crash or leak. What
// they report must hold (abort otherwise): a member the piecewise check
// accepts inflates to the same bytes read whole and survives being packed
// again, its pieces reach the sink at most 1 MiB at a time; a header is
// the input's own first bytes; a slice name read, written and read again
// is the same slice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "core/util/BufferReadStream.h"
#include "storage/backupregister/SliceFormat.h"
#include "storage/backupregister/SliceGzip.h"

namespace {

// Inflated bytes kept for the comparisons; a larger member is only counted.
constexpr size_t kKeptInflated = 8u << 20;

bool SameSlice(const SliceHash& a, const SliceHash& b) {
    return a.base == b.base && a.first == b.first && a.end == b.end && a.temporary == b.temporary && a.crc == b.crc;
}

void CheckGunzip(const uint8_t* data, size_t size, size_t piece) {
    ByteVector inflated;
    bool kept = true;
    try {
        SliceGunzipStream gunzip("fuzz", [&](const uint8_t* bytes, size_t count) {
            if (count > (1u << 20)) std::abort();
            kept = kept && inflated.size() + count <= kKeptInflated;
            if (kept) inflated.insert(inflated.end(), bytes, bytes + count);
        });
        for (size_t at = 0; at < size; at += piece) gunzip.Feed(data + at, std::min(piece, size - at));
        gunzip.Finish();
    } catch (const std::exception&) {
        return;
    }
    if (!kept) return;
    try {
        if (GunzipSliceBytes(ByteVector(data, data + size), "fuzz") != inflated) std::abort();
        if (GunzipSliceBytes(GzipSliceBytes(inflated.data(), inflated.size()), "fuzz") != inflated) std::abort();
    } catch (const std::exception&) {
        std::abort();  // accepted piece by piece, refused whole or packed again
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    CheckGunzip(data, size, piece);
    for (BackupRegisterFileType type : {BackupRegisterFileType::TableFile, BackupRegisterFileType::BlobFile}) {
        try {
            BufferReadStream stream(std::make_shared<ByteVector>(data, data + size));
            const SliceFileHeader header = ReadSliceFileHeaderFields(type, stream);
            const ByteVector& read = *header.bytes;
            if (read.size() > size || !std::equal(read.begin(), read.end(), data)) std::abort();
            (void)SliceFileHeaderProblem(size, header);
        } catch (const std::exception&) {
        }
    }
    const std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 256));
    SliceHash hash;
    if (ParseRemoteSliceName(name, hash)) {
        SliceHash again;
        if (!ParseSliceHash(0, hash.ToString(), again) || !SameSlice(hash, again)) std::abort();
    }
    (void)GetRemoteSliceFileType(name);
    return 0;
}
