/*
 * Tests a change log's writer (RemoteSink) and reader (RemoteChangeLogSource) against one shared
 * catalog. Each test runs twice: once on a local crash-proof file system and once on a WebDAV
 * folder served by a shared nginx. Chunks are written through a sink inside a Begin/Commit
 * transaction. The tests then check the folder tree on disk or read the chunks back through a
 * source. MemoryHeadKeeper objects record the head each side keeps. Several tests damage the tree
 * directly with PutChunk, file removal or empty files and compare the exact error texts. A last
 * test forks two processes that race to commit the same group.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/util/BufferReadStream.h"
#include "storage/backupregister/changelog/ChangeLogExceptions.h"
#include "storage/backupregister/changelog/RemoteChangeLogSource.h"
#include "storage/backupregister/changelog/RemoteSink.h"
#include "tests/model/LogCapture.h"
#include "tests/storage/backupregister/changelog/ChangeLogTestSupport.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/ErrorText.h"

namespace DbChangeLog {
namespace {

using namespace changelogtest;

// Picks the backend a parameterized instance runs on; the instance names come from the generator
// passed to INSTANTIATE_TEST_SUITE_P.
enum class Storage { Local, Nginx };

// One log's storage: a catalog and the local folder that shows its tree.
class SinkAndSourceTest : public ::testing::TestWithParam<Storage> {
protected:
    // m_tree is always the on-disk view of what the catalog writes, so tests can inspect or damage
    // files directly. Locally the catalog is rooted at the temp folder itself. For nginx, the
    // WebDAV catalog addresses a fresh folder over HTTP, and that folder is created under the
    // server root beforehand.
    void SetUp() override {
        if (GetParam() == Storage::Local) {
            m_tree = m_local.Path();
            m_catalog = std::make_shared<CrashProofLocalFileSystem>(SharedPath(m_tree), 0, 1);
        } else {
            const std::string folder = webdavtest::SharedNginx::FreshFolder("files");
            m_tree = webdavtest::SharedNginx::Root() + folder;
            std::filesystem::create_directories(m_tree);
            m_catalog = webdavtest::MakeWebDav({webdavtest::HttpBase(folder)}).catalog;
        }
    }

    // Sinks and sources all use the name "sn:br" and the log path "br", so every sink and source
    // in one test works on the same log. fakeHead and firstRangeOnly go straight to RemoteSink;
    // MissingRangesWithFakeHeadAndFirstRangeOnly shows their effect on the missing ranges.
    std::unique_ptr<RemoteSink> Sink(IChangeLogHeadKeeper& keeper, ChangeLogHead fakeHead = {},
                                     bool firstRangeOnly = false) {
        return std::make_unique<RemoteSink>("sn:br", m_catalog, SharedPath("br"), fakeHead, firstRangeOnly, keeper);
    }
    std::unique_ptr<RemoteChangeLogSource> Source(IChangeLogHeadKeeper& keeper) {
        return std::make_unique<RemoteChangeLogSource>("sn:br", m_catalog, SharedPath("br"), keeper);
    }
    // The payload is ChunkBytes(chunk), the same text ReadAll expects back, so a read-back can be
    // checked byte for byte against the chunk's description.
    static void Consume(IChangeLogSink& sink, const ChunkInfo& chunk) {
        const std::string text = ChunkBytes(chunk);
        sink.ConsumeChunk(std::make_unique<BufferReadStream>(std::make_shared<ByteVector>(text.begin(), text.end())),
                          chunk);
    }
    // Uses a fresh sink and one transaction per call. The commit moves the keeper's head past the
    // last chunk: chunks up to 30 give {1, 31}.
    void Write(IChangeLogHeadKeeper& keeper, const std::vector<ChunkInfo>& chunks) {
        auto sink = Sink(keeper);
        sink->GetTransaction().Begin();
        for (const ChunkInfo& chunk : chunks) {
            Consume(*sink, chunk);
        }
        sink->GetTransaction().Commit();
    }
    // Texts of the chunks produced from the source's kept head on.
    static std::vector<std::string> ReadAll(IChangeLogSource& source, ChangeId from) {
        std::vector<std::string> read;
        // ProduceChunks takes an open range starting at from; the source refuses a start that
        // differs from its expected lower bound (see ReaderFailuresNameTheRange).
        auto chunks = source.ProduceChunks(Open(from));
        std::unique_ptr<IContentReadStream> stream;
        ChunkInfo info;
        // The cap of 100 ends the loop even if the iterator never reports its end.
        while (read.size() < 100 && chunks->Next(stream, info)) {
            const SharedByteVector bytes = ReadStreamToBuffer(std::move(stream));
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), ChunkBytes(info));
            read.push_back(ToText(info.ChangeIdRange));
        }
        return read;
    }
    testsupport::TempFolder m_local;
    std::string m_tree;
    CatalogPtr m_catalog;
};

TEST_P(SinkAndSourceTest, WrittenGroupsAreReadBackInOrder) {
    MemoryHeadKeeper writer;
    // Chunk(a, b) covers the ids [a, b + 1). The head {1, 31} is revision 1 with 31 as the next
    // id, and all three chunks land in group folder 00000001 under 00000000.
    Write(writer, {Chunk(1, 10), Chunk(11, 20), Chunk(21, 30)});
    EXPECT_EQ(writer.head, (ChangeLogHead{1, 31}));
    EXPECT_EQ(FilesBelow(m_tree + "/br/00000000"),
              (std::vector<std::string>{"00000001/", "00000001/" + ChunkFileName(Chunk(1, 10)),
                                        "00000001/" + ChunkFileName(Chunk(11, 20)),
                                        "00000001/" + ChunkFileName(Chunk(21, 30))}));
    // A second transaction continues from the kept head 31; the extra Chunk arguments only change
    // the chunk's other fields.
    Write(writer, {Chunk(31, 40, 1, 0xdeadbeef)});
    EXPECT_EQ(writer.head, (ChangeLogHead{1, 41}));

    MemoryHeadKeeper reader;
    auto source = Source(reader);
    source->GetTransaction().Begin();
    // The source's own keeper starts empty, reads from id 1 and on commit takes the writer's head
    // {1, 41}.
    EXPECT_EQ(ReadAll(*source, 1), (std::vector<std::string>{"[1, 11)", "[11, 21)", "[21, 31)", "[31, 41)"}));
    source->GetTransaction().Commit();
    EXPECT_EQ(reader.head, (ChangeLogHead{1, 41}));

    // The same source object can begin again. It now expects to start at its kept 41 and sees only
    // the newly written [41, 46).
    Write(writer, {Chunk(41, 45)});
    source->GetTransaction().Begin();
    EXPECT_EQ(ReadAll(*source, 41), (std::vector<std::string>{"[41, 46)"}));
    // A rollback leaves the kept head at 41 even though [41, 46) was read.
    source->GetTransaction().Rollback();
    EXPECT_EQ(reader.head, (ChangeLogHead{1, 41}));
}

// Begin compares the keeper's head with the head found on the remote. A kept 31 above a remote 21
// is a deficiency. Once the remote reaches 41, above the kept 31, it is a conflict.
TEST_P(SinkAndSourceTest, BeginComparesTheRemoteAndTheKeptHead) {
    MemoryHeadKeeper first;
    Write(first, {Chunk(1, 20)});
    MemoryHeadKeeper ahead;
    ahead.head = ChangeLogHead{1, 31};
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { Sink(ahead)->GetTransaction().Begin(); }),
              "Change log deficiency: Locally kept head {1:31} is greater than remote head {1:21}");
    Write(first, {Chunk(21, 40)});
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { Sink(ahead)->GetTransaction().Begin(); }),
              "Change log conflict: Remote head {1:41} is greater than locally kept head {1:31}");
}

// Consume rejects a chunk outside a transaction and a chunk that does not start at the next
// missing id (31 here). It also rejects an empty stream. A second Begin inside an open transaction
// is rejected too.
TEST_P(SinkAndSourceTest, ConsumeRefusesAChunkOutOfPlaceOrWithoutData) {
    MemoryHeadKeeper keeper;
    Write(keeper, {Chunk(1, 30)});
    auto sink = Sink(keeper);
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { Consume(*sink, Chunk(31, 40)); }),
              "Active change log transaction is expected");
    sink->GetTransaction().Begin();
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { Consume(*sink, Chunk(41, 50)); }),
              "Chunk [41, 51) is not the next missing chunk within [31, +inf)");
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] {
                  sink->ConsumeChunk(std::make_unique<BufferReadStream>(std::make_shared<ByteVector>()), Chunk(31, 40));
              }),
              "Unable to consume chunk {[31, 41), 0, 0x00000000} with no data");
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { sink->GetTransaction().Begin(); }),
              "No active change log transaction is expected");
    sink->GetTransaction().Rollback();
    // The rollback leaves the head where the first Write put it.
    EXPECT_EQ(keeper.head, (ChangeLogHead{1, 31}));
}

// Invalidate starts revision 2 in a sibling folder br@00000002 and resets the keeper to {2, 1}.
// Later writes go there, numbered again from 1.
TEST_P(SinkAndSourceTest, InvalidateMovesTheLogToANewRevision) {
    MemoryHeadKeeper keeper;
    Write(keeper, {Chunk(1, 30)});
    Sink(keeper)->Invalidate();
    EXPECT_TRUE(std::filesystem::is_directory(m_tree + "/br@00000002"));
    EXPECT_EQ(keeper.head, (ChangeLogHead{2, 1}));
    Write(keeper, {Chunk(1, 5)});
    EXPECT_TRUE(std::filesystem::exists(m_tree + "/br@00000002/00000000/00000001/" + ChunkFileName(Chunk(1, 5))));

    MemoryHeadKeeper behind;
    behind.head = ChangeLogHead{1, 31};
    // A keeper still on revision 1 is refused whatever its id, because the revisions differ.
    EXPECT_EQ(
        testsupport::ErrorText<DbChangeLog::Exception>([&] { Source(behind)->GetTransaction().Begin(); }),
        "Change log conflict: Remote head {2:6} and locally kept head {1:31} have different revisions");
    // A fresh keeper reads the new revision from id 1.
    MemoryHeadKeeper fresh;
    auto source = Source(fresh);
    source->GetTransaction().Begin();
    EXPECT_EQ(ReadAll(*source, 1), (std::vector<std::string>{"[1, 6)"}));
}

TEST_P(SinkAndSourceTest, MissingRangesWithFakeHeadAndFirstRangeOnly) {
    MemoryHeadKeeper keeper;
    Write(keeper, {Chunk(1, 10)});
    // Removing the first chunk file and writing [11, 31) directly leaves a hole [1, 11) below the
    // remote head 31.
    std::filesystem::remove(m_tree + "/br/00000000/00000001/" + ChunkFileName(Chunk(1, 10)));
    PutChunk(m_tree, "br", 1, Chunk(11, 30));
    // Collects at most 10 ranges from GetMissingChunks as text.
    auto ranges = [](IChangeLogSink& sink) {
        std::vector<std::string> found;
        auto iterator = sink.GetMissingChunks();
        ChangeIdRange range;
        while (found.size() < 10 && iterator->Next(range)) {
            found.push_back(ToText(range));
        }
        return found;
    };
    // The open tail from the remote head comes first, then the hole.
    EXPECT_EQ(ranges(*Sink(keeper)), (std::vector<std::string>{"[31, +inf)", "[1, 11)"}));
    // A fake head of 40, above the remote 31, yields only the tail from 40 and no hole. A fake
    // head of 5 keeps the tail at 31 and trims the hole to [5, 11). With firstRangeOnly only the
    // tail is reported.
    EXPECT_EQ(ranges(*Sink(keeper, ChangeLogHead{1, 40})), (std::vector<std::string>{"[40, +inf)"}));
    EXPECT_EQ(ranges(*Sink(keeper, ChangeLogHead{1, 5})), (std::vector<std::string>{"[31, +inf)", "[5, 11)"}));
    EXPECT_EQ(ranges(*Sink(keeper, {}, true)), (std::vector<std::string>{"[31, +inf)"}));
}

TEST_P(SinkAndSourceTest, ReaderFailuresNameTheRange) {
    MemoryHeadKeeper keeper;
    auto source = Source(keeper);
    source->GetTransaction().Begin();
    // A source whose keeper is empty expects to start at id 1, so a request from 5 is a conflict.
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { source->ProduceChunks(Open(5)); }),
              "Change log conflict: Asked to produce chunks in unexpected range [5, +inf) (expecting lower "
              "bound to be "
              "at 1)");
    source->GetTransaction().Rollback();

    PutChunk(m_tree, "br", 1, Chunk(11, 20));  // the group's first chunk is missing
    source->GetTransaction().Begin();
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { ReadAll(*source, 1); }),
              "Change log conflict: Chunk [1, +inf) intersects with [11, 21)");
    source->GetTransaction().Rollback();

    // Group 1 now holds [1, 11) and [11, 21), and group 31 holds [31, 41). Reading stops at id 21,
    // which no file covers and which lies below the next group.
    PutChunk(m_tree, "br", 1, Chunk(1, 10));
    PutChunk(m_tree, "br", 31, Chunk(31, 40));  // nothing holds 21-30
    source->GetTransaction().Begin();
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { ReadAll(*source, 1); }),
              "Chunk [21, +inf) is missing (and below #41)");
    source->GetTransaction().Rollback();

    // An empty file at the expected place is found but refused when its chunk is produced.
    WriteTestFile(m_tree + "/br/00000000/00000001/" + ChunkFileName(Chunk(21, 30)), "");
    source->GetTransaction().Begin();
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] { ReadAll(*source, 1); }),
              "Unable to produce chunk {[21, 31), 0, 0x00000000} with no data");
}

TEST_P(SinkAndSourceTest, MinimizedLogIsPreferredWhenComplete) {
    MemoryHeadKeeper writer;
    // The plain log holds three chunks up to 120. The minimized copy 0001 covers [1, 101), so
    // reading yields it and then the plain chunk [101, 121). Copy 0000 is lower and is not used.
    Write(writer, {Chunk(1, 50), Chunk(51, 100), Chunk(101, 120)});
    PutChunk(m_tree, "br/minimized/0001", 1, Chunk(1, 100));
    PutChunk(m_tree, "br/minimized/0000", 1, Chunk(1, 20));  // an older, lower copy
    MemoryHeadKeeper reader;
    auto source = Source(reader);
    source->GetTransaction().Begin();
    EXPECT_EQ(ReadAll(*source, 1), (std::vector<std::string>{"[1, 101)", "[101, 121)"}));
    source->GetTransaction().Rollback();

    // A minimized log with a hole is not used.
    PutChunk(m_tree, "br/minimized/0002", 1, Chunk(1, 10));
    // Copy 0002 lacks [11, 21). The expected result shows that the source falls back to the plain
    // chunks and does not use 0001 either.
    PutChunk(m_tree, "br/minimized/0002", 1, Chunk(21, 30));
    source->GetTransaction().Begin();
    EXPECT_EQ(ReadAll(*source, 1), (std::vector<std::string>{"[1, 51)", "[51, 101)", "[101, 121)"}));
}

TEST_P(SinkAndSourceTest, TheSecondOfTwoRacingWritersIsRefusedAndLeavesNothing) {
    MemoryHeadKeeper firstKeeper;
    MemoryHeadKeeper secondKeeper;
    auto first = Sink(firstKeeper);
    auto second = Sink(secondKeeper);
    // Both sinks begin on an empty log, so each expects to write from id 1 into the same group.
    first->GetTransaction().Begin();
    second->GetTransaction().Begin();
    Consume(*first, Chunk(1, 10));
    Consume(*second, Chunk(1, 8));
    first->GetTransaction().Commit();
    // Only the prefix of the message is checked; the rest is not pinned down.
    EXPECT_EQ(testsupport::ErrorText<DbChangeLog::Exception>([&] {
                  second->GetTransaction().Commit();
              }).rfind("Change log conflict: ", 0),
              0u);
    second.reset();  // rolls its group back
    EXPECT_EQ(FilesBelow(m_tree + "/br/00000000"),
              (std::vector<std::string>{"00000001/", "00000001/" + ChunkFileName(Chunk(1, 10))}));
    // stores counts how often the keeper saved a head; a refused commit saved none.
    EXPECT_EQ(secondKeeper.stores, 0);
}

// Names the two instances Local and Nginx in test output.
INSTANTIATE_TEST_SUITE_P(Storages, SinkAndSourceTest, ::testing::Values(Storage::Local, Storage::Nginx),
                         [](const ::testing::TestParamInfo<Storage>& info) {
                             return info.param == Storage::Local ? std::string("Local") : std::string("Nginx");
                         });

// Two processes race for the same group on one storage: exactly one wins,
// the other is refused, and no transaction folder stays behind.
TEST(RacingProcessesTest, ExactlyOneWriterWins) {
    // Both children share one temp root and write the log "br" into it through their own catalog
    // objects.
    testsupport::TempFolder root;
    int gate[2];
    // The pipe is a start gate: each child blocks on reading one byte until the parent writes two,
    // so both begin at about the same time.
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        // In the child, _exit skips atexit handlers and stdio flushing, so the inherited test
        // framework state is not torn down twice. The exit code is 0 for a won commit, 1 for a
        // conflict, 2 for any other failure and 3 for a failed gate read.
        if (child == 0) {
            char go = 0;
            ::close(gate[1]);
            if (::read(gate[0], &go, 1) != 1) ::_exit(3);
            int status = 2;
            try {
                auto catalog = std::make_shared<CrashProofLocalFileSystem>(SharedPath(root.Path()), 0, 1);
                MemoryHeadKeeper keeper;
                RemoteSink sink("sn:br", catalog, SharedPath("br"), {}, false, keeper);
                sink.GetTransaction().Begin();
                // Each child fills its chunks with a letter taken from its pid, so the two
                // writers' bytes usually differ.
                const std::string text(4096, static_cast<char>('a' + ::getpid() % 26));
                // Writes the two chunks [1, 11) and [11, 21).
                for (ChangeId id = 1; id <= 20; id += 10) {
                    sink.ConsumeChunk(std::make_unique<BufferReadStream>(
                                          std::make_shared<ByteVector>(text.begin(), text.end())),
                                      Chunk(id, id + 9));
                }
                sink.GetTransaction().Commit();
                status = 0;
            } catch (const ConflictException&) {
                status = 1;
            } catch (...) {
                status = 2;
            }
            ::_exit(status);
        }
    }
    ::close(gate[0]);
    const char go[2] = {1, 1};
    ASSERT_EQ(::write(gate[1], go, 2), 2);
    ::close(gate[1]);
    int outcomes[3] = {0, 0, 0};
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Status 3 or more would fall outside outcomes and means the gate failed.
        ASSERT_LT(WEXITSTATUS(status), 3);
        ++outcomes[WEXITSTATUS(status)];
    }
    // One winner, one conflict, and only the winner's two chunk files remain in the group.
    EXPECT_EQ(outcomes[0], 1);
    EXPECT_EQ(outcomes[1], 1);
    EXPECT_EQ(FilesBelow(root / "br/00000000"),
              (std::vector<std::string>{"00000001/", "00000001/" + ChunkFileName(Chunk(1, 10)),
                                        "00000001/" + ChunkFileName(Chunk(11, 20))}));
}

}  // namespace
}  // namespace DbChangeLog
