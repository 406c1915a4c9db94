#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "storage/backupregister/BackupRegisterSlices.h"
#include "storage/backupregister/CorruptionCollector.h"

// Writes the content of every placed slice to a write stream, in order.
class WriteStreamSliceManipulator : public IBackupRegisterSliceManipulator {
public:
    explicit WriteStreamSliceManipulator(std::shared_ptr<IContentWriteStream> stream) : m_stream(std::move(stream)) {}

    bool HasNext() override { return false; }
    BackupRegisterSlicePtr Next() override { return nullptr; }
    uint64_t PlaceSlice(const BackupRegisterSlicePtr& slice) override;
    // Never reached: this target holds no slices to match.
    void KeepSlice(const BackupRegisterSlicePtr& slice) override;
    void Finish() override {}

private:
    std::shared_ptr<IContentWriteStream> m_stream;
};

// The local side of a download: offers the slices of the existing local
// file, and writes kept local slices and placed remote ones to the target,
// so that only changed slices are downloaded. A damaged or unreadable old
// file counts as ending where it fails.
class LocalBackupRegisterDeltaSliceManipulator : public IBackupRegisterSliceManipulator {
public:
    LocalBackupRegisterDeltaSliceManipulator(std::unique_ptr<IBackupRegisterSliceManipulator> target,
                                             const std::string& path, uint64_t fileSize, bool clearDeletedFlag,
                                             IBackupRegisterCorruptionCollector* collector,
                                             const std::string& tableName);

    bool HasNext() override;
    BackupRegisterSlicePtr Next() override;
    uint64_t PlaceSlice(const BackupRegisterSlicePtr& slice) override;
    // A kept local slice is written to the new file like a downloaded one.
    void KeepSlice(const BackupRegisterSlicePtr& slice) override;
    void Finish() override;

    // Slices written so far (kept or placed).
    uint64_t SlicesWritten() const { return m_slicesWritten; }

private:
    std::unique_ptr<IBackupRegisterSliceManipulator> m_target;
    std::unique_ptr<IBackupRegisterSliceIterator> m_inner;
    uint64_t m_slicesWritten = 0;
};
