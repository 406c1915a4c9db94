#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "storage/backupregister/BackupRegisterSlices.h"
#include "storage/backupregister/CorruptionCollector.h"
#include "storage/backupregister/SliceFormat.h"
#include "storage/backupregister/SortedFileList.h"
#include "storage/catalog/ICatalog.h"

// The component a synchronization works on.
enum class ComponentKind : int32_t { Data = 0, Index = 1 };

struct BackupRegisterComponent {
    std::string name;    // the file name: table, ".", suffix
    std::string folder;  // the local folder that holds it
    ComponentKind kind = ComponentKind::Data;
    int32_t modificationPolicy = 0;  // 0 read only, 1 and 2 grow, 3 rewrite
    int64_t fileSize = -1;           // -1: not in the local listing
    int64_t modificationTime = 0;
    bool transient = false;
};

// A slice file of the remote register folder. Its content is downloaded,
// decompressed and checked against the CRC and geometry of its name: a
// slice that does not match is never handed out.
class RemoteBackupRegisterSlice : public IBackupRegisterSlice {
public:
    RemoteBackupRegisterSlice(const SliceHash& hash, SynchronizationLegacy::ICatalog& catalog,
                              std::string fileName, int64_t storedSize, BackupRegisterFileType fileType,
                              uint64_t attempts);

    std::string GetName() override { return m_hash.ToString(); }
    uint32_t GetSize() override;
    // Throws BackupRegisterSynchronizationException for damaged gzip data,
    // a wrong CRC or content that is not whole records.
    std::unique_ptr<IContentReadStream> GetContent() override;
    uint32_t GetOccupiedSize() override;
    bool IsCorrupted() override { return false; }
    const SliceHash& GetHash() const { return m_hash; }

private:
    SliceHash m_hash;
    SynchronizationLegacy::ICatalog& m_catalog;
    std::string m_fileName;
    int64_t m_storedSize;
    BackupRegisterFileType m_fileType;
    uint64_t m_attempts;
};

// Stands for records missing between two remote slices during a commit:
// it matches no source slice, so the source's slice is placed.
class FillerSlice : public IBackupRegisterSlice {
public:
    explicit FillerSlice(const SliceHash& hash) : m_hash(hash) {}
    std::string GetName() override { return m_hash.ToString(); }
    uint32_t GetSize() override { return 0; }
    std::unique_ptr<IContentReadStream> GetContent() override;
    uint32_t GetOccupiedSize() override { return 0; }
    bool IsCorrupted() override { return false; }

private:
    SliceHash m_hash;
};

// The remote side of one component: reads the component's slices out of
// the sorted listing and checks that they follow each other; as the target
// of a commit (role 1) it uploads changed slices and removes superseded
// ones, as the source of a download (role 2) it offers the slices, and a
// missing header, a gap or an incomplete slice before another is an error.
class RemoteBackupRegisterSliceManipulator : public IBackupRegisterSliceManipulator {
public:
    static constexpr int kCommitRole = 1;
    static constexpr int kDownloadRole = 2;

    RemoteBackupRegisterSliceManipulator(uint32_t base, const BackupRegisterComponent& component,
                                         const SortedFileList& listing, SynchronizationLegacy::ICatalog& catalog,
                                         int32_t policy, bool verifyDownloads, uint64_t attempts, int role,
                                         IBackupRegisterCorruptionCollector& collector, bool failOnCorruption);

    bool HasNext() override;
    BackupRegisterSlicePtr Next() override;
    uint64_t PlaceSlice(const BackupRegisterSlicePtr& slice) override;
    void KeepSlice(const BackupRegisterSlicePtr&) override {}
    void Finish() override;

    uint32_t Base() const { return m_base; }
    uint64_t SlicesPlaced() const { return m_slicesPlaced; }

private:
    void MoveOn();
    void RemoveCurrent();
    void RemoveRudiments();
    void UploadSlice(const std::string& remoteName, IBackupRegisterSlice& slice);
    [[noreturn]] void ThrowReadOnly() const;

    uint32_t m_base;
    std::string m_componentName;
    std::string m_prefix;
    const SortedFileList& m_listing;
    SortedFileListCursor m_cursor;
    SynchronizationLegacy::ICatalog& m_catalog;
    bool m_onEntry = false;
    int32_t m_policy;
    BackupRegisterSlicePtr m_current;
    SliceHash m_currentHash;
    bool m_currentTaken = false;
    std::string m_currentName;
    bool m_verifyDownloads;
    uint64_t m_attempts;
    int m_role;
    IBackupRegisterCorruptionCollector& m_collector;
    bool m_failOnCorruption;
    BackupRegisterFileType m_fileType;
    uint64_t m_slicesPlaced = 0;
};

// The remote register folder as a sorted listing, read with retries.
std::unique_ptr<SortedFileList> ListRemoteSlices(SynchronizationLegacy::ICatalog& catalog, uint64_t attempts);
