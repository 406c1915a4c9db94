// Feeds arbitrary bytes to the readers of a register slice: the gzip
// member check piece by piece (first byte: the piece size), the component
// file header of both file types, and the slice name. Failures must be the
// program's exceptions or standard ones; nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "core/util/BufferReadStream.h"
#include "storage/backupregister/SliceFormat.h"
#include "storage/backupregister/SliceGzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    uint64_t inflated = 0;
    try {
        SliceGunzipStream gunzip("fuzz", [&](const uint8_t*, size_t count) { inflated += count; });
        for (size_t at = 0; at < size; at += piece) gunzip.Feed(data + at, std::min(piece, size - at));
        gunzip.Finish();
    } catch (const std::exception&) {
    }
    for (BackupRegisterFileType type : {BackupRegisterFileType::TableFile, BackupRegisterFileType::BlobFile}) {
        try {
            BufferReadStream stream(std::make_shared<ByteVector>(data, data + size));
            const SliceFileHeader header = ReadSliceFileHeaderFields(type, stream);
            (void)SliceFileHeaderProblem(size, header);
        } catch (const std::exception&) {
        }
    }
    const std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 256));
    SliceHash hash;
    if (ParseRemoteSliceName(name, hash)) (void)hash.ToString();
    (void)GetRemoteSliceFileType(name);
    return 0;
}
