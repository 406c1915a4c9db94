/*
 * Uploads cabinets to their storage places on a pool of worker threads fed by a bounded queue. The
 * producer's SynchronizeCabinet blocks while the queue is at capacity. Each worker takes the
 * oldest waiting entry, reads its body into memory, validates it, writes it through the worker's
 * own cabinet locator with retries, tells the entry's listener and then erases the entry. A
 * failure stays with the worker that met it until the producer's next SynchronizeCabinet,
 * WaitForCompletion or SetThreadCount raises it. Abort, shrinking and destruction refuse waiting
 * entries through their listeners; Abort also stops running uploads, while shrinking and
 * destruction let them finish.
 */
#include "storage/cabinets/CabinetSynchronizer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/logging/InternalLogicConsistencyException.h"
#include "core/logging/LogRecord.h"
#include "core/util/RetryableAction.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "core/util/Win32Helpers.h"
#include "storage/backupregister/RevisionMarkers.h"
#include "storage/cabinets/AbortableDataStream.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetValidation.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "storage/catalog/MemoryStreamFactories.h"

namespace {

constexpr int32_t kAbortedCode = 104;
const char* const kAbortedText = "Operation aborted";
constexpr int32_t kRevisionCollisionCode = 115;
constexpr int32_t kTransferAbortedCode = 229;
// Attempts given to each stream read, transfer and close within one upload.
constexpr uint64_t kUploadStreamAttempts = 5;

// Code 0 means success; any other code is a failure to report.
struct OperationStatus {
    int32_t code = 0;
    std::string text;
};

LogRecord SyncLog(const std::string& tag) {
    LogRecord record = LogRecordStart(LogLevel::Debug);
    record << "[Cabinet Synchronizer] ";
    if (!tag.empty()) record << "[" << tag << "] ";
    return record;
}

void ReportRefused(const CabinetInfo& cabinet, const std::shared_ptr<CabinetSynchronizationListener>& listener,
                   int32_t code, const std::string& text) {
    if (listener) listener->OnCabinetRefused(cabinet, code, text);
}

}  // namespace

// The body is moved to the worker when the entry is taken, so a running entry no longer holds it.
struct SynchronizationEntry {
    CabinetInfo cabinet;
    int32_t state = 1;  // 1 waiting, 2 being synchronized
    DataStreamPtr body;
    std::shared_ptr<CabinetSynchronizationListener> listener;
};

// The cabinets waiting or being uploaded, in enqueueing order.
class SynchronizationQueue {
public:
    explicit SynchronizationQueue(uint64_t capacity) : m_capacity(capacity) {}

    void EnqueueCabinet(const CabinetInfo& cabinet, const DataStreamPtr& body,
                        const std::shared_ptr<CabinetSynchronizationListener>& listener) {
        if (!body) {
            throw SpecificException<105>(
                "`anonymous-namespace'::SynchronizationQueue::EnqueueCabinet: null cabinet body provided.");
        }
        if (!cabinet.Id.IsPresent()) {
            throw SpecificException<105>(
                "`anonymous-namespace'::SynchronizationQueue::EnqueueCabinet: cabinet without identifier provided.");
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // Completion finds a cabinet by its Id: a second one in the queue
        // would stop a worker and leave the producer waiting for ever.
        for (const auto& entry : m_entries) {
            if (entry.cabinet.Id == cabinet.Id) {
                throw SpecificException<105>(
                    "`anonymous-namespace'::SynchronizationQueue::EnqueueCabinet: cabinet #" +
                    std::to_string(cabinet.Id.Value()) + " is already queued.");
            }
        }
        // An abort requested before this call does not refuse this cabinet. Only an abort that
        // arrives while this call waits for space throws 104, and the flag is then cleared so the
        // next enqueue goes ahead.
        m_abortRequested = false;
        // Wakes on a freed place, a raised capacity, a close or an abort.
        m_space.wait(lock, [&] { return m_entries.size() < m_capacity || m_closed || m_abortRequested; });
        if (m_abortRequested) {
            m_abortRequested = false;
            throw Exception(kAbortedText, kAbortedCode);
        }
        if (m_closed) {
            // Never dropped silently: the producer's listener hears of it.
            lock.unlock();
            ReportRefused(cabinet, listener, kAbortedCode, kAbortedText);
            return;
        }
        // New entries wait at the back, and workers scan from the front, so uploads start in
        // enqueue order.
        m_entries.push_back({cabinet, 1, body, listener});
        SyncLog("Queue") << "Added: cabinet #" << cabinet.Id.Value();
        m_work.notify_all();
    }

    // False when the worker is to end.
    bool WaitForCabinet(uint64_t client, SynchronizationEntry& taken) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // An unregistered worker leaves even while entries are waiting; those entries stay for
            // the remaining workers.
            if (m_closed || m_clients.count(client) == 0) return false;
            for (auto& entry : m_entries) {
                if (entry.state != 1) continue;
                // The entry is marked running but kept in the queue, so it still fills a place
                // until CompleteCabinet erases it.
                entry.state = 2;
                taken.cabinet = entry.cabinet;
                taken.listener = entry.listener;
                taken.body = std::move(entry.body);
                m_space.notify_one();
                return true;
            }
            m_work.wait(lock);
        }
    }

    // Matches by Id, which EnqueueCabinet keeps unique. An entry that is not running, or is not
    // found at all, throws InternalLogicConsistencyException with 102.
    void CompleteCabinet(const CabinetInfo& cabinet) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->cabinet.Id != cabinet.Id) continue;
            if (it->state != 2) {
                throw InternalLogicConsistencyException(
                    "`anonymous-namespace'::SynchronizationQueue::EraseProcessedCabinet: cabinet #" +
                        std::to_string(cabinet.Id.Value()) + " has unexpected state '" + std::to_string(it->state) +
                        "'",
                    102);
            }
            m_entries.erase(it);
            SyncLog("Queue") << "Erased: cabinet #" << cabinet.Id.Value();
            // Erasing frees a place, so producers blocked in EnqueueCabinet and callers of
            // WaitUntilDrained are woken.
            m_space.notify_all();
            return;
        }
        throw InternalLogicConsistencyException(
            "`anonymous-namespace'::SynchronizationQueue::EraseProcessedCabinet: cabinet #" +
                std::to_string(cabinet.Id.Value()) + " not found among being synchronized cabinets",
            102);
    }

    void RegisterClient(uint64_t client) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients.insert(client);
    }
    void UnregisterClient(uint64_t client) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients.erase(client);
        // Wakes every waiting worker, so the unregistered one sees its number gone and returns
        // false.
        m_work.notify_all();
    }
    void SetCapacity(uint64_t capacity) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_capacity = capacity;
        // A larger capacity may let blocked producers in at once; a smaller one only holds new
        // producers back, and entries already queued stay.
        m_space.notify_all();
    }
    void WaitUntilDrained() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns once every entry, running ones included, has been completed, or at once when the
        // queue is closed.
        m_space.wait(lock, [&] { return m_entries.empty() || m_closed; });
    }
    // Takes the waiting entries out; the running ones stay.
    std::vector<SynchronizationEntry> AbortWaitingCabinets() {
        std::vector<SynchronizationEntry> taken;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the lock, so a producer blocked for space throws instead of taking one of
            // the places freed here.
            m_abortRequested = true;
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                if (it->state == 1) {
                    // Bodies of the refused waiting entries are released at once.
                    it->body.reset();
                    taken.push_back(std::move(*it));
                    it = m_entries.erase(it);
                } else {
                    ++it;
                }
            }
        }
        m_space.notify_all();
        return taken;
    }
    // Closes the queue and hands back the entries nobody will upload.
    std::vector<SynchronizationEntry> Close() {
        std::vector<SynchronizationEntry> waiting;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A closed queue refuses later enqueues through their listeners and ends each worker's
            // WaitForCabinet. Unlike AbortWaitingCabinets, the entries returned here still hold
            // their bodies.
            m_closed = true;
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                if (it->state == 1) {
                    waiting.push_back(std::move(*it));
                    it = m_entries.erase(it);
                } else {
                    ++it;
                }
            }
        }
        m_work.notify_all();
        m_space.notify_all();
        return waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_space;
    std::condition_variable m_work;
    uint64_t m_capacity;
    bool m_closed = false;
    bool m_abortRequested = false;
    std::deque<SynchronizationEntry> m_entries;
    std::set<uint64_t> m_clients;
};

namespace {

class SynchronizationWorker {
public:
    SynchronizationWorker(SynchronizationQueue& queue, TransferCallbackHolder& holder, IByteCounter* counter,
                          const std::string& poolName, uint64_t number)
        : m_queue(queue),
          m_locator(holder.CreateCabinetLocator()),
          m_counter(counter),
          m_name(poolName + " Thread #" + std::to_string(number)),
          m_number(number) {
        // Registered before the thread starts, so the first WaitForCabinet finds this number and
        // does not end the worker at once.
        m_queue.RegisterClient(m_number);
    }
    ~SynchronizationWorker() { Stop(); }

    void Start() { m_thread = std::thread([this] { Run(); }); }
    // Unregisters and waits for the cabinet in hand to be finished.
    void Stop() {
        m_queue.UnregisterClient(m_number);
        // Join returns only after Run has left its loop, which happens between cabinets and never
        // inside an upload.
        if (m_thread.joinable()) m_thread.join();
    }
    OperationStatus TakeResult() {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        // Returns the kept failure and clears it, so each failure is raised only once.
        return std::exchange(m_result, OperationStatus());
    }
    void AbortCurrent() {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // The flag also reaches a stream set later for the same cabinet through SetCurrent; when
        // no stream is set yet, no result is recorded.
        m_abortRequested = true;
        const auto stream = m_current.lock();
        if (!stream) return;
        // Records 229 before aborting, unless a 115 is already kept.
        KeepResult({kTransferAbortedCode, "Transfer aborted"});
        stream->Abort();
    }

private:
    void KeepResult(const OperationStatus& status) {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        // Once kept, a 115 is never replaced; any other result is replaced by the latest failure.
        if (m_result.code != kRevisionCollisionCode) m_result = status;
    }
    void SetCurrent(const std::shared_ptr<AbortableDataStream>& stream) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // An abort that arrived before this stream was set, such as between the read and the write
        // stream, stops the new stream at once.
        if (m_abortRequested) stream->Abort();
        m_current = stream;
    }

    void Run() {
        SetCurrentThreadName(m_name);
        try {
            SynchronizationEntry entry;
            while (m_queue.WaitForCabinet(m_number, entry)) {
                SyncLog(m_name) << "Cabinet #" << entry.cabinet.Id.Value() << " being synchronized";
                {
                    std::lock_guard<std::mutex> lock(m_stateMutex);
                    // Each cabinet starts unaborted, so an abort aimed at the previous cabinet
                    // does not carry over.
                    m_abortRequested = false;
                }
                OperationStatus status;
                try {
                    Upload(entry.cabinet, entry.body);
                } catch (const Exception& failure) {
                    status = {failure.Code(), failure.what()};
                } catch (const std::exception& failure) {
                    // Standard exceptions that are not Exception are reported as 101.
                    status = {101, failure.what()};
                }
                if (status.code != 0) {
                    SyncLog(m_name) << "Cabinet #" << entry.cabinet.Id.Value() << " uploading failed: " << status.text;
                }
                // The body is released before the listener is told and before the entry is erased.
                entry.body.reset();
                std::lock_guard<std::mutex> lock(m_stateMutex);
                if (status.code == 0) {
                    SyncLog(m_name) << "Cabinet #" << entry.cabinet.Id.Value() << " committed";
                    // The listener runs under the state mutex, so a concurrent AbortCurrent waits
                    // until it returns.
                    if (entry.listener) entry.listener->OnCabinetCommitted(entry.cabinet);
                } else {
                    SyncLog(m_name) << "Cabinet #" << entry.cabinet.Id.Value() << " refused: " << status.text;
                    ReportRefused(entry.cabinet, entry.listener, status.code, status.text);
                    KeepResult(status);
                }
                // The entry is erased only after the listener has heard the outcome, so
                // WaitUntilDrained returns after every listener call.
                m_queue.CompleteCabinet(entry.cabinet);
                // Cleared so that a later AbortCurrent finds no stream until the next cabinet sets
                // one.
                m_current.reset();
                entry.listener.reset();
            }
            SyncLog(m_name) << "Thread exited gracefully";
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Error) << "[Cabinet Synchronizer] [" << m_name << "] Thread failed: "
                                            << failure.what();
        }
    }

    void Upload(const CabinetInfo& cabinet, const DataStreamPtr& body) {
        const std::string name = CabinetFileName::ToString(cabinet);
        SyncLog(m_name) << "Uploading started: cabinet #" << cabinet.Id.Value();
        // The body is read once into memory, checked there and written from there.
        auto source = std::make_shared<AbortableDataStream>(body);
        SetCurrent(source);
        std::shared_ptr<std::vector<uint8_t>> bytes;
        try {
            // Reads the body's occupied size in up to five attempts; an abort during the read
            // becomes 104.
            bytes = DownloadStreamToMemory(source, int64_t(source->GetOccupiedSize()), name, kUploadStreamAttempts);
        } catch (const AbortedStreamException&) {
            throw Exception(kAbortedText, kAbortedCode);
        }
        // An invalid body is refused with 519 before anything is written.
        if (!ValidateCabinetBytes(std::string(), bytes->data(), bytes->size(), name, CabinetReportMode::Log)) {
            throw Exception("Invalid cabinet " + name, 519);
        }
        // Each attempt writes the checked bytes, not the original body, so retries never read the
        // body again.
        auto held = std::make_shared<AbortableDataStream>(std::make_shared<SharedVectorReadStream>(name, bytes));
        SetCurrent(held);
        int unauthorized = 0;
        // unauthorized lives across all attempts, so UploadAttempt counts refused logins over the
        // whole upload.
        RunRetryable<NoConnectionException>([&] { UploadAttempt(cabinet, held, int64_t(bytes->size()), unauthorized); });
        SyncLog(m_name) << "Uploading finished: cabinet #" << cabinet.Id.Value();
    }

    void UploadAttempt(const CabinetInfo& cabinet, const DataStreamPtr& source, int64_t size, int& unauthorized) {
        DataStreamPtr writer;
        try {
            // Every attempt reuses the same held stream, so its transfer is rolled back first.
            source->RollbackTransfer();
            writer = m_locator->CreateCabinetWriter(cabinet);
            // Bytes are counted only when a counter was given.
            DataStreamPtr counted = m_counter ? std::make_shared<CountingWriteStream>(writer, *m_counter) : writer;
            TransferWithRetries(source, counted, OptionalByteCount(size), kUploadStreamAttempts);
        } catch (...) {
            // A writer opened in this attempt is closed before the failure is sorted.
            if (writer) CloseStreamQuietly(writer, kUploadStreamAttempts);
            try {
                // Rethrowing inside a nested try sorts the failure; types not caught here leave
                // unchanged.
                throw;
            } catch (const AbortedStreamException&) {
                throw Exception(kAbortedText, kAbortedCode);
            } catch (const UnauthorizedException& failure) {
                // A refused password does not heal: one more try, never an endless loop.
                if (++unauthorized >= 2) throw;
                // Example: the first refusal makes unauthorized 1 and becomes a
                // NoConnectionException, the type Upload passes to RunRetryable, so the attempt is
                // repeated. The second refusal makes it 2, and the UnauthorizedException leaves.
                throw NoConnectionException(failure.what(), failure.Code());
            }
        }
        // The writer is closed here only after a successful transfer, with the same attempt count.
        CloseStreamWithRetries(writer, kUploadStreamAttempts);
    }

    SynchronizationQueue& m_queue;
    // Each worker has its own locator, made by the holder over a new catalog.
    std::unique_ptr<ICabinetLocator> m_locator;
    IByteCounter* m_counter;
    std::string m_name;
    uint64_t m_number;
    std::thread m_thread;
    std::mutex m_stateMutex;
    bool m_abortRequested = false;
    // Weak, so the worker never keeps an ended upload's stream alive; AbortCurrent locks it to
    // reach the stream.
    std::weak_ptr<AbortableDataStream> m_current;
    std::mutex m_resultMutex;
    OperationStatus m_result;
};

}  // namespace

class SynchronizationPool {
public:
    SynchronizationPool(TransferCallbackHolder* holder, IByteCounter* counter, uint64_t threads, std::string name)
        : m_holder(holder), m_queue(2 * threads), m_counter(counter), m_name(std::move(name)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Grow(threads);
    }
    ~SynchronizationPool() {
        // Cabinets nobody will upload are refused, not forgotten.
        for (auto& entry : m_queue.Close()) {
            SyncLog("SynchronizationPool") << "Cabinet #" << entry.cabinet.Id.Value() << " refused: " << kAbortedText;
            ReportRefused(entry.cabinet, entry.listener, kAbortedCode, kAbortedText);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.clear();
    }

    // The caller holds the pool mutex. Failures of living workers come first, then those of
    // removed workers; all are cleared and at most one is thrown. Kept 229, 519, 115 throws 115;
    // kept 229, 519 throws 519; only 229s throw TransferAbortedException.
    void RaiseCollectedFailures() {
        std::vector<OperationStatus> kept;
        for (auto& worker : m_workers) {
            OperationStatus status = worker->TakeResult();
            if (status.code != 0) kept.push_back(status);
        }
        kept.insert(kept.end(), m_collected.begin(), m_collected.end());
        m_collected.clear();
        for (const auto& status : kept) {
            if (status.code == kRevisionCollisionCode) throw CriticalOperationException(status.text, status.code);
        }
        for (const auto& status : kept) {
            if (status.code != kTransferAbortedCode) throw CriticalOperationException(status.text, status.code);
        }
        if (!kept.empty()) throw TransferAbortedException("Transfer was aborted.");
    }

    SynchronizationQueue& Queue() { return m_queue; }
    std::mutex& Mutex() { return m_mutex; }

    uint64_t ThreadCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_workers.size();
    }

    void SetThreadCount(uint64_t count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Pending failures are raised before any change, so a throw here leaves the thread count
        // as it was.
        RaiseCollectedFailures();
        m_queue.SetCapacity(2 * count);
        LogRecordStart(LogLevel::Debug) << "[Cabinet Synchronizer] Change the number of threads from "
                                        << m_workers.size() << " to " << count;
        if (count > m_workers.size()) {
            Grow(count - m_workers.size());
            return;
        }
        while (m_workers.size() > count) {
            // Workers leave from the back; each Stop joins after its running cabinet while the
            // pool mutex is held.
            auto worker = std::move(m_workers.back());
            m_workers.pop_back();
            worker->Stop();
            OperationStatus status = worker->TakeResult();
            // A removed worker's failure is kept for the next RaiseCollectedFailures.
            if (status.code != 0) m_collected.push_back(status);
        }
    }

    void Abort() {
        // Waiting entries are refused before the pool lock is taken; this also throws out a
        // producer blocked in EnqueueCabinet.
        for (auto& entry : m_queue.AbortWaitingCabinets()) {
            SyncLog("SynchronizationPool") << "Cabinet #" << entry.cabinet.Id.Value() << " refused: " << kAbortedText;
            ReportRefused(entry.cabinet, entry.listener, kAbortedCode, kAbortedText);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& worker : m_workers) worker->AbortCurrent();
    }

private:
    // Pool mutex held.
    void Grow(uint64_t count) {
        // Every new worker is registered in its constructor before any of them starts. Numbers
        // keep rising, so a removed worker's number is never given to a new one.
        const size_t first = m_workers.size();
        for (uint64_t i = 0; i < count; ++i) {
            m_workers.push_back(
                std::make_unique<SynchronizationWorker>(m_queue, *m_holder, m_counter, m_name, m_nextNumber++));
        }
        for (size_t i = first; i < m_workers.size(); ++i) m_workers[i]->Start();
    }

    TransferCallbackHolder* m_holder;
    SynchronizationQueue m_queue;
    IByteCounter* m_counter;
    std::vector<std::unique_ptr<SynchronizationWorker>> m_workers;
    std::vector<OperationStatus> m_collected;
    std::mutex m_mutex;
    uint64_t m_nextNumber = 0;
    std::string m_name;
};

std::unique_ptr<ICabinetLocator> TransferCallbackHolder::CreateCabinetLocator() {
    // Each call makes a new catalog from the source.
    return ::CreateCabinetLocator(m_source->CreateCatalog());
}

CabinetSynchronizer::CabinetSynchronizer(TransferCallbackHolder* holder, IByteCounter* byteCounter,
                                         uint64_t threadCount, std::string name)
    : m_pool(std::make_unique<SynchronizationPool>(holder, byteCounter, threadCount == 0 ? 1 : threadCount,
                                                   std::move(name))) {}

CabinetSynchronizer::~CabinetSynchronizer() = default;

void CabinetSynchronizer::Abort() { m_pool->Abort(); }

void CabinetSynchronizer::SynchronizeCabinet(const CabinetInfo& cabinet, const DataStreamPtr& body,
                                             const std::shared_ptr<CabinetSynchronizationListener>& listener) {
    {
        // Failures are raised under the pool mutex, but the enqueue runs outside it, so a producer
        // blocked for space holds back neither Abort's worker loop nor ThreadCount nor
        // SetThreadCount.
        std::lock_guard<std::mutex> lock(m_pool->Mutex());
        m_pool->RaiseCollectedFailures();
    }
    m_pool->Queue().EnqueueCabinet(cabinet, body, listener);
}

void CabinetSynchronizer::WaitForCompletion() {
    // Waits without the pool mutex, then raises whatever the finished uploads left.
    m_pool->Queue().WaitUntilDrained();
    std::lock_guard<std::mutex> lock(m_pool->Mutex());
    m_pool->RaiseCollectedFailures();
}

void CabinetSynchronizer::SetThreadCount(uint64_t count) {
    // Zero and an unchanged count are ignored, so they raise no pending failure.
    if (count == 0 || count == m_pool->ThreadCount()) return;
    m_pool->SetThreadCount(count);
}
