/*
 * Wraps a catalog, and the streams it hands out, so that an Abort from another thread ends their
 * work. Each guarded call takes a recursive mutex and throws TransferAbortedException if an abort
 * is pending. It also turns a NoConnectionException of an aborted object into that same exception.
 * Each wrapper registers itself with an AbortRegistry that it holds only weakly. An abort is
 * confirmed, by unregistering and clearing the flag, either by Abort itself when it gets the lock
 * or by the call that meets the flag. Streams also stand between the inner stream and the caller's
 * callback, so an abort is noticed between pieces.
 */
#include "storage/catalog/InterruptibleCatalog.h"

#include <boost/thread/locks.hpp>
#include <type_traits>

#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"

namespace {

using InterruptibleLock = boost::unique_lock<boost::recursive_mutex>;

// Confirming drops the object from the registry, if the registry still exists, and clears the
// flag, so calls after the abort run normally again.
void ConfirmInterruptibleAbort(const std::weak_ptr<AbortRegistry>& registry, IAbortable* self,
                               std::atomic<bool>& aborted) {
    if (const auto alive = registry.lock()) alive->Unregister(self);
    aborted = false;
}

[[noreturn]] void ThrowTransferAborted() { throw TransferAbortedException("Transfer was aborted."); }

// The abort check made right after locking.
void CheckInterruptibleAbort(const std::weak_ptr<AbortRegistry>& registry, IAbortable* self,
                             std::atomic<bool>& aborted) {
    // A pending abort fails only this call, because the confirmation clears the flag for the next
    // one.
    if (!aborted) return;
    ConfirmInterruptibleAbort(registry, self, aborted);
    ThrowTransferAborted();
}

// A lost connection of an aborted object is the abort itself.
template <typename Call>
auto ConvertInterruptibleFailure(const std::weak_ptr<AbortRegistry>& registry, IAbortable* self,
                                 std::atomic<bool>& aborted, const Call& call) {
    // call() may return void; the deduced return type lets one wrapper serve both void and
    // value-returning calls.
    try {
        return call();
    } catch (const NoConnectionException&) {
        // A lost connection while no abort is pending passes on unchanged, for the caller to
        // retry.
        if (!aborted) throw;
        ConfirmInterruptibleAbort(registry, self, aborted);
        ThrowTransferAborted();
    } catch (const TransferAbortedException&) {
        // The abort reached this call through an object it called: the call
        // has ended by it, so it is confirmed here too. Otherwise the aborting
        // thread would wait for a confirmation that no later call may bring.
        if (aborted) ConfirmInterruptibleAbort(registry, self, aborted);
        throw;
    }
}

// Abort from any thread: tries the lock, never waits for it.
void AbortInterruptible(boost::recursive_mutex& lock, const std::weak_ptr<AbortRegistry>& registry,
                        IAbortable* self, std::atomic<bool>& aborted, IAbortable* inner, bool flagFirst) {
    // try_lock keeps Abort from waiting behind a running call. When it fails, the flag stays set,
    // and that call or the next guarded one confirms it.
    const bool locked = lock.try_lock();
    // Streams raise the flag before aborting the inner object, so a piece that the running
    // transfer hands over during the inner abort already throws. Catalogs raise it only after the
    // inner Abort returns.
    if (flagFirst) aborted = true;
    if (inner != nullptr) inner->Abort();
    aborted = true;
    // With the lock obtained, the abort is confirmed at once, so an object aborted while idle is
    // only unregistered, and its next call is not refused.
    if (locked) {
        ConfirmInterruptibleAbort(registry, self, aborted);
        lock.unlock();
    }
}

// The stream hands itself to the inner Transfer as the callback, so every piece passes through
// Checked. An abort between pieces then throws into the inner stream's Transfer.
class InterruptibleDataStream : public IDataStream, public ITransferCallback {
public:
    InterruptibleDataStream(DataStreamPtr inner, std::weak_ptr<AbortRegistry> registry)
        : m_inner(std::move(inner)), m_registry(std::move(registry)) {}

    template <typename Call>
    auto Checked(const Call& call) {
        // The mutex is recursive because the inner Transfer calls back into OnDataTransfered or
        // OnNewDataRequested on the thread that already holds it from Transfer.
        InterruptibleLock lock(m_lock);
        CheckInterruptibleAbort(m_registry, this, m_aborted);
        return ConvertInterruptibleFailure(m_registry, this, m_aborted, call);
    }
    template <typename Call>
    auto Plain(const Call& call) {
        InterruptibleLock lock(m_lock);
        return call();
    }

    void Abort() override { AbortInterruptible(m_lock, m_registry, this, m_aborted, m_inner.get(), true); }
    // The lock is held for the whole inner transfer, so Abort's try_lock fails meanwhile, and the
    // next callback meets the raised flag.
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        return Checked([&] {
            // The caller's callback is kept for this transfer only; its pieces reach it through
            // this object's callback methods.
            m_outer = &callback;
            return m_inner->Transfer(*this, count);
        });
    }
    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override {
        return Checked([&] { return m_outer->OnDataTransfered(data, size); });
    }
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override {
        return Checked([&] { return m_outer->OnNewDataRequested(buffer, size); });
    }
    uint64_t GetOccupiedSize() override {
        // Checked like Transfer, so a pending abort refuses this call too.
        return Checked([&] { return m_inner->GetOccupiedSize(); });
    }
    void StartTransfer() override { Plain([&] { m_inner->StartTransfer(); }); }
    void EndTransfer() override { Plain([&] { m_inner->EndTransfer(); }); }
    void RollbackTransfer() override { Plain([&] { m_inner->RollbackTransfer(); }); }
    bool Skip(int64_t count) override { return Plain([&] { return m_inner->Skip(count); }); }
    void Close() override { Plain([&] { m_inner->Close(); }); }
    void Stop() override { Plain([&] { m_inner->Stop(); }); }
    DataStreamState GetState() override { return Plain([&] { return m_inner->GetState(); }); }
    std::string GetName() override { return Plain([&] { return m_inner->GetName(); }); }

private:
    DataStreamPtr m_inner;
    ITransferCallback* m_outer = nullptr;
    std::weak_ptr<AbortRegistry> m_registry;
    std::atomic<bool> m_aborted{false};
    boost::recursive_mutex m_lock;
};

}  // namespace

// The registry holds a shared pointer to the stream, while the stream holds the registry only
// weakly. With the registry gone, the stream is returned unregistered, and registry aborts never
// reach it.
DataStreamPtr MakeInterruptibleDataStream(DataStreamPtr inner, const std::weak_ptr<AbortRegistry>& registry) {
    auto stream = std::make_shared<InterruptibleDataStream>(std::move(inner), registry);
    if (const auto alive = registry.lock()) alive->Register(stream);
    return stream;
}

CatalogPtr InterruptibleCatalog::Create(CatalogPtr inner, IAbortable* innerAbortable,
                                        std::weak_ptr<AbortRegistry> registry) {
    auto catalog = std::make_shared<InterruptibleCatalog>(std::move(inner), innerAbortable, registry);
    // The aliasing constructor shares ownership with the catalog while pointing at its IAbortable
    // part.
    if (const auto alive = registry.lock()) alive->Register(std::shared_ptr<IAbortable>(catalog, catalog.get()));
    return catalog;
}

InterruptibleCatalog::InterruptibleCatalog(CatalogPtr inner, IAbortable* innerAbortable,
                                           std::weak_ptr<AbortRegistry> registry)
    : m_inner(std::move(inner)), m_innerAbortable(innerAbortable), m_registry(std::move(registry)) {}

void InterruptibleCatalog::Abort() {
    // A null m_innerAbortable is skipped; unlike a stream, the flag is raised only after the inner
    // object has been aborted.
    AbortInterruptible(m_lock, m_registry, this, m_aborted, m_innerAbortable, false);
}

template <typename Call>
auto InterruptibleCatalog::Guarded(const Call& call) {
    InterruptibleLock lock(m_lock);
    CheckInterruptibleAbort(m_registry, this, m_aborted);
    return ConvertInterruptibleFailure(m_registry, this, m_aborted, call);
}

std::vector<FileInfo> InterruptibleCatalog::List(const SharedPath& folder) {
    return Guarded([&] { return m_inner->List(folder); });
}
void InterruptibleCatalog::CreateFolder(const SharedPath& path) { Guarded([&] { m_inner->CreateFolder(path); }); }
void InterruptibleCatalog::RemoveFile(const SharedPath& path) { Guarded([&] { m_inner->RemoveFile(path); }); }
void InterruptibleCatalog::RemoveFolder(const SharedPath& path) { Guarded([&] { m_inner->RemoveFolder(path); }); }
void InterruptibleCatalog::RenameFile(const SharedPath& from, const SharedPath& to) {
    Guarded([&] { m_inner->RenameFile(from, to); });
}
void InterruptibleCatalog::RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) {
    Guarded([&] { m_inner->RenameFolder(from, to, overwrite); });
}
bool InterruptibleCatalog::FolderExists(const SharedPath& path) {
    return Guarded([&] { return m_inner->FolderExists(path); });
}
DataStreamPtr InterruptibleCatalog::CreateFileReader(const SharedPath& path) {
    // Opening is checked for a pending abort but not converted, so a failure while opening passes
    // on unchanged. The returned stream registers on its own and is aborted apart from the
    // catalog.
    InterruptibleLock lock(m_lock);
    CheckInterruptibleAbort(m_registry, this, m_aborted);
    return MakeInterruptibleDataStream(m_inner->CreateFileReader(path), m_registry);
}
DataStreamPtr InterruptibleCatalog::CreateFileWriter(const SharedPath& path) {
    InterruptibleLock lock(m_lock);
    CheckInterruptibleAbort(m_registry, this, m_aborted);
    return MakeInterruptibleDataStream(m_inner->CreateFileWriter(path), m_registry);
}
bool InterruptibleCatalog::FileExists(const SharedPath& path) {
    return Guarded([&] { return m_inner->FileExists(path); });
}
bool InterruptibleCatalog::GetFileInfo(const SharedPath& path, FileInfo& info) {
    return Guarded([&] { return m_inner->GetFileInfo(path, info); });
}
void InterruptibleCatalog::CreateMarker(const SharedPath& path) { Guarded([&] { m_inner->CreateMarker(path); }); }
void InterruptibleCatalog::RemoveMarker(const SharedPath& path) { Guarded([&] { m_inner->RemoveMarker(path); }); }
void InterruptibleCatalog::RenameMarker(const SharedPath& from, const SharedPath& to) {
    Guarded([&] { m_inner->RenameMarker(from, to); });
}
bool InterruptibleCatalog::MarkerExists(const SharedPath& path) {
    return Guarded([&] { return m_inner->MarkerExists(path); });
}

namespace SynchronizationLegacy {

CatalogPtr InterruptibleCatalog::Create(CatalogPtr inner, IAbortable* innerAbortable,
                                        std::weak_ptr<AbortRegistry> registry) {
    auto catalog = std::make_shared<InterruptibleCatalog>(std::move(inner), innerAbortable, registry);
    if (const auto alive = registry.lock()) alive->Register(std::shared_ptr<IAbortable>(catalog, catalog.get()));
    return catalog;
}

InterruptibleCatalog::InterruptibleCatalog(CatalogPtr inner, IAbortable* innerAbortable,
                                           std::weak_ptr<AbortRegistry> registry)
    : m_inner(std::move(inner)), m_innerAbortable(innerAbortable), m_registry(std::move(registry)) {}

void InterruptibleCatalog::Abort() {
    AbortInterruptible(m_lock, m_registry, this, m_aborted, m_innerAbortable, false);
}

template <typename Call>
auto InterruptibleCatalog::Guarded(const Call& call) {
    InterruptibleLock lock(m_lock);
    CheckInterruptibleAbort(m_registry, this, m_aborted);
    return ConvertInterruptibleFailure(m_registry, this, m_aborted, call);
}

// Descend and Ascend go through Guarded like the other calls, so a pending abort also refuses a
// move of the current folder.
void InterruptibleCatalog::Descend(const std::string& name, bool createIfMissing) {
    Guarded([&] { m_inner->Descend(name, createIfMissing); });
}
void InterruptibleCatalog::Ascend() { Guarded([&] { m_inner->Ascend(); }); }
std::vector<FileInfo> InterruptibleCatalog::List() { return Guarded([&] { return m_inner->List(); }); }
void InterruptibleCatalog::CreateFolder(const std::string& name) { Guarded([&] { m_inner->CreateFolder(name); }); }
void InterruptibleCatalog::RemoveFile(const std::string& name) { Guarded([&] { m_inner->RemoveFile(name); }); }
void InterruptibleCatalog::RenameFile(const std::string& from, const std::string& to) {
    Guarded([&] { m_inner->RenameFile(from, to); });
}
void InterruptibleCatalog::RemoveFolder(const std::string& name) { Guarded([&] { m_inner->RemoveFolder(name); }); }
void InterruptibleCatalog::RenameFolder(const std::string& from, const std::string& to, bool overwrite) {
    Guarded([&] { m_inner->RenameFolder(from, to, overwrite); });
}
bool InterruptibleCatalog::FolderExists(const std::string& name) {
    return Guarded([&] { return m_inner->FolderExists(name); });
}
DataStreamPtr InterruptibleCatalog::CreateFileReader(const std::string& name) {
    InterruptibleLock lock(m_lock);
    CheckInterruptibleAbort(m_registry, this, m_aborted);
    // As in the path-based catalog, the new stream is wrapped and registered apart from this
    // catalog.
    return MakeInterruptibleDataStream(m_inner->CreateFileReader(name), m_registry);
}
DataStreamPtr InterruptibleCatalog::CreateFileWriter(const std::string& name) {
    InterruptibleLock lock(m_lock);
    CheckInterruptibleAbort(m_registry, this, m_aborted);
    return MakeInterruptibleDataStream(m_inner->CreateFileWriter(name), m_registry);
}
bool InterruptibleCatalog::FileExists(const std::string& name) {
    return Guarded([&] { return m_inner->FileExists(name); });
}
bool InterruptibleCatalog::GetFileInfo(const std::string& name, FileInfo& info) {
    return Guarded([&] { return m_inner->GetFileInfo(name, info); });
}
void InterruptibleCatalog::CreateMarker(const std::string& name) { Guarded([&] { m_inner->CreateMarker(name); }); }
void InterruptibleCatalog::RemoveMarker(const std::string& name) { Guarded([&] { m_inner->RemoveMarker(name); }); }
void InterruptibleCatalog::RenameMarker(const std::string& from, const std::string& to) {
    Guarded([&] { m_inner->RenameMarker(from, to); });
}
bool InterruptibleCatalog::MarkerExists(const std::string& name) {
    return Guarded([&] { return m_inner->MarkerExists(name); });
}

}  // namespace SynchronizationLegacy
