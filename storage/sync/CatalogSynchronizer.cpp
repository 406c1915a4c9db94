/*
 * Mirrors a source catalog into a destination catalog in two phases. Scan walks both trees from
 * the root folder, merging each pair of sorted listings: destination entries the source lacks are
 * removed, equal entries count as done, and other source files are queued. The copy phase then
 * drains that queue, either on the running thread or on several workers that each have their own
 * catalog pair from the factories. Every finished writer is handed to a close that counts its file
 * as processed. Status, report and error text sit under m_progressLock and go to the notifiee,
 * while Stop sets a flag that interruption points and the catalog decorator turn into an
 * interruption.
 */
#include "storage/sync/CatalogSynchronizer.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <string_view>

#include "base/Exception.h"
#include "base/PrintableText.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/RegularExpressions.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MethodwiseCatalogDecorator.h"
#include "storage/catalog/RemoveFolderRecursively.h"
#include "storage/sync/DeferredWriterCloses.h"

namespace {

// Copied files whose writers wait to be closed beside those being closed,
// shared out among the copying threads: enough to keep a closing thread
// busy while small files download, few enough that the writers held open
// (a descriptor and a buffer each) stay near one a copying thread.
constexpr uint64_t kWaitingCloses = 8;

// Thrown at an interruption point after Stop; not a std::exception, so
// that no failure handler takes it for a failure.
struct SynchronizerInterruption {};

// Every record starts with the class tag. The level defaults to Debug.
LogRecord SynchronizerLog(int32_t level = LogLevel::Debug) {
    LogRecord record = LogRecordStart(level);
    record << "[CatalogSynchronizer] ";
    return record;
}

// Ends every catalog and stream call once Stop was asked, also inside the
// retry loops and in the middle of a transfer. Closing, rolling back and
// aborting stay allowed, so that a stopped copy cleans up after itself.
class SynchronizerStopCheck : public ICatalogMethodHandler {
public:
    explicit SynchronizerStopCheck(const std::atomic<bool>& stop) : m_stop(stop) {}
    // Runs before each method on a wrapped catalog. Only the methods listed return early; any
    // other method throws once m_stop is set, including those called from inside retries.
    void BeforeMethod(CatalogMethod method) override {
        switch (method) {
            case CatalogMethod::Close:
            case CatalogMethod::RollbackTransfer:
            case CatalogMethod::EndTransfer:
            case CatalogMethod::StartTransfer:
            case CatalogMethod::Abort:
            case CatalogMethod::Stop:
            case CatalogMethod::GetState:
            case CatalogMethod::GetName: return;
            default:
                if (m_stop) throw SynchronizerInterruption{};
        }
    }
    void AfterMethod(CatalogMethod) override {}
    void OnMethodFailed(CatalogMethod, IDecorateeRecreator&) override {}

private:
    // A reference to the synchronizer's flag, so the decorated catalogs made in Execute must not
    // outlive the synchronizer.
    const std::atomic<bool>& m_stop;
};

// Not JoinPath: catalog paths relative to the root, joined from names the
// catalog listed; a "/" at a folder's end is kept as listed.
std::string SynchronizerJoin(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// The folder as log lines show it: "/" for the root, "//a" below it.
std::string SynchronizerFolderText(const std::string& folder) { return "/" + (folder.empty() ? "" : "/" + folder); }

const char* SynchronizerKind(const FileInfo& entry) { return entry.IsDirectory ? "directory" : "file"; }

// A listing that names one entry twice (a folder's "/" aside) is not a
// folder's listing: it would copy or count the entry twice.
void RefuseRepeatedNames(const std::vector<FileInfo>& entries) {
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const FileInfo& entry : entries) {
        std::string_view name = entry.Name;
        // One trailing "/" is dropped so that a file "a" and a folder "a/" count as the same name.
        // A lone "/" stays as it is, being one character.
        if (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
        names.push_back(name);
    }
    // Sorting puts equal names side by side, so adjacent_find finds any repeat: a, b/, b become a,
    // b, b, and "b" is reported.
    std::sort(names.begin(), names.end());
    const auto repeated = std::adjacent_find(names.begin(), names.end());
    if (repeated != names.end()) {
        throw GeneralSynchronizationException(
            "Bad listing: it names \"" + PrintableText(*repeated) + "\" twice", 224);
    }
}

// A damaged cabinet block (513) or a cabinet the source refused (519).
bool IsInvalidCabinetFailure(const std::exception& failure) {
    // Only the project's Exception type carries a code; any other std::exception is never an
    // invalid cabinet.
    const auto* coded = dynamic_cast<const Exception*>(&failure);
    return coded != nullptr && (coded->Code() == 513 || coded->Code() == 519);
}

// Turns a stored failure back into text for the error message. Anything not derived from
// std::exception reads as "unknown failure".
std::string FailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

// The end of a copy loop that met invalid cabinets: already recorded as
// the run's failure when it is thrown.
class InvalidCabinetsFailure : public Exception {
public:
    explicit InvalidCabinetsFailure(uint64_t count)
        : Exception("Synchronization failed, invalid cabinets count: " + std::to_string(count), 519) {}
};

}  // namespace

CatalogSynchronizer::CatalogSynchronizer(CatalogPtr source, CatalogPtr destination,
                                         std::unique_ptr<IFileInfoComparer> comparer, uint64_t attemptsLimit)
    : m_source(std::move(source)),
      m_destination(std::move(destination)),
      m_attemptsLimit(attemptsLimit),
      m_comparer(std::move(comparer)) {
    // In this form both catalogs are required; Validate also accepts them, but only for one
    // thread.
    QUINDLE_ASSERT(m_source && m_destination);
}

CatalogSynchronizer::CatalogSynchronizer(CatalogFactoryPtr sourceFactory, CatalogFactoryPtr destinationFactory,
                                         std::unique_ptr<IFileInfoComparer> comparer, uint64_t attemptsLimit)
    : m_sourceCatalogFactory(std::move(sourceFactory)),
      m_destinationCatalogFactory(std::move(destinationFactory)),
      m_attemptsLimit(attemptsLimit),
      m_comparer(std::move(comparer)) {
    QUINDLE_ASSERT(m_sourceCatalogFactory && m_destinationCatalogFactory);
}

CatalogSynchronizer::~CatalogSynchronizer() {
    // Stop comes before Wait because the worker thread captures this, so it must end before any
    // member is destroyed. Stop makes a running copy end at its next interruption point.
    Stop();
    Wait();
}

uint64_t CatalogSynchronizer::Validate(uint64_t threadCount) {
    // A zero count fails the assertion and runs as one thread. One thread can use either the two
    // catalogs or the two factories, but more threads need factories because each worker gets its
    // own pair of catalogs.
    if (!QUINDLE_ASSERT(threadCount > 0)) threadCount = 1;
    const bool catalogs = m_source && m_destination;
    const bool factories = m_sourceCatalogFactory && m_destinationCatalogFactory;
    if (threadCount == 1 && !catalogs && !factories) {
        throw SpecificException<105>("Single-threaded synchronization requires valid catalogs or catalog factories.");
    }
    if (threadCount > 1 && !factories) {
        throw SpecificException<105>("Multi-threaded synchronization requires valid catalog factories.");
    }
    return threadCount;
}

void CatalogSynchronizer::Start(std::shared_ptr<ISynchronizationNotifiee> notifiee, uint64_t threadCount) {
    threadCount = Validate(threadCount);
    // The previous run's thread is joined before its std::thread is replaced, since assigning over
    // a joinable std::thread calls std::terminate.
    if (m_thread.joinable()) m_thread.join();
    // A synchronizer that was stopped may run again.
    m_stop = false;
    m_thread = std::thread([this, notifiee, threadCount] {
        const char* name = "Catalog Synchronizer Thread";
        SetCurrentThreadName(name);
        SynchronizerLog() << "Started " << name;
        Execute(notifiee, threadCount);
    });
}

// Does the same work on the caller's thread and returns only when the run has ended.
void CatalogSynchronizer::Run(std::shared_ptr<ISynchronizationNotifiee> notifiee, uint64_t threadCount) {
    threadCount = Validate(threadCount);
    m_stop = false;
    Execute(notifiee, threadCount);
}

void CatalogSynchronizer::Stop() { m_stop = true; }

ICatalogSynchronizer::Status CatalogSynchronizer::Wait() {
    if (m_thread.joinable()) m_thread.join();
    const Status status = GetStatus();
    QUINDLE_ASSERT(status != Status::Scanning && status != Status::Synchronizing);
    return status;
}

ICatalogSynchronizer::Status CatalogSynchronizer::GetStatus() {
    std::lock_guard<std::mutex> lock(m_progressLock);
    return m_status;
}

ICatalogSynchronizer::Report CatalogSynchronizer::GetReport() {
    std::lock_guard<std::mutex> lock(m_progressLock);
    return m_report;
}

std::string CatalogSynchronizer::GetErrorMessage() {
    std::lock_guard<std::mutex> lock(m_progressLock);
    return m_errorMessage;
}

// Rules are kept in the order added. Matches stops at the first rule of the asked kind whose
// pattern matches.
void CatalogSynchronizer::AddPolicy(SyncPolicy kind, const std::string& pattern) { m_rules.emplace_back(kind, pattern); }

bool CatalogSynchronizer::Matches(SyncPolicy kind, const std::string& text) const {
    for (const auto& [ruleKind, pattern] : m_rules) {
        if (ruleKind == kind && RegexMatch(text, pattern)) return true;
    }
    return false;
}

void CatalogSynchronizer::InterruptionPoint() const {
    if (m_stop) throw SynchronizerInterruption{};
}

// m_failed outlives later status changes, so Finish still ends the run as Failed even when an
// IgnoreFailure rule let it go on. The notifiee is called with m_progressLock held.
void CatalogSynchronizer::SetFailed(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_progressLock);
    m_status = Status::Failed;
    m_failed = true;
    m_errorMessage = text;
    if (m_notifiee) m_notifiee->OnFailed(text);
}

void CatalogSynchronizer::SetInterrupted() {
    SynchronizerLog() << "Synchronization interrupted.";
    std::lock_guard<std::mutex> lock(m_progressLock);
    m_status = Status::Interrupted;
    if (m_notifiee) m_notifiee->OnInterrupted();
}

// Totals must equal processed counts only on success, because a failed file leaves its size in the
// totals without adding it to the processed counts.
void CatalogSynchronizer::Finish() {
    std::lock_guard<std::mutex> lock(m_progressLock);
    // A failure the rules passed over while scanning stays a failure.
    if (m_failed) {
        m_status = Status::Failed;
    } else {
        QUINDLE_ASSERT(m_report.TotalSize == m_report.ProcessedSize);
        QUINDLE_ASSERT(m_report.TotalItemsCount == m_report.ProcessedItemsCount);
        m_status = Status::Finished;
    }
    if (m_notifiee) m_notifiee->OnFinished();
}

// Adds one item and its size to the totals, to the processed counts, or to both. A file found up
// to date adds to both at once; a queued file adds to the totals here and to the processed counts
// when its writer closes. The notifiee sees each new report under the lock.
void CatalogSynchronizer::Count(uint64_t size, bool total, bool processed) {
    std::lock_guard<std::mutex> lock(m_progressLock);
    if (total) {
        m_report.TotalItemsCount += 1;
        m_report.TotalSize += size;
    }
    if (processed) {
        m_report.ProcessedItemsCount += 1;
        m_report.ProcessedSize += size;
    }
    if (m_notifiee) m_notifiee->OnUpdate(m_report);
}

void CatalogSynchronizer::Execute(const std::shared_ptr<ISynchronizationNotifiee>& notifiee, uint64_t threadCount) {
    {
        std::lock_guard<std::mutex> lock(m_progressLock);
        m_notifiee = notifiee;
    }
    std::vector<std::thread> workers;
    const auto joinWorkers = [&workers] {
        for (std::thread& worker : workers) {
            if (worker.joinable()) worker.join();
        }
    };
    try {
        // Every catalog the run uses is wrapped with the stop check, so Stop also ends calls
        // inside retries and transfers. A factory that returns null fails the run with code 102.
        const auto stopCheck = std::make_shared<SynchronizerStopCheck>(m_stop);
        const auto stoppable = [&stopCheck](CatalogPtr catalog) -> CatalogPtr {
            if (!catalog) throw Exception("CatalogSynchronizer: a catalog factory made no catalog", 102);
            return std::make_shared<MethodwiseCatalogDecorator>(std::move(catalog), stopCheck, nullptr);
        };
        // Given catalogs take precedence over factories.
        const CatalogPtr source = stoppable(m_source ? m_source : m_sourceCatalogFactory->CreateCatalog(""));
        const CatalogPtr destination =
            stoppable(m_destination ? m_destination : m_destinationCatalogFactory->CreateCatalog(""));
        SynchronizerLog() << "Scanning started.";
        {
            std::lock_guard<std::mutex> lock(m_progressLock);
            m_status = Status::Scanning;
            // The failure flag is cleared for each run, so a synchronizer that runs again does not
            // start with the last run's failure.
            m_failed = false;
            if (m_notifiee) m_notifiee->OnScanningStarted();
        }
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // Emptying the queue keeps items left by an interrupted earlier run from being copied.
            m_queue.clear();
        }
        // The scan runs on this thread alone and fills the queue before any copying starts.
        Scan("", *source, destination.get());
        SynchronizerLog() << "Scanning finished.";
        SynchronizerLog() << "Synchronization started.";
        {
            std::lock_guard<std::mutex> lock(m_progressLock);
            m_status = Status::Synchronizing;
            if (m_notifiee) m_notifiee->OnSynchronizationStarted(m_report);
        }
        // Splits the waiting closes among the threads, at least one each: 1 thread gets 8, 3
        // threads get 2, and 16 threads get 1 because 8 / 16 would give 0.
        m_waitingCloses = size_t(std::max<uint64_t>(1, kWaitingCloses / threadCount));
        if (threadCount <= 1) {
            CopyItems(*source, *destination);
        } else {
            // Each worker has its own source and destination catalogs, all made before any worker
            // starts. The references the workers capture point into pairs, and joinWorkers runs
            // before the block that owns pairs ends.
            std::vector<std::pair<CatalogPtr, CatalogPtr>> pairs;
            for (uint64_t i = 0; i < threadCount; ++i) {
                pairs.emplace_back(stoppable(m_sourceCatalogFactory->CreateCatalog("")),
                                   stoppable(m_destinationCatalogFactory->CreateCatalog("")));
            }
            for (auto& [workerSource, workerDestination] : pairs) {
                ICatalog& s = *workerSource;
                ICatalog& d = *workerDestination;
                // Workers swallow their own failures in CopyThread, but those failures still reach
                // the status through SetFailed, which Finish reads.
                workers.emplace_back([this, &s, &d] { CopyThread(s, d); });
            }
            joinWorkers();
        }
        // A Stop during the copy does not throw out of the workers, so the flag is checked here to
        // report an interruption rather than a finish.
        if (m_stop) {
            SetInterrupted();
        } else {
            SynchronizerLog() << "Synchronization finished.";
            Finish();
        }
    } catch (const SynchronizerInterruption&) {
        // Setting the flag makes any running workers stop at their next call before they are
        // joined.
        m_stop = true;
        joinWorkers();
        SetInterrupted();
    } catch (const std::exception& failure) {
        // Workers are stopped by raising the flag for the join, and then the earlier value is put
        // back so the flag shows only whether Stop was asked.
        const bool stopped = m_stop.exchange(true);
        joinWorkers();
        m_stop = stopped;
        SynchronizerLog(LogLevel::Warning) << "Synchronization failed: " << failure.what();
        // The invalid-cabinets count was recorded by the loop that threw it.
        if (dynamic_cast<const InvalidCabinetsFailure*>(&failure) == nullptr) SetFailed(failure.what());
        Finish();
    }
}

// Lists one folder on both sides and merges the two lists. A null destination means the
// destination side counts as empty, so nothing there is listed or removed.
void CatalogSynchronizer::Scan(const std::string& folder, ICatalog& source, ICatalog* destination) {
    std::vector<FileInfo> sourceEntries;
    std::vector<FileInfo> destinationEntries;
    std::vector<RefusedEntriesException::Refused> refused;
    std::exception_ptr refusal;
    try {
        try {
            sourceEntries = ListWithRetries(source, folder, m_attemptsLimit);
        } catch (const RefusedEntriesException& partial) {
            // The entries with unsafe names fail alone; their siblings are copied.
            sourceEntries = partial.Accepted();
            refused = partial.RefusedEntries();
            refusal = std::current_exception();
        }
        // The repeat check runs on the accepted entries only, before the destination is listed.
        RefuseRepeatedNames(sourceEntries);
        if (destination) destinationEntries = ListWithRetries(*destination, folder, m_attemptsLimit);
    } catch (const std::exception& failure) {
        // A listing failure marks the run failed. When an IgnoreFailure rule matches the folder
        // text, for example "//a" for folder a, the folder is skipped and its siblings go on;
        // otherwise the failure ends the scan.
        const std::string text = "Failed to process \"" + SynchronizerFolderText(folder) + "\":" + failure.what();
        SetFailed(text);
        if (Matches(SyncPolicy::IgnoreFailure, SynchronizerFolderText(folder))) return;
        throw;
    }
    // Both lists use the comparer's order, which the merge walk needs: a destination entry ordered
    // before the current source entry can no longer match anything in the source.
    const auto less = [this](const FileInfo& a, const FileInfo& b) { return m_comparer->Less(a, b); };
    std::sort(sourceEntries.begin(), sourceEntries.end(), less);
    std::sort(destinationEntries.begin(), destinationEntries.end(), less);

    // Before anything is removed: a refusal the rules do not let pass ends the run here.
    std::set<std::string> refusedNames;
    for (const RefusedEntriesException::Refused& entry : refused) {
        InterruptionPoint();
        refusedNames.insert(entry.name);
        // A refusal that is not passed over rethrows the RefusedEntriesException caught above,
        // ending the scan before anything in this folder is removed.
        if (!PassRefusedEntry(folder, entry)) std::rethrow_exception(refusal);
    }

    const auto dropDestinationEntry = [&](const FileInfo& entry) {
        // A destination entry with the same name as a refused source entry is kept, so the refusal
        // does not also delete it.
        if (refusedNames.count(entry.Name) != 0) {
            SynchronizerLog() << "Keep " << SynchronizerKind(entry) << " \"" << PrintableText(entry.Name)
                              << "\": the source lists it under a refused name.";
        } else if (Matches(SyncPolicy::DoNotDelete, entry.Name)) {
            SynchronizerLog() << "Do NOT delete " << SynchronizerKind(entry) << " \"" << entry.Name
                              << "\" because of sync policy.";
        } else {
            SynchronizerLog() << "Delete " << SynchronizerKind(entry) << " \"" << entry.Name << "\".";
            RemoveEntry(*destination, folder, entry);
        }
    };

    // q walks the destination list alongside the source. Example, with a comparer ordering by
    // name: source a, c and destination a, b, d. First, a is equal and skipped. For c, b is
    // neither less nor equal and is removed, and d orders after c, so c is queued. After the loop,
    // d is removed.
    size_t q = 0;
    for (const FileInfo& p : sourceEntries) {
        InterruptionPoint();
        bool needsCopy = true;
        while (q < destinationEntries.size()) {
            InterruptionPoint();
            const FileInfo& entry = destinationEntries[q];
            if (m_comparer->Less(p, entry)) break;
            if (m_comparer->Equal(p, entry)) {
                SynchronizerLog() << "Skip up-to-date " << SynchronizerKind(entry) << " \"" << entry.Name << "\".";
                needsCopy = false;
                ++q;
                break;
            }
            dropDestinationEntry(entry);
            ++q;
        }
        // A folder is scanned even when it is new to the destination. Only its files are queued; a
        // folder itself never enters the queue.
        if (p.IsDirectory) {
            if (Matches(SyncPolicy::DoNotDescend, p.Name)) {
                SynchronizerLog() << "Do NOT descent to directory \"" << p.Name << "\" because of sync policy.";
            } else {
                // Below a folder the destination lacks, nothing is there to compare or remove.
                Scan(SynchronizerJoin(folder, p.Name), source, needsCopy ? nullptr : destination);
            }
        } else if (!needsCopy) {
            // An up-to-date file counts as both found and done at once.
            Count(p.Size, true, true);
        } else if (Matches(SyncPolicy::DoNotCopy, p.Name)) {
            // A file matched by DoNotCopy is neither queued nor counted, so it never keeps the
            // totals from matching at the end.
            SynchronizerLog() << "Do NOT copy file \"" << p.Name << "\" because of sync policy.";
        } else {
            SynchronizerLog() << "Remember file \"" << p.Name << "\" for synchronization.";
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                // The item keeps its folder so that the copy can rebuild the full relative path.
                m_queue.push_back(CopyItem{p, folder});
            }
            Count(p.Size, true, false);
        }
    }
    for (; q < destinationEntries.size(); ++q) {
        InterruptionPoint();
        dropDestinationEntry(destinationEntries[q]);
    }
}

bool CatalogSynchronizer::PassRefusedEntry(const std::string& folder,
                                           const RefusedEntriesException::Refused& entry) {
    // Rules are matched against the refused entry's shown name. An entry passed over this way is
    // not counted and does not fail the run.
    if (entry.folder && Matches(SyncPolicy::DoNotDescend, entry.shown)) {
        SynchronizerLog() << "Do NOT descent to directory \"" << entry.shown << "\" because of sync policy.";
        return true;
    }
    if (!entry.folder && Matches(SyncPolicy::DoNotCopy, entry.shown)) {
        SynchronizerLog() << "Do NOT copy file \"" << entry.shown << "\" because of sync policy.";
        return true;
    }
    // A refused file counts as one that was not copied.
    if (!entry.folder) Count(entry.size, true, false);
    const std::string text =
        "Failed to process \"" + SynchronizerJoin(folder, entry.shown) + "\":" + entry.reason;
    SynchronizerLog(LogLevel::Warning) << text;
    SetFailed(text);
    // The run is marked failed either way; the return value only decides whether the scan
    // continues.
    return Matches(SyncPolicy::IgnoreFailure, entry.shown);
}

void CatalogSynchronizer::RemoveEntry(ICatalog& destination, const std::string& folder, const FileInfo& entry) {
    const SharedPath path(SynchronizerJoin(folder, entry.Name));
    if (entry.IsDirectory) {
        // A folder is removed with everything under it.
        RemoveFolderRecursively(destination, path, m_attemptsLimit);
    } else {
        RemoveFileWithRetries(destination, path, m_attemptsLimit);
    }
}

// Items come out in the order Scan queued them. All copy threads share this queue under
// m_queueLock.
bool CatalogSynchronizer::Pop(CopyItem& item) {
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_queue.empty()) return false;
    item = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void CatalogSynchronizer::CopyItems(ICatalog& source, ICatalog& destination) {
    // Counted per call, so with several threads each worker reports its own count.
    uint64_t invalidCabinets = 0;
    // The first failure of a close that the rules do not pass over; the
    // loop ends with it.
    std::mutex closeFailureLock;
    std::exception_ptr closeFailure;
    const auto throwCloseFailure = [&] {
        std::lock_guard<std::mutex> lock(closeFailureLock);
        if (closeFailure) std::rethrow_exception(closeFailure);
    };
    // Declared last: its end waits for the closes handed over, which report
    // into the names above.
    std::optional<DeferredWriterCloses> closesAside;
    if (m_closeWritersAside) closesAside.emplace(m_waitingCloses);
    // Without deferred closes, the close runs right here and its outcome goes to the same
    // callback, so counting and failure handling are alike in both modes.
    const auto hand = [&closesAside](DeferredWriterCloses::Close close, DeferredWriterCloses::Closed closed) {
        if (closesAside) return closesAside->Hand(std::move(close), std::move(closed));
        std::exception_ptr failure;
        try {
            close();
        } catch (...) {
            failure = std::current_exception();
        }
        closed(failure);
    };
    CopyItem item;
    while (Pop(item)) {
        QUINDLE_ASSERT(!item.file.IsDirectory);
        InterruptionPoint();
        // A close failure recorded for an earlier file ends this loop before the next copy starts.
        throwCloseFailure();
        try {
            SynchronizerLog() << "Copy file \"" << item.file.Name << "\", size " << item.file.Size << ".";
            DataStreamPtr writer = CopyFile(source, destination, item);
            // The file counts as copied once it is on the disk under its name.
            hand(
                [this, writer] {
                    try {
                        CloseStreamWithRetries(writer, m_attemptsLimit);
                    } catch (...) {
                        // After a failed close the writer is closed quietly so its file is not
                        // left open. The failure is then rethrown to reach the callback.
                        CloseStreamQuietly(writer, m_attemptsLimit);
                        throw;
                    }
                },
                [this, name = item.file.Name, size = item.file.Size, &closeFailureLock,
                 &closeFailure](std::exception_ptr failure) {
                    if (!failure) {
                        // Only now does the file count as processed; Scan already added it to the
                        // totals.
                        Count(size, false, true);
                        return;
                    }
                    SetFailed("Failed to process \"" + name + "\":" + FailureText(failure));
                    if (Matches(SyncPolicy::IgnoreFailure, name)) return;
                    std::lock_guard<std::mutex> lock(closeFailureLock);
                    // Only the first failure not passed over is kept, and the loop ends with it.
                    if (!closeFailure) closeFailure = failure;
                });
        } catch (const std::exception& failure) {
            const std::string text = "Failed to process \"" + item.file.Name + "\":" + failure.what();
            // An invalid cabinet does not stop the copy of the others,
            // whatever the rules say; the loop fails once at its end.
            if (IsInvalidCabinetFailure(failure)) {
                ++invalidCabinets;
                SynchronizerLog(LogLevel::Warning) << text;
                continue;
            }
            SetFailed(text);
            // An IgnoreFailure rule moves on to the next item; otherwise this loop ends with the
            // failure.
            if (Matches(SyncPolicy::IgnoreFailure, item.file.Name)) continue;
            throw;
        }
    }
    // Waits for every handed-over close, so their counts and failures are in before the final
    // checks.
    if (closesAside) closesAside->Finish();
    throwCloseFailure();
    if (invalidCabinets > 0) {
        // For example, three invalid cabinets end the loop with "Synchronization failed, invalid
        // cabinets count: 3" as the error message.
        InvalidCabinetsFailure failure(invalidCabinets);
        SetFailed(failure.what());
        throw failure;
    }
}

// Runs one worker's share of the queue. Failures and interruptions end only this worker; the run's
// status has already been set through SetFailed or the stop flag.
void CatalogSynchronizer::CopyThread(ICatalog& source, ICatalog& destination) {
    try {
        CopyItems(source, destination);
    } catch (const SynchronizerInterruption&) {
        SynchronizerLog(LogLevel::Warning) << "Synchronization thread interrupted.";
    } catch (const std::exception& failure) {
        SynchronizerLog(LogLevel::Warning) << "Synchronization thread stopped. Exception: " << failure.what();
    }
}

DataStreamPtr CatalogSynchronizer::CopyFile(ICatalog& source, ICatalog& destination, const CopyItem& item) {
    const SharedPath path(SynchronizerJoin(item.folder, item.file.Name));
    DataStreamPtr writer;
    try {
        // The body goes once, straight into the writer's file.
        writer = CreateFileWriterWithRetries(destination, path, m_attemptsLimit);
        source.CopyListedFile(path, item.file.Size, writer, m_attemptsLimit);
    } catch (...) {
        // The writer of a failed copy never shows its file under the final name.
        CloseStreamQuietly(writer, m_attemptsLimit);
        throw;
    }
    return writer;
}

// Both builders use the default comparer and the default attempts limit.
std::shared_ptr<CatalogSynchronizer> CreateCatalogSynchronizer(CatalogPtr source, CatalogPtr destination) {
    return std::make_shared<CatalogSynchronizer>(std::move(source), std::move(destination),
                                                 std::make_unique<DefaultFileInfoComparer>(), DefaultAttemptsLimit);
}

std::shared_ptr<CatalogSynchronizer> CreateCatalogSynchronizer(CatalogFactoryPtr source, CatalogFactoryPtr destination) {
    return std::make_shared<CatalogSynchronizer>(std::move(source), std::move(destination),
                                                 std::make_unique<DefaultFileInfoComparer>(), DefaultAttemptsLimit);
}
