#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/Win32Helpers.h"

// Hears every change of a synchronizer's progress. Called under the
// progress lock: a notifiee must not call the synchronizer's getters.
class ISynchronizationNotifiee;

// The kind of a policy rule; the pattern must match a whole entry name.
enum class SyncPolicy : int32_t {
    DoNotDelete = 0,    // a destination entry is kept
    DoNotCopy = 1,      // a source file is neither copied nor counted
    DoNotDescend = 2,   // a source folder is not entered
    IgnoreFailure = 3,  // a failure of the item (or of listing the folder) does not end the run
    DoNotCopyFile = DoNotCopy,
    IgnoreErrors = IgnoreFailure,
};

class ICatalogSynchronizer {
public:
    struct Report {
        uint64_t TotalSize = 0;
        uint64_t ProcessedSize = 0;
        uint64_t TotalItemsCount = 0;
        uint64_t ProcessedItemsCount = 0;
    };
    enum class Status : int32_t {
        NotStarted = 0,
        Scanning = 1,
        Synchronizing = 2,
        Failed = 3,
        Interrupted = 4,
        Finished = 5,
    };

    // Runs on a new thread and returns at once.
    virtual void Start(std::shared_ptr<ISynchronizationNotifiee> notifiee, uint64_t threadCount) = 0;
    virtual void Start(uint64_t threadCount) = 0;
    // Asks the run to end at its next catalog or stream call; a file being
    // copied is left under no final name. The object may run again.
    virtual void Stop() = 0;
    virtual Status Wait() = 0;
    // Runs on the calling thread.
    virtual void Run(std::shared_ptr<ISynchronizationNotifiee> notifiee, uint64_t threadCount) = 0;
    virtual void Run(uint64_t threadCount) = 0;
    virtual Status GetStatus() = 0;
    virtual Report GetReport() = 0;
    virtual std::string GetErrorMessage() = 0;
    virtual void AddPolicy(SyncPolicy kind, const std::string& pattern) = 0;
    void AddRule(SyncPolicy kind, const std::string& pattern) { AddPolicy(kind, pattern); }
    virtual ~ICatalogSynchronizer() = default;
};

class ISynchronizationNotifiee {
public:
    virtual void OnScanningStarted() = 0;
    virtual void OnSynchronizationStarted(const ICatalogSynchronizer::Report& report) = 0;
    virtual void OnUpdate(const ICatalogSynchronizer::Report& report) = 0;
    virtual void OnFinished() = 0;
    virtual void OnFailed(const std::string& text) = 0;
    virtual void OnInterrupted() = 0;
    virtual ~ISynchronizationNotifiee() = default;
};

// Decides the order of entries and whether a destination entry is up to date.
class IFileInfoComparer {
public:
    virtual bool Equal(const FileInfo& source, const FileInfo& destination) = 0;
    virtual bool Less(const FileInfo& a, const FileInfo& b) = 0;
    virtual ~IFileInfoComparer() = default;
};

// Same kind, size and name (the time is not compared); files before
// folders, then names by bytes.
class DefaultFileInfoComparer : public IFileInfoComparer {
public:
    bool Equal(const FileInfo& source, const FileInfo& destination) override {
        return source.IsDirectory == destination.IsDirectory && source.Size == destination.Size &&
               source.Name == destination.Name;
    }
    bool Less(const FileInfo& a, const FileInfo& b) override {
        if (a.IsDirectory != b.IsDirectory) return !a.IsDirectory;
        return a.Name < b.Name;
    }
};

using ICatalogEntryComparer = IFileInfoComparer;
using DefaultCatalogEntryComparer = DefaultFileInfoComparer;
