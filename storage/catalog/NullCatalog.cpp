/*
 * Streams that move bytes nowhere. A reader offers zero-filled bytes to OnDataTransfered, and a
 * writer lets OnNewDataRequested fill a scratch buffer that is then thrown away. The catalog hands
 * out such a stream for any path, in both the path-based and the legacy namespace.
 */
#include "storage/catalog/NullCatalog.h"

#include <algorithm>
#include <array>

#include "core/config/NotImplementedException.h"

void NullDataStream::Abort() { throw NotImplementedException("NullDataStream::Abort is not implemented"); }

// Only counted transfers move anything, and a negative count moves nothing. Pieces are at most
// 1024 bytes, so 2500 goes as 1024, then 1024, then 452. A callback that claims more than a piece
// is counted as the piece.
int64_t NullDataStream::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    if (!count.IsSet()) return 0;
    std::array<uint8_t, 1024> buffer{};
    int64_t moved = 0;
    const int64_t total = std::max<int64_t>(count.GetValue(0), 0);
    while (moved < total) {
        const uint64_t piece = static_cast<uint64_t>(std::min<int64_t>(1024, total - moved));
        const uint64_t done = m_mode == Write ? callback.OnNewDataRequested(buffer.data(), piece)
                                              : callback.OnDataTransfered(buffer.data(), piece);
        // A callback that moves nothing would hold the loop forever.
        if (done == 0) break;
        moved += static_cast<int64_t>(std::min(done, piece));
        // Every piece starts zero-filled again, whatever a writer callback left in the buffer.
        buffer.fill(0);
    }
    return moved;
}

DataStreamPtr NullCatalog::CreateFileReader(const SharedPath&) {
    return std::make_shared<NullDataStream>(NullDataStream::Read);
}

DataStreamPtr NullCatalog::CreateFileWriter(const SharedPath&) {
    return std::make_shared<NullDataStream>(NullDataStream::Write);
}

namespace SynchronizationLegacy {

DataStreamPtr NullCatalog::CreateFileReader(const std::string&) {
    return std::make_shared<NullDataStream>(NullDataStream::Read);
}

DataStreamPtr NullCatalog::CreateFileWriter(const std::string&) {
    return std::make_shared<NullDataStream>(NullDataStream::Write);
}

}  // namespace SynchronizationLegacy
