/*
 * Copies an ordered run of backup register slices onto a target, and reads one slice's content
 * into memory.
 */
#include "storage/backupregister/BackupRegisterSlices.h"

#include "core/logging/AssertionHook.h"

void SynchronizeSlices(IBackupRegisterSliceIterator& source, IBackupRegisterSliceManipulator& target) {
    while (source.HasNext()) {
        BackupRegisterSlicePtr sourceSlice = source.Next();
        // A broken source: skipping its empty slice keeps the rest in order.
        if (!QUINDLE_ASSERT(sourceSlice)) continue;
        BackupRegisterSlicePtr held;
        if (target.HasNext()) held = target.Next();
        // The target is stepped once per source slice. A slice is kept only when the target holds
        // the same name at the same step; otherwise the source slice is placed.
        if (held && held->GetName() == sourceSlice->GetName()) {
            target.KeepSlice(held);
        } else {
            target.PlaceSlice(sourceSlice);
        }
    }
    target.Finish();
}

ByteVector ReadSliceContent(IBackupRegisterSlice& slice) {
    ByteVector bytes;
    std::unique_ptr<IContentReadStream> content = slice.GetContent();
    if (!content) return bytes;
    uint8_t piece[32768];
    for (;;) {
        const ReadResult result = content->Read(piece, sizeof piece);
        // Stops at the first result that is not data or carries no bytes; a slice with no content
        // stream gives no bytes.
        if (result.Type != ReadResult::Data || result.Size == 0) break;
        bytes.insert(bytes.end(), piece, piece + result.Size);
    }
    return bytes;
}
