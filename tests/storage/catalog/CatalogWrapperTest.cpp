/*
 * Tests the catalog wrappers: the method-name lookup, the decorator that reports each catalog and
 * stream call to a handler, the read-only wrapper, and the interruptible wrapper with its abort
 * registry. RecordingHandler logs each notification and can refuse a method or ask for the wrapped
 * catalog to be rebuilt, so the tests can compare the exact event order. The interruptible tests
 * run a call on a second thread and wait on atomic flags with bounded loops, so a stuck call fails
 * the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/thread/thread.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogMethod.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/InterruptibleCatalog.h"
#include "storage/catalog/MemoryCatalog.h"
#include "storage/catalog/ReadOnlyCatalog.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/TextFile.h"

namespace {

using namespace catalogtest;

// Records every notification as "before 9", "after 9", "failed 9".
class RecordingHandler : public ICatalogMethodHandler {
public:
    void BeforeMethod(CatalogMethod m) override {
        events.push_back("before " + GetMethodName(m));
        // The refusal is thrown after logging, so a refused call shows a "before" line with no
        // "after" or "failed" line.
        if (m == refused) throw SynchronizationException("refused", 215);
    }
    void AfterMethod(CatalogMethod m) override { events.push_back("after " + GetMethodName(m)); }
    void OnMethodFailed(CatalogMethod m, IDecorateeRecreator& recreator) override {
        events.push_back("failed " + GetMethodName(m));
        // Rebuilds the wrapped catalog only when the test asks for it; the failure itself still
        // propagates to the caller.
        if (recreate) recreator.Recreate();
    }
    std::vector<std::string> events;
    // No refusal until a test sets this to a method it calls.
    CatalogMethod refused = CatalogMethod::DoNothing;
    bool recreate = false;
};

TEST(CatalogMethodTest, NamesOfBothGenerations) {
    EXPECT_EQ(GetMethodName(CatalogMethod::Transfer), "Transfer");
    EXPECT_EQ(GetMethodName(CatalogMethod::OnNewDataRequested), "OnNewDataRequested");
    EXPECT_EQ(SynchronizationLegacy::GetMethodName(SynchronizationLegacy::CatalogMethod::Ascend), "Ascend");
    EXPECT_EQ(SynchronizationLegacy::GetMethodName(SynchronizationLegacy::CatalogMethod::List), "List");
    EXPECT_EQ(SynchronizationLegacy::GetMethodName(SynchronizationLegacy::CatalogMethod::OnNewDataRequested),
              "OnNewDataRequested");
    // From here on, failed assertions are collected by the recorder, whose expressions are
    // compared below.
    testsupport::AssertionRecorder assertions;
    EXPECT_EQ(GetMethodName(static_cast<CatalogMethod>(29)), "Undefined method");
    EXPECT_EQ(SynchronizationLegacy::GetMethodName(static_cast<SynchronizationLegacy::CatalogMethod>(31)),
              "Undefined method");
    // One recorded assertion for each unnamed value, in the lookup for each generation.
    EXPECT_EQ(assertions.Expressions(),
              (std::vector<std::string>{"!\"Undefined method\"", "!\"Undefined method\""}));
}

TEST(MethodwiseCatalogDecoratorTest, RefusalFailureAndSuccessAreToldOnce) {
    auto memory = std::make_shared<MemoryCatalog>(false, 8);
    auto handler = std::make_shared<RecordingHandler>();
    auto decorator = std::make_shared<MethodwiseCatalogDecorator>(memory, handler, nullptr);
    handler->refused = CatalogMethod::CreateFolder;
    // The refused call never reaches the wrapped catalog, so no folder appears.
    EXPECT_THROW(decorator->CreateFolder("x"), SynchronizationException);
    EXPECT_FALSE(memory->FolderExists("x"));
    // The wrapped catalog's own error passes through unchanged, reported as "failed".
    EXPECT_THROW(decorator->RemoveFolder("missing"), ResourceNotFoundException);
    EXPECT_TRUE(decorator->FileExists(""));
    // One line per notification: the refused call has no outcome line, and the failed and
    // succeeding calls each get exactly one.
    EXPECT_EQ(handler->events, (std::vector<std::string>{"before CreateFolder", "before RemoveFolder",
                                                         "failed RemoveFolder", "before FileExists",
                                                         "after FileExists"}));
}

TEST(MethodwiseCatalogDecoratorTest, StreamPositionsAndRollback) {
    auto memory = std::make_shared<MemoryCatalog>(false, 8);
    WriteFile(*memory, "f", Pattern(200));
    auto handler = std::make_shared<RecordingHandler>();
    auto decorator = std::make_shared<MethodwiseCatalogDecorator>(memory, handler, nullptr);
    const DataStreamPtr reader = decorator->CreateFileReader("f");
    handler->events.clear();
    // Nothing moved yet: the rollback reaches neither the handler nor the stream.
    reader->RollbackTransfer();
    EXPECT_TRUE(handler->events.empty());
    // Queries such as GetState and GetName are not reported.
    reader->GetState();
    reader->GetName();
    EXPECT_TRUE(handler->events.empty());
    EXPECT_TRUE(reader->Skip(100));
    // StartTransfer marks position 100 as the rollback point.
    reader->StartTransfer();
    RecordingCallback forty;
    reader->Transfer(forty, 40);
    reader->RollbackTransfer();
    // The callback's calls appear nested inside the Transfer pair, so the decorator wraps the
    // callback too.
    EXPECT_EQ(handler->events, (std::vector<std::string>{"before Skip", "after Skip", "before StartTransfer",
                                                         "after StartTransfer", "before Transfer",
                                                         "before OnDataTransfered", "after OnDataTransfered",
                                                         "after Transfer", "before RollbackTransfer",
                                                         "after RollbackTransfer"}));
    RecordingCallback again;
    // The rollback returned the reader to 100, so this transfer repeats bytes 100..139.
    reader->Transfer(again, 40);
    EXPECT_EQ(again.received, forty.received);
    const std::vector<uint8_t> pattern = Pattern(200);
    EXPECT_EQ(std::vector<uint8_t>(pattern.begin() + 100, pattern.begin() + 140), forty.received);
}

// A creator that counts the catalogs it builds over one memory tree.
class SharedTreeCreator : public ICatalogCreator {
public:
    explicit SharedTreeCreator(int* created) : m_created(created) {}
    CatalogPtr CreateCatalog() override {
        // Counts each build; the counter belongs to the test and must outlive the creator.
        ++*m_created;
        return std::make_shared<MemoryCatalog>(true, 8);
    }
    void Abort() override {}

private:
    int* m_created;
};

TEST(MethodwiseCatalogDecoratorTest, RecreationReopensTheStreamAtItsRollbackPoint) {
    auto shared = std::make_shared<MemoryCatalog>(true, 8);
    WriteFile(*shared, "f", Pattern(100));
    int created = 0;
    auto handler = std::make_shared<RecordingHandler>();
    auto decorator = std::make_shared<MethodwiseCatalogDecorator>(shared, handler,
                                                                  std::make_unique<SharedTreeCreator>(&created));
    const DataStreamPtr reader = decorator->CreateFileReader("f");
    EXPECT_TRUE(reader->Skip(30));
    handler->recreate = true;
    // A callback that fails makes the handler recreate and reopen the stream.
    class Failing : public ITransferCallback {
    public:
        uint64_t OnDataTransfered(const uint8_t*, uint64_t) override { throw std::runtime_error("broken"); }
        uint64_t OnNewDataRequested(uint8_t*, uint64_t) override { return 0; }
    } failing;
    // The callback's error passes through after the handler has rebuilt the catalog.
    EXPECT_THROW(reader->Transfer(failing, 10), std::runtime_error);
    EXPECT_GE(created, 1);
    handler->recreate = false;
    RecordingCallback next;
    // The reopened stream resumes at the 30 bytes skipped before the failure, so it yields bytes
    // 30..39.
    reader->Transfer(next, 10);
    const std::vector<uint8_t> pattern = Pattern(100);
    EXPECT_EQ(next.received, std::vector<uint8_t>(pattern.begin() + 30, pattern.begin() + 40));

    // A decorator without a creator cannot rebuild: it throws code 106.
    auto plain = std::make_shared<MethodwiseCatalogDecorator>(shared, handler, nullptr);
    try {
        plain->RecreateDecoratee();
        FAIL();
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 106);
        EXPECT_STREQ(failure.what(), "MethodwiseCatalogDecorator::RecreateDecoratee: catalog creator is not supplied.");
    }
}

TEST(ReadOnlyCatalogTest, VariantsAndTexts) {
    auto memory = std::make_shared<MemoryCatalog>(false, 8);
    WriteFile(*memory, "f", Bytes("x"));
    // The second argument picks which exception type a refusal throws: true gives a plain
    // Exception, false a SynchronizationException, both with code 215.
    ReadOnlyCatalog local(memory, true);
    ReadOnlyCatalog remote(memory, false);
    try {
        remote.CreateFolder("d");
        FAIL();
    } catch (const SynchronizationException& failure) {
        EXPECT_EQ(failure.Code(), 215);
        EXPECT_STREQ(failure.what(), "CreateFolder method failed: mode is read-only.");
    }
    try {
        local.CreateFolder("d");
        FAIL();
    } catch (const SynchronizationException&) {
        FAIL() << "the local variant throws a plain Exception";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 215);
    }
    EXPECT_THROW(local.RenameFile("f", "g"), Exception);
    // Every write is refused whatever its target; the file stays and still reads back through the
    // wrapper.
    EXPECT_THROW(local.RemoveFile("missing"), Exception);
    EXPECT_TRUE(memory->FileExists("f"));
    EXPECT_EQ(ReadFile(local, "f"), Bytes("x"));
}

// A reader that offers one byte at a time and waits a little between them.
class SlowReader : public VectorReadStream {
public:
    explicit SlowReader(const std::vector<uint8_t>& data) : VectorReadStream("slow", data) {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        int64_t moved = 0;
        // Without a count, 1 << 30 bytes is the bound, so the loop ends at the end of data.
        const int64_t wanted = count.GetValue(1 << 30);
        while (moved < wanted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // One byte per call, after a 2 ms pause, so the transfer runs long enough to be
            // aborted midway.
            const int64_t piece = VectorReadStream::Transfer(callback, 1);
            if (piece == 0) break;
            moved += piece;
            // Set only once a byte has moved, so the abort lands inside the transfer.
            started = true;
        }
        return moved;
    }
    // Atomic because the test thread polls it while the worker thread writes it.
    std::atomic<bool> started{false};
};

TEST(InterruptibleCatalogTest, AnIdleAbortPassesOnAndLeavesNothingAborted) {
    auto registry = std::make_shared<AbortRegistry>();
    auto memory = std::make_shared<MemoryCatalog>(false, 8);
    class CountingAbort : public IAbortable {
    public:
        void Abort() override { ++count; }
        int count = 0;
    } inner;
    // The inner abortable is what an abort reaches when no call is running.
    CatalogPtr catalog = InterruptibleCatalog::Create(memory, &inner, registry);
    registry->AbortAll();
    // An abort with no call in progress still reaches the inner abortable once.
    EXPECT_EQ(inner.count, 1);
    // Nothing stays marked as aborted, so the next call runs normally.
    EXPECT_NO_THROW(catalog->CreateFolder("a"));
    EXPECT_TRUE(memory->FolderExists("a"));
}

TEST(InterruptibleCatalogTest, AnAbortFromAnotherThreadEndsTheTransferAndTheTargetStaysOld) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "target", "old");
    auto registry = std::make_shared<AbortRegistry>();
    auto local = std::make_shared<CrashProofLocalFileSystem>(SharedPath(folder.Path()));
    CatalogPtr catalog = InterruptibleCatalog::Create(local, nullptr, registry);
    const std::vector<uint8_t> data = Pattern(5000);
    auto slow = std::make_shared<SlowReader>(data);
    const DataStreamPtr source = MakeInterruptibleDataStream(slow, registry);
    const DataStreamPtr writer = catalog->CreateFileWriter("target");

    std::string outcome;
    // A boost thread is used for try_join_for, so a worker that never ends fails the assertion
    // instead of blocking the test.
    boost::thread worker([&] {
        try {
            TransferWithRetries(source, writer, OptionalByteCount(), DefaultAttemptsLimit);
            outcome = "finished";
        } catch (const TransferAbortedException& failure) {
            outcome = std::to_string(failure.Code()) + " " + failure.what();
        }
        // The writer is closed whether the transfer finished or was aborted.
        CloseStreamQuietly(writer, 0);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until the slow reader has moved a byte, with a 60 s bound.
    while (!slow->started && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    registry->AbortAll();
    ASSERT_TRUE(worker.try_join_for(boost::chrono::seconds(60)));
    EXPECT_EQ(outcome, "229 Transfer was aborted.");
    // The aborted write never replaced the target, which still holds its old text.
    EXPECT_EQ(testsupport::ReadTextFile(folder / "target"), "old");
}

TEST(InterruptibleCatalogTest, ALostConnectionOfAnAbortedCallIsTheAbort) {
    // A list that waits until it is cut, then fails as a cut request does.
    class CutList : public MemoryCatalog, public IAbortable {
    public:
        CutList() : MemoryCatalog(false, 8) {}
        std::vector<FileInfo> List(const SharedPath&) override {
            listing = true;
            // Waits up to about 20 s for the cut, then fails the way a cut request does.
            for (int i = 0; i < 20000 && !cut; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            throw NoConnectionException("connection lost", 206);
        }
        void Abort() override { cut = true; }
        std::atomic<bool> listing{false};
        std::atomic<bool> cut{false};
    };
    auto registry = std::make_shared<AbortRegistry>();
    auto inner = std::make_shared<CutList>();
    // The catalog itself is registered as the abortable, so an abort sets cut.
    CatalogPtr catalog = InterruptibleCatalog::Create(inner, inner.get(), registry);
    std::string outcome;
    std::thread worker([&] {
        try {
            catalog->List("");
        } catch (const TransferAbortedException& failure) {
            outcome = failure.what();
        } catch (const NoConnectionException&) {
            outcome = "lost";
        }
    });
    // Aborts only after List has started, so the abort meets a running call.
    for (int i = 0; i < 20000 && !inner->listing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    registry->AbortAll();
    worker.join();
    // The lost connection of the aborted call reaches the caller as the abort.
    EXPECT_EQ(outcome, "Transfer was aborted.");
    // Confirmed: the next call works again, and without an abort a lost
    // connection passes unchanged.
    EXPECT_THROW(catalog->List(""), NoConnectionException);
}

TEST(InterruptibleCatalogTest, TwoThreadsAreServedOneAtATime) {
    auto memory = std::make_shared<MemoryCatalog>(false, 8);
    CatalogPtr catalog = InterruptibleCatalog::Create(memory, nullptr, std::weak_ptr<AbortRegistry>());
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    class Watching : public MemoryCatalog {
    public:
        Watching(std::atomic<int>& inside, std::atomic<int>& most) : MemoryCatalog(false, 8), m_inside(inside), m_most(most) {}
        bool FolderExists(const SharedPath& path) override {
            const int now = ++m_inside;
            // Keeps the highest number of calls seen inside at once.
            m_most = std::max(m_most.load(), now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --m_inside;
            return MemoryCatalog::FolderExists(path);
        }
        std::atomic<int>& m_inside;
        std::atomic<int>& m_most;
    };
    // Four threads call through one interruptible catalog; a maximum of 1 means the wrapper lets
    // only one call into the inner catalog at a time.
    CatalogPtr watched = InterruptibleCatalog::Create(std::make_shared<Watching>(inside, most), nullptr,
                                                      std::weak_ptr<AbortRegistry>());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) watched->FolderExists("x");
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(most.load(), 1);
}

}  // namespace
