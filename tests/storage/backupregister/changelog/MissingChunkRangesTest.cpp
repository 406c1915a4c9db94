/*
 * These tests lay out change groups with chunk files under "br". For each layout they check
 * GetRemoteHead, which gives the id after the last stored chunk, and the gaps that
 * RemoteMissingChunksIterator yields, newest first. Further tests check that a chunk reaching
 * outside its group, or a chunk at an unexpected lower bound, raises an exception with a set text,
 * and that other entries in a group folder are ignored.
 */
#include <gtest/gtest.h>

#include "storage/backupregister/changelog/ChangeLogExceptions.h"
#include "storage/backupregister/changelog/MissingChunkRanges.h"
#include "tests/storage/backupregister/changelog/ChangeLogTestSupport.h"

namespace DbChangeLog {
namespace {

using namespace changelogtest;

// One group folder: its start id and the chunks to write into it, which may be none.
struct Group {
    ChangeId start;
    std::vector<ChunkInfo> chunks;
};

struct Scenario {
    const char* name;
    std::vector<Group> groups;
    // Expected result of GetRemoteHead for the scenario.
    ChangeId head;
    std::vector<const char*> missing;  // newest first
};

class MissingChunkRangesTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(MissingChunkRangesTest, HeadAndMissingRanges) {
    const Scenario& scenario = GetParam();
    testsupport::TempFolder root;
    std::filesystem::create_directories(root / "br");
    for (const Group& group : scenario.groups) {
        // The folder is created even with no chunks, so empty groups exist too.
        std::filesystem::create_directories(root / ("br/" + ChangeGroupPath(group.start).String()));
        for (const ChunkInfo& chunk : group.chunks) {
            PutChunk(root.Path(), "br", group.start, chunk);
        }
    }
    RecordingCatalog catalog(root.Path());
    EXPECT_EQ(GetRemoteHead(SortingCatalogLister(&catalog, SharedPath("br"), 5)), scenario.head);
    RemoteMissingChunksIterator iterator(catalog, SharedPath("br"), 5);
    std::vector<std::string> missing;
    ChangeIdRange range;
    // The cap of 10 ends the loop even if the iterator kept yielding.
    while (missing.size() < 10 && iterator.Next(range)) {
        missing.push_back(ToText(range));
    }
    EXPECT_EQ(missing, std::vector<std::string>(scenario.missing.begin(), scenario.missing.end()));
}

// Hole: chunks 1-10 and 21-30 give head 31 and a gap [11, 21). EmptyGroupAtFive: an empty group
// starting at 5 gives head 5 and a gap [1, 5) before it. OlderGroupEndsEarly: group 1 ends at 14
// and the next group starts at 20, so [15, 20) is missing. The name field becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, MissingChunkRangesTest,
    ::testing::Values(
        Scenario{"NoGroups", {}, 1, {"[1, +inf)"}},
        Scenario{"Contiguous", {{1, {Chunk(1, 10), Chunk(11, 20)}}}, 21, {"[21, +inf)"}},
        Scenario{"Hole", {{1, {Chunk(1, 10), Chunk(21, 30)}}}, 31, {"[31, +inf)", "[11, 21)"}},
        Scenario{"TwoGroups", {{1, {Chunk(1, 10)}}, {11, {Chunk(11, 20)}}}, 21, {"[21, +inf)"}},
        Scenario{"EmptyGroupAtFive", {{5, {}}}, 5, {"[5, +inf)", "[1, 5)"}},
        Scenario{"OlderGroupEndsEarly",
                 {{1, {Chunk(1, 14)}}, {20, {Chunk(20, 30)}}},
                 31,
                 {"[31, +inf)", "[15, 20)"}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(MissingChunkAnomaliesTest, ChunksOutsideTheirGroupOrOverlappingFail) {
    struct Case {
        std::vector<ChunkInfo> chunks;
        const char* text;
    };
    // All chunks go into group 11. Chunk(5, 12) starts before the group, so it is reported against
    // [11, +inf). The second case holds two chunks over 11-20 that differ only in compression:
    // after the first, 21 is expected, so the duplicate's lower bound 11 fails.
    const Case cases[] = {
        {{Chunk(5, 12)}, "Remote contains chunk outside of its change group ([11, +inf) vs. [5, 13))"},
        {{Chunk(11, 20, 0), Chunk(11, 20, 1)}, "Remote contains chunk with unexpected lower bound (21 vs. 11)"},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder root;
        for (const ChunkInfo& chunk : c.chunks) {
            PutChunk(root.Path(), "br", 11, chunk);
        }
        RecordingCatalog catalog(root.Path());
        try {
            GetRemoteHead(SortingCatalogLister(&catalog, SharedPath("br"), 5));
            ADD_FAILURE() << c.text;
        } catch (const DbChangeLog::Exception& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST(MissingChunkAnomaliesTest, OtherEntriesInAGroupAreIgnored) {
    testsupport::TempFolder root;
    PutChunk(root.Path(), "br", 1, Chunk(1, 10));
    const std::string group = root / ("br/" + ChangeGroupPath(1).String());
    // A directory with a chunk name, a file without a chunk name and a ".bin.gzip" name are all
    // ignored, so only chunk 1-10 counts and the head is 11.
    std::filesystem::create_directories(group + "/log_0000000000000011_0000000000000020_00000000.bin");
    WriteTestFile(group + "/notes.txt", "x");
    WriteTestFile(group + "/log_0000000000000011_0000000000000020_00000000.bin.gzip", "x");
    RecordingCatalog catalog(root.Path());
    EXPECT_EQ(GetRemoteHead(SortingCatalogLister(&catalog, SharedPath("br"), 5)), 11);
}

}  // namespace
}  // namespace DbChangeLog
