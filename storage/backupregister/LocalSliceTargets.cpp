/*
 * Implements two slice targets used around a download. WriteStreamSliceManipulator offers no
 * slices and copies the content of each placed slice into one shared write stream in 32 KiB
 * pieces. LocalBackupRegisterDeltaSliceManipulator offers the slices of an existing local file
 * through an inner iterator and forwards both kept and placed slices to its wrapped target,
 * counting each. Any failure to open or walk the old file swaps the inner iterator for an empty
 * one, so the walk just ends early.
 */
#include "storage/backupregister/LocalSliceTargets.h"

#include <exception>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "storage/backupregister/LocalSlices.h"

namespace {

constexpr const char* kDeltaTag = "[LocalBackupRegisterDeltaSliceManipulator] ";

}  // namespace

uint64_t WriteStreamSliceManipulator::PlaceSlice(const BackupRegisterSlicePtr& slice) {
    // A null slice, or one with no content stream, writes nothing and reports 0 bytes.
    if (!slice) return 0;
    std::unique_ptr<IContentReadStream> content = slice->GetContent();
    if (!content) return 0;
    uint8_t piece[32768];
    uint64_t total = 0;
    for (;;) {
        const ReadResult result = content->Read(piece, sizeof piece);
        // Each non-empty piece is written before the next read, so the returned total equals the
        // bytes passed to the stream.
        if (result.Type == ReadResult::End || result.Type == ReadResult::None || result.Size == 0) break;
        m_stream->Write(piece, result.Size);
        total += result.Size;
    }
    return total;
}

void WriteStreamSliceManipulator::KeepSlice(const BackupRegisterSlicePtr&) {
    QUINDLE_ASSERT_TEXT("!\"We don't know slice size without getting all its content!\"");
}

LocalBackupRegisterDeltaSliceManipulator::LocalBackupRegisterDeltaSliceManipulator(
    std::unique_ptr<IBackupRegisterSliceManipulator> target, const std::string& path, uint64_t fileSize,
    bool clearDeletedFlag, IBackupRegisterCorruptionCollector* collector, const std::string& tableName)
    : m_target(std::move(target)) {
    // A missing or zero-length old file gets no iterator; corruption detection and failing on
    // corruption are both off for the old file.
    if (FileSystemHelper::Exists(path) && fileSize != 0) {
        try {
            m_inner = std::make_unique<LocalBackupRegisterSliceIterator>(path, fileSize, clearDeletedFlag, false,
                                                                         collector, tableName, false);
        } catch (const std::exception&) {
            // A header that cannot be read or fails validation makes the constructor throw; the
            // old file is then treated as empty.
            m_inner.reset();
        }
    }
    if (!m_inner) m_inner = std::make_unique<EmptySliceIterator>();
}

bool LocalBackupRegisterDeltaSliceManipulator::HasNext() {
    try {
        return m_inner->HasNext();
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Debug) << kDeltaTag << "Has next slice exception: " << failure.what();
        // Later calls see an empty iterator, so the walk ends here instead of failing again.
        m_inner = std::make_unique<EmptySliceIterator>();
        return false;
    }
}

BackupRegisterSlicePtr LocalBackupRegisterDeltaSliceManipulator::Next() {
    try {
        return m_inner->Next();
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Debug) << kDeltaTag << "Get next slice exception: " << failure.what();
        m_inner = std::make_unique<EmptySliceIterator>();
        return nullptr;
    }
}

uint64_t LocalBackupRegisterDeltaSliceManipulator::PlaceSlice(const BackupRegisterSlicePtr& slice) {
    ++m_slicesWritten;
    return m_target->PlaceSlice(slice);
}

void LocalBackupRegisterDeltaSliceManipulator::KeepSlice(const BackupRegisterSlicePtr& slice) {
    ++m_slicesWritten;
    // The byte count returned by the target is dropped, since KeepSlice returns nothing.
    m_target->PlaceSlice(slice);
}

void LocalBackupRegisterDeltaSliceManipulator::Finish() { m_target->Finish(); }
