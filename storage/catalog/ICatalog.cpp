#include "storage/catalog/ICatalog.h"

#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/ListedFileCopy.h"

void ICatalog::CopyListedFile(const SharedPath& path, uint64_t listedSize, const DataStreamPtr& writer,
                              uint64_t attempts) {
    const DataStreamPtr reader = CreateListedFileReader(path, listedSize);
    // The writer drives with the whole count, so a writer that sends a file
    // in one request (WebDAV) gets it whole.
    const int64_t moved = TransferWithRetries(reader, writer, OptionalByteCount(int64_t(listedSize)), attempts);
    CloseStreamWithRetries(reader, attempts);
    if (uint64_t(moved) < listedSize) {
        // Undoes the ended transfer, so that the writer's Close does not show the file.
        writer->RollbackTransfer();
        ThrowShorterThanListed(path.String(), uint64_t(moved), listedSize);
    }
}
