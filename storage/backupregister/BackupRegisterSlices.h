#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/ContentStreams.h"

// Every transfer of a component, in either direction, runs SynchronizeSlices:
// a source hands out slices in order, a target lists the slices it holds in
// the same order; a held slice of the same name is kept, any other source
// slice is placed.

class IBackupRegisterSlice {
public:
    // The slice's text form (no component name).
    virtual std::string GetName() = 0;
    virtual uint32_t GetSize() = 0;
    // The uncompressed bytes; may be taken once for local data slices.
    virtual std::unique_ptr<IContentReadStream> GetContent() = 0;
    virtual uint32_t GetOccupiedSize() = 0;
    virtual bool IsCorrupted() = 0;
    virtual ~IBackupRegisterSlice() = default;
    // The content when the slice holds it in memory, else null: uploads
    // compress it in place instead of copying it out of a stream.
    virtual SharedByteVector HeldContent() { return nullptr; }
};

using BackupRegisterSlicePtr = std::shared_ptr<IBackupRegisterSlice>;

class IBackupRegisterSliceIterator {
public:
    virtual bool HasNext() = 0;
    virtual BackupRegisterSlicePtr Next() = 0;
    virtual ~IBackupRegisterSliceIterator() = default;
};

class IBackupRegisterSliceManipulator : public IBackupRegisterSliceIterator {
public:
    // Bytes written where the target counts them, else 0.
    virtual uint64_t PlaceSlice(const BackupRegisterSlicePtr& slice) = 0;
    virtual void KeepSlice(const BackupRegisterSlicePtr& slice) = 0;
    virtual void Finish() = 0;
};

class EmptySliceIterator : public IBackupRegisterSliceIterator {
public:
    bool HasNext() override { return false; }
    BackupRegisterSlicePtr Next() override { return nullptr; }
};

void SynchronizeSlices(IBackupRegisterSliceIterator& source, IBackupRegisterSliceManipulator& target);

// Every byte of a slice's content, read to its end.
ByteVector ReadSliceContent(IBackupRegisterSlice& slice);
