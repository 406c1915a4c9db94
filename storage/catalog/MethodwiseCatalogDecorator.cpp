/*
 * Reports catalog and stream calls to a handler, in two variants. In the path-based decorator,
 * each catalog call runs inside Report with a short-lived MethodwiseCatalogRecreator. Each reader
 * or writer it opens is wrapped in MethodwiseDataStream, which passes itself to the inner stream
 * as the transfer callback, so callbacks are reported too, nested inside the Transfer that caused
 * them. That stream tracks a position and a rollback point, so a handler's Recreate can build a
 * new catalog, reopen the file and skip to where the transfer began. The SynchronizationLegacy
 * decorator reports through MethodwiseLegacyReport without recreation.
 */
#include "storage/catalog/MethodwiseCatalogDecorator.h"

#include <type_traits>

#include "base/Exception.h"

namespace {

// Handed to the handler for catalog-level calls; recreating here only swaps the decorated catalog,
// since no stream has to be reopened.
class MethodwiseCatalogRecreator : public IDecorateeRecreator {
public:
    explicit MethodwiseCatalogRecreator(MethodwiseCatalogDecorator& decorator) : m_decorator(decorator) {}
    void Recreate() override { m_decorator.RecreateDecoratee(); }

private:
    MethodwiseCatalogDecorator& m_decorator;
};

// A stream handed out by the decorator: every call goes to the handler.
class MethodwiseDataStream : public IDataStream, public ITransferCallback, public IDecorateeRecreator {
public:
    // `listedSize` of a reader opened with CreateListedFileReader, -1 otherwise.
    MethodwiseDataStream(int32_t mode, SharedPath path, MethodwiseCatalogDecorator& decorator, DataStreamPtr inner,
                         int64_t listedSize = -1)
        : m_mode(mode),
          m_path(std::move(path)),
          m_decorator(decorator),
          m_keepDecorator(decorator.weak_from_this().lock()),
          m_inner(std::move(inner)),
          m_listedSize(listedSize) {}

    // Stream calls are reported with this stream as the recreator, so a handler's Recreate reopens
    // this very stream as well as the catalog.
    template <typename Call>
    auto Report(CatalogMethod method, const Call& call) {
        return m_decorator.Report(method, *this, call);
    }

    // Aborts the inner stream first, then the creator too when one was supplied.
    void Abort() override {
        Report(CatalogMethod::Abort, [&] {
            m_inner->Abort();
            if (ICatalogCreator* creator = m_decorator.Creator()) creator->Abort();
        });
    }
    // m_outer is stored before the call because the inner stream calls back into this object's
    // OnDataTransfered and OnNewDataRequested, which forward to it; those callback reports
    // therefore nest inside the Transfer report. m_used is set only when the inner Transfer
    // returns without throwing.
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        m_outer = &callback;
        return Report(CatalogMethod::Transfer, [&] {
            const int64_t moved = m_inner->Transfer(*this, count);
            m_used = true;
            return moved;
        });
    }
    // The rollback point is taken before reporting, from the position this stream has counted, and
    // it is where Recreate will reopen the stream.
    void StartTransfer() override {
        m_rollbackPoint = m_position;
        Report(CatalogMethod::StartTransfer, [&] { m_inner->StartTransfer(); });
    }
    void EndTransfer() override { Report(CatalogMethod::EndTransfer, [&] { m_inner->EndTransfer(); }); }
    // The position goes back even when the call is not forwarded. After Recreate, m_used is false
    // and the new inner stream already stands at the rollback point through its Skip, and it has
    // been given no StartTransfer, so the rollback stays local.
    void RollbackTransfer() override {
        m_position = m_rollbackPoint;
        if (!m_used) return;  // nothing moved since the stream was opened
        Report(CatalogMethod::RollbackTransfer, [&] { m_inner->RollbackTransfer(); });
    }
    // Both counters move before the call, so the skipped bytes count as passed and a later
    // recreation reopens past them.
    bool Skip(int64_t count) override {
        m_position += count;
        m_rollbackPoint = m_position;
        return Report(CatalogMethod::Skip, [&] { return m_inner->Skip(count); });
    }
    void Close() override { Report(CatalogMethod::Close, [&] { m_inner->Close(); }); }
    void Stop() override { Report(CatalogMethod::Stop, [&] { m_inner->Stop(); }); }
    // GetState and GetName go straight to the inner stream and are never reported.
    DataStreamState GetState() override { return m_inner->GetState(); }
    std::string GetName() override { return m_inner->GetName(); }
    uint64_t GetOccupiedSize() override {
        return Report(CatalogMethod::GetOccupiedSize, [&] { return m_inner->GetOccupiedSize(); });
    }

    // Valid only while a Transfer is running, since m_outer is the callback that Transfer saved.
    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override {
        m_position += static_cast<int64_t>(size);
        m_used = true;
        return Report(CatalogMethod::OnDataTransfered, [&] { return m_outer->OnDataTransfered(data, size); });
    }
    // Requests for new data mark the stream used but do not move the position.
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override {
        m_used = true;
        return Report(CatalogMethod::OnNewDataRequested, [&] { return m_outer->OnNewDataRequested(buffer, size); });
    }

    // Recreates the catalog and reopens this stream at its rollback point.
    void Recreate() override {
        // Throws through RecreateDecoratee when no creator was supplied. The catalog is replaced
        // first so the reopen below goes to the new one. Mode 0 reopens a reader, the listed
        // reader when a listed size was kept, and mode 1 a writer. The new stream is then skipped
        // to the rollback point. For example, a transfer started at 4096 that failed at 5000
        // resumes from 4096, and a following RollbackTransfer sets the position back to 4096
        // without reaching the new stream.
        m_decorator.RecreateDecoratee();
        if (m_mode == 0) {
            m_inner = m_listedSize >= 0 ? m_decorator.CreateListedFileReader(m_path, uint64_t(m_listedSize))
                                        : m_decorator.CreateFileReader(m_path);
        }
        if (m_mode == 1) m_inner = m_decorator.CreateFileWriter(m_path);
        m_used = false;
        m_inner->Skip(m_rollbackPoint);
    }

    int64_t Position() const { return m_position; }
    int64_t RollbackPoint() const { return m_rollbackPoint; }

private:

    // 0 for readers and 1 for writers, as set by the decorator's Create methods; it picks what
    // Recreate reopens.
    int32_t m_mode;
    SharedPath m_path;
    MethodwiseCatalogDecorator& m_decorator;
    // Keeps the decorator alive when it is owned by a shared pointer; empty otherwise, since
    // weak_from_this then has nothing to lock.
    std::shared_ptr<MethodwiseCatalogDecorator> m_keepDecorator;
    DataStreamPtr m_inner;
    // Negative when the stream came from CreateFileReader rather than CreateListedFileReader.
    int64_t m_listedSize;
    ITransferCallback* m_outer = nullptr;
    // Bytes counted through OnDataTransfered and Skip; m_rollbackPoint holds its value at the last
    // StartTransfer or Skip.
    int64_t m_position = 0;
    int64_t m_rollbackPoint = 0;
    // Set by any transfer or callback and cleared by Recreate; it decides whether RollbackTransfer
    // is forwarded.
    bool m_used = false;
};

}  // namespace

// The creator may be null; the decorator then works as usual until something asks for recreation,
// which throws.
MethodwiseCatalogDecorator::MethodwiseCatalogDecorator(CatalogPtr decorated,
                                                       std::shared_ptr<ICatalogMethodHandler> handler,
                                                       std::unique_ptr<ICatalogCreator> creator)
    : m_decorated(std::move(decorated)), m_handler(std::move(handler)), m_creator(std::move(creator)) {}

// A new recreator lives on the stack for each call, which is why a recreator is usable only during
// OnMethodFailed.
template <typename Call>
auto MethodwiseCatalogDecorator::ReportCatalogCall(CatalogMethod method, const Call& call) {
    MethodwiseCatalogRecreator recreator(*this);
    return Report(method, recreator, call);
}

// Streams already handed out keep their inner streams from the old catalog until they recreate
// themselves.
void MethodwiseCatalogDecorator::RecreateDecoratee() {
    if (!m_creator) {
        ThrowSpecificException106(MessageStream() << "MethodwiseCatalogDecorator::RecreateDecoratee"
                                                  << ": catalog creator is not supplied.");
    }
    m_decorated = m_creator->CreateCatalog();
}

std::vector<FileInfo> MethodwiseCatalogDecorator::List(const SharedPath& folder) {
    return ReportCatalogCall(CatalogMethod::List, [&] { return m_decorated->List(folder); });
}
void MethodwiseCatalogDecorator::CreateFolder(const SharedPath& path) {
    ReportCatalogCall(CatalogMethod::CreateFolder, [&] { m_decorated->CreateFolder(path); });
}
void MethodwiseCatalogDecorator::RemoveFile(const SharedPath& path) {
    ReportCatalogCall(CatalogMethod::RemoveFile, [&] { m_decorated->RemoveFile(path); });
}
void MethodwiseCatalogDecorator::RemoveFolder(const SharedPath& path) {
    ReportCatalogCall(CatalogMethod::RemoveFolder, [&] { m_decorated->RemoveFolder(path); });
}
void MethodwiseCatalogDecorator::RenameFile(const SharedPath& from, const SharedPath& to) {
    ReportCatalogCall(CatalogMethod::RenameFile, [&] { m_decorated->RenameFile(from, to); });
}
void MethodwiseCatalogDecorator::RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) {
    ReportCatalogCall(CatalogMethod::RenameFolder, [&] { m_decorated->RenameFolder(from, to, overwrite); });
}
bool MethodwiseCatalogDecorator::FolderExists(const SharedPath& path) {
    return ReportCatalogCall(CatalogMethod::FolderExists, [&] { return m_decorated->FolderExists(path); });
}
// The decorated reader is opened inside the reported call, so a failure to open is reported as a
// CreateFileReader failure. The handler may recreate the catalog before the exception propagates.
DataStreamPtr MethodwiseCatalogDecorator::CreateFileReader(const SharedPath& path) {
    return ReportCatalogCall(CatalogMethod::CreateFileReader, [&]() -> DataStreamPtr {
        return std::make_shared<MethodwiseDataStream>(0, path, *this, m_decorated->CreateFileReader(path));
    });
}
// Reported under the same method as a plain reader. The listed size is kept in the stream so that
// a recreation reopens with the listed reader again.
DataStreamPtr MethodwiseCatalogDecorator::CreateListedFileReader(const SharedPath& path, uint64_t listedSize) {
    return ReportCatalogCall(CatalogMethod::CreateFileReader, [&]() -> DataStreamPtr {
        return std::make_shared<MethodwiseDataStream>(0, path, *this,
                                                      m_decorated->CreateListedFileReader(path, listedSize),
                                                      static_cast<int64_t>(listedSize));
    });
}
// Mode 1 makes a later Recreate reopen a writer.
DataStreamPtr MethodwiseCatalogDecorator::CreateFileWriter(const SharedPath& path) {
    return ReportCatalogCall(CatalogMethod::CreateFileWriter, [&]() -> DataStreamPtr {
        return std::make_shared<MethodwiseDataStream>(1, path, *this, m_decorated->CreateFileWriter(path));
    });
}
void MethodwiseCatalogDecorator::CopyListedFile(const SharedPath& path, uint64_t listedSize,
                                                const DataStreamPtr& writer, uint64_t attempts) {
    ReportCatalogCall(CatalogMethod::CreateFileReader,
                      [&] { m_decorated->CopyListedFile(path, listedSize, writer, attempts); });
}
bool MethodwiseCatalogDecorator::FileExists(const SharedPath& path) {
    return ReportCatalogCall(CatalogMethod::FileExists, [&] { return m_decorated->FileExists(path); });
}
bool MethodwiseCatalogDecorator::GetFileInfo(const SharedPath& path, FileInfo& info) {
    return ReportCatalogCall(CatalogMethod::GetFileInfo, [&] { return m_decorated->GetFileInfo(path, info); });
}
void MethodwiseCatalogDecorator::CreateMarker(const SharedPath& path) {
    ReportCatalogCall(CatalogMethod::CreateMarker, [&] { m_decorated->CreateMarker(path); });
}
void MethodwiseCatalogDecorator::RemoveMarker(const SharedPath& path) {
    ReportCatalogCall(CatalogMethod::RemoveMarker, [&] { m_decorated->RemoveMarker(path); });
}
void MethodwiseCatalogDecorator::RenameMarker(const SharedPath& from, const SharedPath& to) {
    ReportCatalogCall(CatalogMethod::RenameMarker, [&] { m_decorated->RenameMarker(from, to); });
}
bool MethodwiseCatalogDecorator::MarkerExists(const SharedPath& path) {
    return ReportCatalogCall(CatalogMethod::MarkerExists, [&] { return m_decorated->MarkerExists(path); });
}

namespace SynchronizationLegacy {

namespace {

// Reports one call; the handler is held for the call's whole duration.
template <typename Call>
auto MethodwiseLegacyReport(const std::shared_ptr<ICatalogMethodHandler>& shared, CatalogMethod method,
                            const Call& call) {
    const std::shared_ptr<ICatalogMethodHandler> handler = shared;
    handler->BeforeMethod(method);
    // The legacy handler's OnMethodFailed gets no recreator; only a std::exception reaches it, and
    // the exception is rethrown after it returns.
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            handler->AfterMethod(method);
        } else {
            auto result = call();
            handler->AfterMethod(method);
            return result;
        }
    } catch (const std::exception&) {
        handler->OnMethodFailed(method);
        throw;
    } catch (...) {
        handler->AfterMethod(method);
        throw;
    }
}

// Wraps a legacy stream. Every call, GetState and GetName included, and every callback from the
// inner stream is reported, with m_outer holding the callback of the running Transfer, but no
// position is tracked.
class MethodwiseLegacyDataStream : public IDataStream, public ITransferCallback {
public:
    MethodwiseLegacyDataStream(DataStreamPtr inner, std::shared_ptr<ICatalogMethodHandler> handler)
        : m_inner(std::move(inner)), m_handler(std::move(handler)) {}

    template <typename Call>
    auto Report(CatalogMethod method, const Call& call) {
        return MethodwiseLegacyReport(m_handler, method, call);
    }

    void Abort() override { Report(CatalogMethod::Abort, [&] { m_inner->Abort(); }); }
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        m_outer = &callback;
        return Report(CatalogMethod::Transfer, [&] { return m_inner->Transfer(*this, count); });
    }
    void StartTransfer() override { Report(CatalogMethod::StartTransfer, [&] { m_inner->StartTransfer(); }); }
    void EndTransfer() override { Report(CatalogMethod::EndTransfer, [&] { m_inner->EndTransfer(); }); }
    void RollbackTransfer() override {
        Report(CatalogMethod::RollbackTransfer, [&] { m_inner->RollbackTransfer(); });
    }
    bool Skip(int64_t count) override { return Report(CatalogMethod::Skip, [&] { return m_inner->Skip(count); }); }
    void Close() override { Report(CatalogMethod::Close, [&] { m_inner->Close(); }); }
    void Stop() override { Report(CatalogMethod::Stop, [&] { m_inner->Stop(); }); }
    DataStreamState GetState() override { return Report(CatalogMethod::GetState, [&] { return m_inner->GetState(); }); }
    std::string GetName() override { return Report(CatalogMethod::GetName, [&] { return m_inner->GetName(); }); }
    uint64_t GetOccupiedSize() override {
        return Report(CatalogMethod::GetOccupiedSize, [&] { return m_inner->GetOccupiedSize(); });
    }
    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override {
        return Report(CatalogMethod::OnDataTransfered, [&] { return m_outer->OnDataTransfered(data, size); });
    }
    uint64_t OnNewDataRequested(uint8_t* buffer, uint64_t size) override {
        return Report(CatalogMethod::OnNewDataRequested, [&] { return m_outer->OnNewDataRequested(buffer, size); });
    }

private:

    DataStreamPtr m_inner;
    // A share of the decorator's handler, so the handler stays alive as long as any stream does.
    std::shared_ptr<ICatalogMethodHandler> m_handler;
    ITransferCallback* m_outer = nullptr;
};

}  // namespace

MethodwiseCatalogDecorator::MethodwiseCatalogDecorator(CatalogPtr decorated,
                                                       std::shared_ptr<ICatalogMethodHandler> handler)
    : m_decorated(std::move(decorated)), m_handler(std::move(handler)) {}

void MethodwiseCatalogDecorator::Descend(const std::string& name, bool createIfMissing) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::Descend, [&] { m_decorated->Descend(name, createIfMissing); });
}
void MethodwiseCatalogDecorator::Ascend() {
    MethodwiseLegacyReport(m_handler, CatalogMethod::Ascend, [&] { m_decorated->Ascend(); });
}
std::vector<FileInfo> MethodwiseCatalogDecorator::List() {
    return MethodwiseLegacyReport(m_handler, CatalogMethod::List, [&] { return m_decorated->List(); });
}
void MethodwiseCatalogDecorator::CreateFolder(const std::string& name) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::CreateFolder, [&] { m_decorated->CreateFolder(name); });
}
void MethodwiseCatalogDecorator::RemoveFile(const std::string& name) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::RemoveFile, [&] { m_decorated->RemoveFile(name); });
}
void MethodwiseCatalogDecorator::RenameFile(const std::string& from, const std::string& to) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::RenameFile, [&] { m_decorated->RenameFile(from, to); });
}
void MethodwiseCatalogDecorator::RemoveFolder(const std::string& name) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::RemoveFolder, [&] { m_decorated->RemoveFolder(name); });
}
void MethodwiseCatalogDecorator::RenameFolder(const std::string& from, const std::string& to, bool overwrite) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::RenameFolder,
                           [&] { m_decorated->RenameFolder(from, to, overwrite); });
}
bool MethodwiseCatalogDecorator::FolderExists(const std::string& name) {
    return MethodwiseLegacyReport(m_handler, CatalogMethod::FolderExists, [&] { return m_decorated->FolderExists(name); });
}
// Each stream gets its own share of the handler; the decorator itself is not kept alive by the
// stream.
DataStreamPtr MethodwiseCatalogDecorator::CreateFileReader(const std::string& name) {
    return MethodwiseLegacyReport(m_handler, CatalogMethod::CreateFileReader, [&]() -> DataStreamPtr {
        return std::make_shared<MethodwiseLegacyDataStream>(m_decorated->CreateFileReader(name), m_handler);
    });
}
DataStreamPtr MethodwiseCatalogDecorator::CreateFileWriter(const std::string& name) {
    return MethodwiseLegacyReport(m_handler, CatalogMethod::CreateFileWriter, [&]() -> DataStreamPtr {
        return std::make_shared<MethodwiseLegacyDataStream>(m_decorated->CreateFileWriter(name), m_handler);
    });
}
bool MethodwiseCatalogDecorator::FileExists(const std::string& name) {
    return MethodwiseLegacyReport(m_handler, CatalogMethod::FileExists, [&] { return m_decorated->FileExists(name); });
}
bool MethodwiseCatalogDecorator::GetFileInfo(const std::string& name, FileInfo& info) {
    return MethodwiseLegacyReport(m_handler, CatalogMethod::GetFileInfo,
                                  [&] { return m_decorated->GetFileInfo(name, info); });
}
void MethodwiseCatalogDecorator::CreateMarker(const std::string& name) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::CreateMarker, [&] { m_decorated->CreateMarker(name); });
}
void MethodwiseCatalogDecorator::RemoveMarker(const std::string& name) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::RemoveMarker, [&] { m_decorated->RemoveMarker(name); });
}
void MethodwiseCatalogDecorator::RenameMarker(const std::string& from, const std::string& to) {
    MethodwiseLegacyReport(m_handler, CatalogMethod::RenameMarker, [&] { m_decorated->RenameMarker(from, to); });
}
bool MethodwiseCatalogDecorator::MarkerExists(const std::string& name) {
    return MethodwiseLegacyReport(m_handler, CatalogMethod::MarkerExists, [&] { return m_decorated->MarkerExists(name); });
}

}  // namespace SynchronizationLegacy
