/*
 * Tests the retrying wrappers around catalog calls, using a fake clock and a captured log.
 * FaultyCatalog wraps a memory catalog, records each call and fails the chosen ones. The tests
 * check attempt counts and doubling waits, that failures which cannot be retried pass straight
 * through, and that removals and renames broken after taking effect are verified rather than
 * repeated. They also check that retried transfers hold each byte once, that quiet closing never
 * throws, and the order in which recursive removal works.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryCatalog.h"
#include "storage/catalog/RemoveFolderRecursively.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

using namespace catalogtest;

// m_catalog refers to m_memory, so it must be declared after it. Tests inject failures through
// m_catalog and check the state directly in m_memory.
class CatalogRetriesTest : public ::testing::Test {
protected:
    ScopedFakeClock m_clock;
    logtest::DefaultLoggerCapture m_log;
    MemoryCatalog m_memory{false, 262144};
    FaultyCatalog m_catalog{m_memory};
};

TEST_F(CatalogRetriesTest, AttemptsLimitZeroRunsOnce) {
    m_catalog.FailAlways("List");
    // With a limit of 0 there is one call and no wait, yet both the retry line and the limit line
    // are still logged.
    EXPECT_THROW(ListWithRetries(m_catalog, "", 0), NoConnectionException);
    EXPECT_EQ(m_catalog.calls.size(), 1u);
    EXPECT_EQ(m_log.Texts(), (std::vector<std::string>{"Retryable action failed: connection lost. Retrying...",
                                                       "Retryable action can't be redone! Attempts limit 0 was reached."}));
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

TEST_F(CatalogRetriesTest, AttemptsLimitThreeBacksOffTwoFourEight) {
    m_catalog.FailAlways("FileExists");
    // A limit of 3 gives four calls, the first plus three retries, with waits doubling from 2 to 4
    // to 8.
    EXPECT_THROW(FileExistsWithRetries(m_catalog, "x", 3), NoConnectionException);
    EXPECT_EQ(m_catalog.calls.size(), 4u);
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int64_t>{2, 4, 8}));
    EXPECT_TRUE(m_log.Contains("Retryable action can't be redone! Attempts limit 3 was reached."));
}

TEST_F(CatalogRetriesTest, ASecondAttemptThatSucceedsIsLogged) {
    // Only the first call fails, and the success after it is logged as done "on 1 attempt".
    m_catalog.FailCall(1);
    CreateFolderWithRetries(m_catalog, "a", 5);
    EXPECT_TRUE(m_memory.FolderExists("a"));
    EXPECT_TRUE(m_log.Contains("Retryable action done on 1 attempt."));
}

TEST_F(CatalogRetriesTest, FailuresThatAreNotRetryablePassAtOnce) {
    // A missing folder raises ResourceNotFoundException, which is not retried: one call and
    // nothing logged.
    EXPECT_THROW(RemoveFolderWithRetries(m_catalog, "missing", DefaultAttemptsLimit), ResourceNotFoundException);
    EXPECT_EQ(m_catalog.calls.size(), 1u);
    EXPECT_TRUE(m_log.Texts().empty());
}

// A removal or rename whose connection broke after it took effect counts
// as done; one that broke before it is tried again.
TEST_F(CatalogRetriesTest, RemovalChecks) {
    struct RemovalCase {
        const char* name;
        FaultyCatalog::Loss loss;
        std::vector<std::string> calls;
    };
    // With Loss::After the removal took effect, so the FileExists check finds f gone and stops.
    // With Loss::Before f still exists, so the removal is issued again.
    const std::vector<RemovalCase> cases = {
        {"applied then lost", FaultyCatalog::Loss::After, {"RemoveFile f", "FileExists f"}},
        {"lost before", FaultyCatalog::Loss::Before, {"RemoveFile f", "FileExists f", "RemoveFile f"}},
    };
    for (const RemovalCase& c : cases) {
        MemoryCatalog memory(false, 262144);
        FaultyCatalog catalog(memory);
        memory.CreateMarker("f");
        catalog.FailCall(1, c.loss);
        RemoveFileWithRetries(catalog, "f", 3);
        EXPECT_EQ(catalog.calls, c.calls) << c.name;
        EXPECT_FALSE(memory.FileExists("f")) << c.name;
    }
    for (const RemovalCase& c : cases) {
        MemoryCatalog memory(false, 262144);
        FaultyCatalog catalog(memory);
        memory.CreateFolder("d/src");
        catalog.FailCall(1, c.loss);
        RenameFolderWithRetries(catalog, "d/src", "d/dst", false, 3);
        // A rename is verified by listing the parent d as the second call, and takes as many calls
        // as the matching removal case.
        EXPECT_EQ(catalog.calls.at(1), "List d") << c.name;
        EXPECT_EQ(catalog.calls.size(), c.calls.size()) << c.name;
        EXPECT_TRUE(memory.FolderExists("d/dst")) << c.name;
    }
    MemoryCatalog memory(false, 262144);
    FaultyCatalog catalog(memory);
    memory.CreateMarker("m");
    catalog.FailCall(1, FaultyCatalog::Loss::After);
    RenameMarkerWithRetries(catalog, "m", "n", 3);
    // A marker rename is verified by FileExists on the old name.
    EXPECT_EQ(catalog.calls, (std::vector<std::string>{"RenameMarker m", "FileExists m"}));
    EXPECT_TRUE(memory.MarkerExists("n"));
}

// A stream that loses the connection on its k-th Transfer.
class FlakyReader : public VectorReadStream {
public:
    FlakyReader(const std::vector<uint8_t>& data, int failAt) : VectorReadStream("flaky", data), m_failAt(failAt) {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        // Counts every Transfer call. On the m_failAt-th call it passes half the requested count,
        // or nothing when no count is given, then throws.
        if (++m_transfers == m_failAt) {
            // Half a piece arrives before the connection breaks.
            VectorReadStream::Transfer(callback, count.GetValue(0) / 2);
            throw NoConnectionException("connection lost", 206);
        }
        return VectorReadStream::Transfer(callback, count);
    }
    int m_transfers = 0;

private:
    int m_failAt;
};

TEST_F(CatalogRetriesTest, ATransferRetriedAfterRollbackHoldsEachByteOnce) {
    const std::vector<uint8_t> data = Pattern(100000);
    for (const bool push : {false, true}) {
        // The push transfer fails on its first Transfer and the pull transfer on its second, each
        // with a limit of 3.
        auto reader = std::make_shared<FlakyReader>(data, push ? 1 : 2);
        std::vector<uint8_t> copy;
        auto writer = std::make_shared<VectorWriteStream>("copy", copy, 65536);
        if (push) {
            PushTransferWithRetries(reader, writer, OptionalByteCount(), 3);
        } else {
            TransferWithRetries(reader, writer, OptionalByteCount(), 3);
        }
        // An equal copy shows that the bytes delivered before the break were rolled back and not
        // written twice.
        EXPECT_EQ(copy, data) << push;
    }
}

TEST_F(CatalogRetriesTest, CloseQuietlyNeverThrows) {
    class FailingClose : public VectorReadStream {
    public:
        using VectorReadStream::VectorReadStream;
        void Close() override { throw NoConnectionException("connection lost", 206); }
    };
    const std::vector<uint8_t> none;
    // Limit 2 on a failing close gives waits of 2 and 4 and no throw. A null stream adds no wait.
    CloseStreamQuietly(std::make_shared<FailingClose>("f", none), 2);
    CloseStreamQuietly(nullptr, 2);
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int64_t>{2, 4}));
}

TEST(RemoveFolderRecursivelyTest, RemovesDepthFirstOneEntryAtATime) {
    MemoryCatalog memory(false, 262144);
    FaultyCatalog catalog(memory);
    WriteFile(memory, "a/f", Bytes("f"));
    WriteFile(memory, "a/b/g", Bytes("g"));
    // Each folder is listed before anything is removed. Subfolders are emptied and removed first,
    // one entry at a time, and the folder itself goes last.
    RemoveFolderRecursively(catalog, "a");
    EXPECT_EQ(catalog.calls, (std::vector<std::string>{"List a", "List a/b", "RemoveFile a/b/g", "RemoveFolder a/b",
                                                       "RemoveFile a/f", "RemoveFolder a"}));
    EXPECT_FALSE(memory.FolderExists("a"));

    WriteFile(memory, "x/y", Bytes("y"));
    WriteFile(memory, "z", Bytes("z"));
    // Removing from the root empties it but keeps the root itself.
    RemoveFolderRecursively(catalog, "");
    EXPECT_TRUE(memory.List("").empty());
    EXPECT_TRUE(memory.FolderExists(""));
}

TEST(RemoveFolderRecursivelyTest, AFolderRemovedMeanwhileIsNoFailure) {
    class VanishingCatalog : public MemoryCatalog {
    public:
        VanishingCatalog() : MemoryCatalog(false, 262144) {}
        void RemoveFolder(const SharedPath& path) override {
            MemoryCatalog::RemoveFolder(path);
            // Removes the folder, then still throws not-found for "a", as if it had been removed
            // by someone else in the meantime. The recursive removal must treat this as done.
            if (path.String() == "a") throw ResourceNotFoundException("gone");
        }
    };
    VanishingCatalog catalog;
    catalog.CreateFolder("a/b");
    EXPECT_NO_THROW(RemoveFolderRecursively(catalog, "a", 0));
}

}  // namespace
