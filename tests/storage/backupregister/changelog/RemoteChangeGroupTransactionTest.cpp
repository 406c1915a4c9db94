/*
 * These tests drive RemoteChangeGroupTransaction over a local recording catalog. Begin makes a
 * working folder beside the group folder. WriteChunk accepts only the next missing chunk, and
 * Commit checks that the working folder holds exactly the chunks written before it publishes under
 * the group's name. Rollback, or the destructor of an active transaction, puts back what Begin
 * found. For a group that already has chunks, Begin takes the published folder away until Commit
 * or Rollback. Two transactions on one group race on the final rename.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/util/SynchronizationException.h"
#include "storage/backupregister/changelog/ChangeLogExceptions.h"
#include "storage/backupregister/changelog/RemoteChangeGroupTransaction.h"
#include "tests/storage/backupregister/changelog/ChangeLogTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TextFile.h"

namespace DbChangeLog {
namespace {

using namespace changelogtest;

std::vector<uint8_t> Bytes(const ChunkInfo& chunk) {
    const std::string text = ChunkBytes(chunk);
    return std::vector<uint8_t>(text.begin(), text.end());
}

class RemoteChangeGroupTransactionTest : public ::testing::Test {
protected:
    // The group path is br/ChangeGroupPath(start); the default start 10 gives
    // br/00000000/0000000a, and range limits which chunks may be written.
    std::unique_ptr<RemoteChangeGroupTransaction> Group(const ChangeIdRange& range, ChangeId start = 10) {
        return std::make_unique<RemoteChangeGroupTransaction>(m_catalog, SharedPath("br") / ChangeGroupPath(start),
                                                              range, 5);
    }
    std::string WorkingFolder(const RemoteChangeGroupTransaction& group) {
        // The working path is relative to the catalog root, so it is joined to the temporary root
        // to reach it on disk.
        return m_root / group.GetWorkingPath().String();
    }
    testsupport::TempFolder m_root;
    RecordingCatalog m_catalog{m_root.Path()};
};

TEST_F(RemoteChangeGroupTransactionTest, EmptyCommitLeavesNothing) {
    auto group = Group(Open(10));
    group->Begin();
    EXPECT_TRUE(std::filesystem::is_directory(WorkingFolder(*group)));
    group->Commit();
    // Committing with no chunks publishes no group folder; only the parent level "00000000/"
    // remains.
    EXPECT_EQ(FilesBelow(m_root / "br"), (std::vector<std::string>{"00000000/"}));
}

TEST_F(RemoteChangeGroupTransactionTest, CommitPublishesTheChunksUnderTheGroupName) {
    auto group = Group(Open(10));
    group->Begin();
    group->WriteChunk(Chunk(10, 19), Bytes(Chunk(10, 19)));
    group->WriteChunk(Chunk(20, 29, 2, 7), Bytes(Chunk(20, 29, 2, 7)));
    ASSERT_EQ(group->MissingRanges().size(), 1u);
    // After chunks 10-19 and 20-29, the only gap left in [10, +inf) is [30, +inf).
    EXPECT_EQ(ToText(group->MissingRanges().back()), "[30, +inf)");
    group->Commit();
    const std::string folder = m_root / "br/00000000/0000000a";
    // Ids appear as 16 hex digits (10 is 0xa, 19 is 0x13, 29 is 0x1d), then the discriminator as 8
    // hex digits. Compression 2 adds ".gz".
    EXPECT_EQ(FilesBelow(folder), (std::vector<std::string>{"log_000000000000000a_0000000000000013_00000000.bin",
                                                            "log_0000000000000014_000000000000001d_00000007.bin.gz"}));
    EXPECT_EQ(testsupport::ReadTextFile(folder + "/log_000000000000000a_0000000000000013_00000000.bin"),
              ChunkBytes(Chunk(10, 19)));
    // The working folder is gone after Commit; only the group folder remains.
    EXPECT_EQ(FilesBelow(m_root / "br/00000000"), (std::vector<std::string>{"0000000a/",
                                                                           "0000000a/log_000000000000000a_0000000000000013_00000000.bin",
                                                                           "0000000a/log_0000000000000014_000000000000001d_00000007.bin.gz"}));
}

TEST_F(RemoteChangeGroupTransactionTest, OnlyTheNextMissingChunkMayBeWritten) {
    auto group = Group(Open(10));
    group->Begin();
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>(
                  [&] { group->WriteChunk(Chunk(20, 29), Bytes(Chunk(20, 29))); }),
              "Chunk [20, 30) is not the next missing chunk within [10, +inf)");
    EXPECT_TRUE(FilesBelow(WorkingFolder(*group)).empty());
}

TEST_F(RemoteChangeGroupTransactionTest, CommitChecksTheWorkingFolderAgainstWhatWasWritten) {
    {
        auto group = Group(Open(10));
        group->Begin();
        group->WriteChunk(Chunk(10, 19), Bytes(Chunk(10, 19)));
        // A chunk file that WriteChunk never wrote is planted in the working folder.
        WriteTestFile(WorkingFolder(*group) + "/" + ChunkFileName(Chunk(20, 29)), "foreign");
        EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { group->Commit(); }),
                  "Change log transaction is inconsistent: Change group [10, +inf) contains unexpected chunk "
                  "{[20, 30), 0, 0x00000000}");
        // A failed Commit leaves the transaction active, so leaving the scope rolls it back and
        // nothing is published.
        EXPECT_TRUE(group->IsActive());
    }  // the destructor rolls back
    EXPECT_FALSE(std::filesystem::exists(m_root / "br/00000000/0000000a"));

    auto group = Group(Open(10));
    group->Begin();
    group->WriteChunk(Chunk(10, 19), Bytes(Chunk(10, 19)));
    group->WriteChunk(Chunk(20, 29), Bytes(Chunk(20, 29)));
    // With 10-19 removed, the folder has only 20-29, so the missing ranges are [10, 20) and [30,
    // +inf): 2 instead of the 1 that was recorded.
    std::filesystem::remove(WorkingFolder(*group) + "/" + ChunkFileName(Chunk(10, 19)));
    EXPECT_EQ(
        testsupport::ErrorText<DbChangeLog::Exception>([&] { group->Commit(); }),
        "Change log transaction is inconsistent: Change group [10, +inf) still contains 2 missing chunk(s)");
    // With both files gone, [10, +inf) is the single missing range, so the count matches, and the
    // check then fails on the absent chunk 10-19.
    std::filesystem::remove(WorkingFolder(*group) + "/" + ChunkFileName(Chunk(20, 29)));
    EXPECT_EQ(
        testsupport::ErrorText<DbChangeLog::Exception>([&] { group->Commit(); }),
        "Change log transaction is inconsistent: Change group [10, +inf) does not contain expected chunk "
        "{[10, 20), 0, 0x00000000}");
}

TEST_F(RemoteChangeGroupTransactionTest, RollbackOfANewGroupLeavesNoTrace) {
    auto group = Group(Open(10));
    group->Begin();
    group->WriteChunk(Chunk(10, 19), Bytes(Chunk(10, 19)));
    group->Rollback();
    // Rolling back a group that did not exist removes the working folder and its chunk.
    EXPECT_EQ(FilesBelow(m_root / "br"), (std::vector<std::string>{"00000000/"}));
}

TEST_F(RemoteChangeGroupTransactionTest, ABoundedGroupIsCompletedAndRollsBackToWhatItFound) {
    PutChunk(m_root.Path(), "br", 10, Chunk(10, 19));
    PutChunk(m_root.Path(), "br", 10, Chunk(30, 39));
    const std::string published = m_root / "br/00000000/0000000a";
    // Chunks 10-19 and 30-39 already exist, so the only gap inside Closed(10, 39) is 20-29.
    auto group = Group(Closed(10, 39));
    group->Begin();
    // Begin has moved the published folder away.
    EXPECT_FALSE(std::filesystem::exists(published));
    group->WriteChunk(Chunk(20, 29), Bytes(Chunk(20, 29)));
    group->Rollback();
    // Rollback restores exactly the two chunks found by Begin, without the chunk written since.
    EXPECT_EQ(FilesBelow(published), (std::vector<std::string>{ChunkFileName(Chunk(10, 19)), ChunkFileName(Chunk(30, 39))}));

    // The same object can begin again after a rollback; committing then publishes all 3 chunks.
    group->Begin();
    group->WriteChunk(Chunk(20, 29), Bytes(Chunk(20, 29)));
    group->Commit();
    EXPECT_EQ(FilesBelow(published).size(), 3u);
}

TEST_F(RemoteChangeGroupTransactionTest, ARenameOntoACommittedGroupFails) {
    auto first = Group(Open(10));
    auto second = Group(Open(10));
    first->Begin();
    second->Begin();
    first->WriteChunk(Chunk(10, 19), Bytes(Chunk(10, 19)));
    second->WriteChunk(Chunk(10, 14), Bytes(Chunk(10, 14)));
    first->Commit();
    // Both transactions worked on group 10. The first commit publishes it, so the second one's
    // rename hits an existing target and throws.
    EXPECT_THROW(second->Commit(), TargetResourceAlreadyExistsException);
    // Rolling back the loser leaves the winner's chunk as the only content.
    second->Rollback();
    EXPECT_EQ(FilesBelow(m_root / "br/00000000"),
              (std::vector<std::string>{"0000000a/", "0000000a/" + ChunkFileName(Chunk(10, 19))}));
}

}  // namespace
}  // namespace DbChangeLog
