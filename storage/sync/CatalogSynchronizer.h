#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "storage/catalog/RefusedEntriesException.h"
#include "storage/factories/ICatalogFactory.h"
#include "storage/sync/ICatalogSynchronizer.h"

// Makes the destination hold what the source holds. The scan compares the
// trees folder by folder, removes from the destination what the source
// lacks or has differently and plans the files to copy; the copy then
// moves them, on the run's thread or on workers with catalogs of their own.
// A file counts as copied once its writer was closed: for a crash-proof
// local destination, once it is on the disk under its name.
// Paths are relative to the catalogs' roots: "", "a", "a/b".
class CatalogSynchronizer : public ICatalogSynchronizer {
public:
    CatalogSynchronizer(CatalogPtr source, CatalogPtr destination, std::unique_ptr<IFileInfoComparer> comparer,
                        uint64_t attemptsLimit);
    CatalogSynchronizer(CatalogFactoryPtr sourceFactory, CatalogFactoryPtr destinationFactory,
                        std::unique_ptr<IFileInfoComparer> comparer, uint64_t attemptsLimit);
    ~CatalogSynchronizer() override;

    void Start(std::shared_ptr<ISynchronizationNotifiee> notifiee, uint64_t threadCount) override;
    void Start(uint64_t threadCount) override { Start(nullptr, threadCount); }
    void Stop() override;
    Status Wait() override;
    void Run(std::shared_ptr<ISynchronizationNotifiee> notifiee, uint64_t threadCount) override;
    void Run(uint64_t threadCount) override { Run(nullptr, threadCount); }
    Status GetStatus() override;
    Report GetReport() override;
    std::string GetErrorMessage() override;
    void AddPolicy(SyncPolicy kind, const std::string& pattern) override;
    // From the next run on, each copying thread hands its writers to a
    // thread beside it that closes them, so that a file is flushed and put
    // in place while the next one downloads (see DeferredWriterCloses).
    // Only for a destination whose writers may be closed on another thread
    // than the one using its catalog, as local files may; not one whose
    // writers share a connection with their catalog.
    void CloseWritersAside() { m_closeWritersAside = true; }

private:
    struct CopyItem {
        FileInfo file;
        std::string folder;
    };

    uint64_t Validate(uint64_t threadCount);
    void Execute(const std::shared_ptr<ISynchronizationNotifiee>& notifiee, uint64_t threadCount);
    void Scan(const std::string& folder, ICatalog& source, ICatalog* destination);
    // A source entry whose listed name was refused fails alone, unless the
    // rules leave it out; false when the failure ends the run.
    bool PassRefusedEntry(const std::string& folder, const RefusedEntriesException::Refused& entry);
    void RemoveEntry(ICatalog& destination, const std::string& folder, const FileInfo& entry);
    void CopyItems(ICatalog& source, ICatalog& destination);
    void CopyThread(ICatalog& source, ICatalog& destination);
    // Copies the file into a new writer of the destination and hands back
    // the writer, whose Close puts the file in place.
    DataStreamPtr CopyFile(ICatalog& source, ICatalog& destination, const CopyItem& item);
    bool Pop(CopyItem& item);
    bool Matches(SyncPolicy kind, const std::string& text) const;
    void InterruptionPoint() const;

    // Progress, under m_progressLock.
    void SetFailed(const std::string& text);
    void SetInterrupted();
    void Finish();
    void Count(uint64_t size, bool total, bool processed);

    CatalogPtr m_source;
    CatalogPtr m_destination;
    CatalogFactoryPtr m_sourceCatalogFactory;
    CatalogFactoryPtr m_destinationCatalogFactory;
    std::thread m_thread;
    uint64_t m_attemptsLimit;
    std::vector<std::pair<SyncPolicy, std::string>> m_rules;
    std::unique_ptr<IFileInfoComparer> m_comparer;
    bool m_closeWritersAside = false;
    // Of each copying thread, while its writers are closed aside.
    size_t m_waitingCloses = 1;

    std::mutex m_progressLock;
    Report m_report;
    std::string m_errorMessage;
    Status m_status = Status::NotStarted;
    // Whether anything failed in this run, also what the rules passed over.
    bool m_failed = false;
    std::shared_ptr<ISynchronizationNotifiee> m_notifiee;

    std::mutex m_queueLock;
    std::deque<CopyItem> m_queue;

    std::atomic<bool> m_stop{false};
};

// With the default comparer and no limit on attempts.
std::shared_ptr<CatalogSynchronizer> CreateCatalogSynchronizer(CatalogPtr source, CatalogPtr destination);
std::shared_ptr<CatalogSynchronizer> CreateCatalogSynchronizer(CatalogFactoryPtr source, CatalogFactoryPtr destination);
inline std::shared_ptr<CatalogSynchronizer> MakeCatalogSynchronizer(CatalogPtr source, CatalogPtr destination) {
    return CreateCatalogSynchronizer(std::move(source), std::move(destination));
}
inline std::shared_ptr<CatalogSynchronizer> MakeCatalogSynchronizer(CatalogFactoryPtr source,
                                                                    CatalogFactoryPtr destination) {
    return CreateCatalogSynchronizer(std::move(source), std::move(destination));
}
