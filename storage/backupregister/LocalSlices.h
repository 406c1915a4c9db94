#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "storage/backupregister/BackupRegisterSlices.h"
#include "storage/backupregister/CorruptionCollector.h"
#include "storage/backupregister/SliceFormat.h"

// The header slice of a local component: the header bytes as read.
class LocalHeaderSlice : public IBackupRegisterSlice {
public:
    LocalHeaderSlice(SliceFileHeader header, bool invalid);

    std::string GetName() override;
    uint32_t GetSize() override { return static_cast<uint32_t>(m_header.bytes->size()); }
    // A new stream over the header bytes on every call.
    std::unique_ptr<IContentReadStream> GetContent() override;
    uint32_t GetOccupiedSize() override { return GetSize(); }
    bool IsCorrupted() override { return m_invalid; }
    SharedByteVector HeldContent() override { return m_header.bytes; }

    const SliceFileHeader& Header() const { return m_header; }
    uint64_t Base() const { return m_base; }

private:
    SliceFileHeader m_header;
    bool m_invalid;
    uint64_t m_base;
};

// What a local data slice is built from.
struct LocalSliceDescriptor {
    std::string name;  // MakeLocalSliceName
    IContentReadStream* fileStream = nullptr;
    uint64_t recordSize = 0;
    uint64_t recordsCount = 0;
    uint64_t firstRecord = 0;
    uint64_t base = 0;
    BackupRegisterFileType fileType = BackupRegisterFileType::Unknown;
    bool ClearDeletedFlag = false;
    bool DetectCorruption = false;
    IBackupRegisterCorruptionCollector* collector = nullptr;
    std::string tableName;
};

// Records of a local component, read into memory at construction: the
// bytes handed out are the bytes the name's CRC was computed over.
class LocalDataSlice : public IBackupRegisterSlice {
public:
    explicit LocalDataSlice(const LocalSliceDescriptor& data);

    std::string GetName() override { return m_name; }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_content->size()); }
    // The same bytes on every call.
    std::unique_ptr<IContentReadStream> GetContent() override;
    uint32_t GetOccupiedSize() override { return GetSize(); }
    bool IsCorrupted() override { return m_damaged; }
    SharedByteVector HeldContent() override { return m_content; }

private:
    SharedByteVector m_content;
    std::string m_name;
    bool m_damaged = false;
};

// Cuts a local component file into its header slice and data slices.
class LocalBackupRegisterSliceIterator : public IBackupRegisterSliceIterator {
public:
    // An invalid header is reported to the collector when corruption is
    // to be detected and not to fail; otherwise it throws
    // BackupRegisterSynchronizationException naming the file.
    LocalBackupRegisterSliceIterator(const std::string& path, uint64_t fileSize, bool clearDeletedFlag,
                                     bool detectCorruption, IBackupRegisterCorruptionCollector* collector,
                                     const std::string& tableName, bool failOnCorruption);

    bool HasNext() override;
    BackupRegisterSlicePtr Next() override;

    uint64_t Base() const { return m_base; }
    uint64_t RecordSize() const { return m_recordSize; }

private:
    std::string m_path;
    std::shared_ptr<IContentReadStream> m_fileStream;
    uint64_t m_recordSize = 0;
    uint64_t m_recordsCount = 0;
    uint64_t m_recordsConsumed = 0;
    uint64_t m_base = 0;
    uint64_t m_recordsInNextSlice = 0;
    uint64_t m_slicesMade = 0;
    std::shared_ptr<LocalHeaderSlice> m_headerSlice;
    BackupRegisterFileType m_fileType;
    bool m_clearDeletedFlag;
    bool m_detectCorruption;
    IBackupRegisterCorruptionCollector* m_collector;
    std::string m_tableName;
};

// Reads the header of the stream as a header slice.
std::shared_ptr<LocalHeaderSlice> ReadSliceFileHeader(BackupRegisterFileType type, uint64_t fileSize,
                                                      IContentReadStream& stream);
