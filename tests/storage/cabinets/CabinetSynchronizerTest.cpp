/*
 * Drives CabinetSynchronizer against a local target whose writers can be held at a gate or
 * refused, and records what the synchronizer reports. TargetSource hands out a TargetCatalog on
 * each CreateCatalog call. Each writer is wrapped in a GatedWriter that blocks on the fixture's
 * shared future until its promise is set, and every catalog counts into the source's atomics.
 * RecordingListener collects committed and refused identifiers, codes, texts and worker thread
 * names under one mutex. Tests read it only once the synchronizer is gone or while holding that
 * mutex. The cases cover validation failure, back-pressure and abort, duplicate identifiers,
 * destruction with work pending, pool resizing and a refused login.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <set>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "core/util/RetryableActionException.h"
#include "storage/backupregister/RevisionMarkers.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/cabinets/CabinetSynchronizer.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/DataStreamDecorator.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/support/TextFile.h"

namespace {

using namespace std::chrono_literals;

// True once the condition holds; false when a minute passed without it.
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Polls once a millisecond; the deadline keeps a stuck synchronizer from hanging the whole
    // run.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A writer that waits for the gate before it takes any data.
class GatedWriter : public DataStreamDecorator {
public:
    GatedWriter(DataStreamPtr inner, std::shared_future<void> gate, std::atomic<int>& waiting)
        : DataStreamDecorator(std::move(inner)), m_gate(gate), m_waiting(waiting) {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        // The count rises before the wait, so atGate shows a writer that has reached the gate
        // while it is still blocked there.
        ++m_waiting;
        m_gate.wait();
        return DataStreamDecorator::Transfer(callback, count);
    }

private:
    std::shared_future<void> m_gate;
    std::atomic<int>& m_waiting;
};

class TargetCatalog : public CrashProofLocalFileSystem {
public:
    TargetCatalog(const std::string& root, std::shared_future<void> gate, std::atomic<int>& writers,
                  std::atomic<int>& atGate, bool refuse)
        : CrashProofLocalFileSystem(SharedPath(root), 0, 0),
          m_gate(gate),
          m_writers(writers),
          m_atGate(atGate),
          m_refuse(refuse) {}
    DataStreamPtr CreateFileWriter(const SharedPath& path) override {
        ++m_writers;
        // Thrown at every writer creation, so each retry adds to writers and none reaches the
        // gate.
        if (m_refuse) throw UnauthorizedException("401 Unauthorized");
        return std::make_shared<GatedWriter>(CrashProofLocalFileSystem::CreateFileWriter(path), m_gate, m_atGate);
    }

private:
    std::shared_future<void> m_gate;
    std::atomic<int>& m_writers;
    std::atomic<int>& m_atGate;
    bool m_refuse;
};

class TargetSource : public ICabinetCatalogSource {
public:
    TargetSource(std::string root, std::shared_future<void> gate, bool refuse)
        : m_root(std::move(root)), m_gate(gate), m_refuse(refuse) {}
    CatalogPtr CreateCatalog() override {
        // All catalogs share the source's two counters, so the counts sum over every catalog and
        // worker thread.
        return std::make_shared<TargetCatalog>(m_root, m_gate, writers, atGate, m_refuse);
    }
    std::atomic<int> writers{0};
    // Writers that reached the gate (and passed it, once open).
    std::atomic<int> atGate{0};

private:
    std::string m_root;
    std::shared_future<void> m_gate;
    bool m_refuse;
};

class RecordingListener : public CabinetSynchronizationListener {
public:
    void OnCabinetCommitted(const CabinetInfo& cabinet) override {
        char name[32] = {};
        // Reads the calling thread's name into a zeroed buffer, which the tests match against the
        // "<prefix> Thread #n" names of the workers.
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> lock(mutex);
        committed.push_back(cabinet.Id.Value());
        threads.insert(name);
    }
    void OnCabinetRefused(const CabinetInfo& cabinet, int32_t code, const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        refused.push_back(cabinet.Id.Value());
        codes.push_back(code);
        texts.push_back(text);
    }
    std::mutex mutex;
    std::vector<int32_t> committed, refused, codes;
    std::vector<std::string> texts;
    std::set<std::string> threads;
};

class SummingCounter : public IByteCounter {
public:
    void OnBytes(int64_t count) override { total += count; }
    std::atomic<int64_t> total{0};
};

CabinetInfo SyncCabinet(int32_t id) {
    CabinetInfo cabinet{OptionalValue<int32_t>(id)};
    cabinet.BlockType = BlockType::NonBlockable;
    return cabinet;
}

class CabinetSynchronizerTest : public ::testing::Test {
protected:
    void MakeSource(bool gated, bool refuse = false) {
        // An ungated source sets the promise at once, so writers never wait.
        if (!gated) open.set_value();
        source = std::make_shared<TargetSource>(root.Path(), gate, refuse);
        holder = std::make_unique<TransferCallbackHolder>(source);
    }
    void OpenGate() {
        try {
            // A second set_value throws std::future_error, so opening an already open gate is
            // harmless.
            open.set_value();
        } catch (const std::future_error&) {
        }
    }
    // keep is a deque, whose elements keep their addresses as more are appended, so each body's
    // bytes live as long as the fixture.
    DataStreamPtr Body(const std::string& bytes) { return MakeMemoryReadStream(keep.emplace_back(bytes)); }

    testsupport::TempFolder root;
    std::promise<void> open;
    // open must stay declared before gate: members are built in declaration order, and this
    // initializer calls open.get_future().
    std::shared_future<void> gate = open.get_future().share();
    std::shared_ptr<TargetSource> source;
    std::unique_ptr<TransferCallbackHolder> holder;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    SummingCounter counter;
    std::deque<std::string> keep;
    const std::string cabinetBytes = CabinetFixtureWriter().Block("some data").Bytes();
};

TEST_F(CabinetSynchronizerTest, UploadsValidatesAndReportsEachCabinet) {
    MakeSource(false);
    {
        // Two workers with prefix "up". The synchronizer ends at the closing brace, before the
        // listener and counter are read without its mutex.
        CabinetSynchronizer synchronizer(holder.get(), &counter, 2, "up");
        for (int32_t id = 1; id <= 6; ++id) synchronizer.SynchronizeCabinet(SyncCabinet(id), Body(cabinetBytes), listener);
        // Validation refuses this body, and the refusal reaches the caller as code 519 from the
        // next WaitForCompletion.
        synchronizer.SynchronizeCabinet(SyncCabinet(7), Body("not a cabinet"), listener);
        try {
            synchronizer.WaitForCompletion();
            FAIL() << "no exception";
        } catch (const CriticalOperationException& failure) {
            EXPECT_EQ(failure.Code(), 519);
        }
        synchronizer.WaitForCompletion();  // the failure was taken
        // A null body and a cabinet without an identifier are rejected in the call itself.
        EXPECT_THROW(synchronizer.SynchronizeCabinet(SyncCabinet(8), nullptr, listener), Exception);
        EXPECT_THROW(synchronizer.SynchronizeCabinet(CabinetInfo(), Body(cabinetBytes), listener), Exception);
    }
    EXPECT_EQ(listener->committed.size(), 6u);
    EXPECT_EQ(listener->refused, std::vector<int32_t>{7});
    // Only the six sound bodies are counted, 6 × cabinetBytes.size() bytes in all; the refused
    // body adds nothing.
    EXPECT_EQ(counter.total, int64_t(6 * cabinetBytes.size()));
    for (int32_t id = 1; id <= 6; ++id) {
        EXPECT_EQ(testsupport::ReadTextFile(root / GetCabinetPath(SyncCabinet(id))), cabinetBytes) << id;
    }
    // The set holds only threads that committed, and each must be one of the two workers.
    for (const auto& name : listener->threads) EXPECT_TRUE(name == "up Thread #0" || name == "up Thread #1") << name;
}

TEST_F(CabinetSynchronizerTest, OneThreadBlocksTheThirdEnqueueAndAbortRefuses) {
    MakeSource(true);
    // With one worker and a closed gate, cabinet 1 is held in its writer and cabinet 2 waits, so a
    // third enqueue finds no room.
    CabinetSynchronizer synchronizer(holder.get(), &counter, 1, "slow");
    synchronizer.SynchronizeCabinet(SyncCabinet(1), Body(cabinetBytes), listener);
    synchronizer.SynchronizeCabinet(SyncCabinet(2), Body(cabinetBytes), listener);
    EXPECT_TRUE(WaitUntil([&] { return source->atGate.load() == 1; }));  // cabinet 1 is held there
    auto third = std::async(std::launch::async, [&] {
        synchronizer.SynchronizeCabinet(SyncCabinet(3), Body(cabinetBytes), listener);
    });
    // Not proof that it blocks for good, but a third that got in shows here.
    EXPECT_EQ(third.wait_for(300ms), std::future_status::timeout);
    // Abort refuses what is waiting with code 104 and makes the blocked SynchronizeCabinet call
    // throw.
    synchronizer.Abort();
    // The blocked producer is woken with the abort; the waiting cabinet is refused.
    EXPECT_THROW(third.get(), Exception);
    // The held writer is released, yet WaitForCompletion still reports the abort as an exception.
    OpenGate();
    EXPECT_THROW(synchronizer.WaitForCompletion(), Exception);
    {
        std::lock_guard<std::mutex> lock(listener->mutex);
        EXPECT_EQ(listener->refused.size(), 2u);
        for (int32_t code : listener->codes) EXPECT_EQ(code, 104);
    }
    // An abort does not spoil later work.
    synchronizer.SynchronizeCabinet(SyncCabinet(4), Body(cabinetBytes), listener);
    synchronizer.WaitForCompletion();
    // Cabinet 1 is not committed after the abort, even though its writer was released; only the
    // new cabinet 4 is.
    EXPECT_EQ(listener->committed, std::vector<int32_t>{4});
}

TEST_F(CabinetSynchronizerTest, ASecondCabinetWithTheSameIdIsRefusedAtOnce) {
    MakeSource(true);
    CabinetSynchronizer synchronizer(holder.get(), &counter, 2, "dup");
    synchronizer.SynchronizeCabinet(SyncCabinet(1), Body(cabinetBytes), listener);
    try {
        // The first cabinet 1 is still in flight behind the closed gate, so the duplicate is
        // refused at once with code 105 instead of being queued.
        synchronizer.SynchronizeCabinet(SyncCabinet(1), Body(cabinetBytes), listener);
        FAIL() << "no exception";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 105);
    }
    OpenGate();
    synchronizer.WaitForCompletion();
    EXPECT_EQ(listener->committed, std::vector<int32_t>{1});
}

TEST_F(CabinetSynchronizerTest, DestroyedBeforeWaitReportsTheWaitingCabinets) {
    MakeSource(true);
    {
        // Outlives the synchronizer: it opens the gate only while the
        // synchronizer is being destroyed, once the waiting cabinet is refused.
        std::future<void> opener;
        CabinetSynchronizer synchronizer(holder.get(), &counter, 1, "gone");
        synchronizer.SynchronizeCabinet(SyncCabinet(1), Body(cabinetBytes), listener);
        synchronizer.SynchronizeCabinet(SyncCabinet(2), Body(cabinetBytes), listener);
        EXPECT_TRUE(WaitUntil([&] { return source->atGate.load() == 1; }));  // cabinet 1 is held there
        // The destructor must refuse cabinet 2 before the gate opens, so cabinet 1 can then finish
        // and be committed. The opener is declared first, so it is destroyed after the
        // synchronizer, and a std::async future's destructor waits for its task.
        opener = std::async(std::launch::async, [&] {
            WaitUntil([&] {
                std::lock_guard<std::mutex> lock(listener->mutex);
                return !listener->refused.empty();
            });
            OpenGate();
        });
    }
    EXPECT_EQ(listener->committed, std::vector<int32_t>{1});
    EXPECT_EQ(listener->refused, std::vector<int32_t>{2}) << ::testing::PrintToString(listener->texts);
}

TEST_F(CabinetSynchronizerTest, ThreadCountGrowsAndShrinksWithFreshNumbers) {
    MakeSource(false);
    CabinetSynchronizer synchronizer(holder.get(), nullptr, 2, "pool");
    // The allowed names leave out #1 and anything past #3. So thread 1 is gone before work
    // arrives, and the newer threads take fresh numbers 2 and 3 instead of reusing 1.
    synchronizer.SetThreadCount(0);
    synchronizer.SetThreadCount(2);
    synchronizer.SetThreadCount(1);
    synchronizer.SetThreadCount(3);
    for (int32_t id = 1; id <= 30; ++id) synchronizer.SynchronizeCabinet(SyncCabinet(id), Body(cabinetBytes), listener);
    synchronizer.WaitForCompletion();
    EXPECT_EQ(listener->committed.size(), 30u);
    for (const auto& name : listener->threads) {
        EXPECT_TRUE(name == "pool Thread #0" || name == "pool Thread #2" || name == "pool Thread #3") << name;
    }
}

TEST_F(CabinetSynchronizerTest, WrongPasswordFailsFast) {
    // refuse makes every CreateFileWriter throw UnauthorizedException.
    MakeSource(false, true);
    CabinetSynchronizer synchronizer(holder.get(), nullptr, 1, "auth");
    synchronizer.SynchronizeCabinet(SyncCabinet(1), Body(cabinetBytes), listener);
    // The wait runs on another thread so the test can bound it at 60 s. It returns the
    // CriticalOperationException code, or 0 when nothing is thrown.
    auto waited = std::async(std::launch::async, [&] {
        try {
            synchronizer.WaitForCompletion();
        } catch (const CriticalOperationException& failure) {
            return failure.Code();
        }
        return 0;
    });
    ASSERT_EQ(waited.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(waited.get(), 241);
    EXPECT_LE(source->writers.load(), 8);  // two attempts, each with the writer's own retries
    // The listener gets that same code 241 once, for cabinet 1.
    EXPECT_EQ(listener->codes, std::vector<int32_t>{241});
}

}  // namespace
