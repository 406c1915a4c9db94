/*
 * These tests build revision folder trees under a temporary root's "br" folder and walk them with
 * the change group enumerator, which is fed by a sorting catalog lister over a catalog that
 * records each folder it lists. Each group's id comes from the hex digits of its folder path
 * joined across levels. The checks cover both walk orders, folders that must be skipped, lazy
 * listing when the walk stops early, equal ids at different depths, range filtering and the masked
 * values the range filter relies on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/backupregister/changelog/ChangeGroupEnumerator.h"
#include "tests/storage/backupregister/changelog/ChangeLogTestSupport.h"

namespace DbChangeLog {
namespace {

using namespace changelogtest;

class ChangeGroupEnumeratorTest : public ::testing::Test {
protected:
    void Folder(const std::string& relative) { std::filesystem::create_directories(m_root / ("br/" + relative)); }

    // Collects up to limit pairs of id and group path relative to "br". Stopping early lets a test
    // see how little of the tree the enumerator lists before yielding its first groups.
    std::vector<std::pair<ChangeId, std::string>> Walk(int32_t order, const ChangeIdRange& range, size_t limit = 100) {
        auto groups = CreateChangeGroupEnumerator(SortingCatalogLister(&m_catalog, SharedPath("br"), 5), order, range);
        std::vector<std::pair<ChangeId, std::string>> found;
        ChangeId id = 0;
        SharedPath path;
        while (found.size() < limit && groups->Next(id, path)) {
            found.emplace_back(id, path.String());
        }
        return found;
    }

    testsupport::TempFolder m_root;
    RecordingCatalog m_catalog{m_root.Path()};
};

using Found = std::vector<std::pair<ChangeId, std::string>>;

TEST_F(ChangeGroupEnumeratorTest, EmptyRevisionFolderHasNoGroup) {
    Folder("");
    EXPECT_TRUE(Walk(Ascending, ChangeIdRange::Unbounded()).empty());
}

TEST_F(ChangeGroupEnumeratorTest, BothOrdersAndLazyListing) {
    Folder("00000000/00000001");
    Folder("00000000/00000400");
    Folder("00000001/00000000");
    Folder("00000000/00000000");  // id 0 is no group
    Folder("minimized/00000000/00000005");
    Folder("0000000g");
    Folder("00000000.Ab12Cd34");
    EXPECT_EQ(Walk(Ascending, ChangeIdRange::Unbounded()),
              (Found{{1, "00000000/00000001"}, {1024, "00000000/00000400"}, {4294967296, "00000001/00000000"}}));
    EXPECT_EQ(Walk(Descending, ChangeIdRange::Unbounded()),
              (Found{{4294967296, "00000001/00000000"}, {1024, "00000000/00000400"}, {1, "00000000/00000001"}}));

    // Clearing the record first lets the next check see only what a one-group descending walk
    // lists.
    m_catalog.listed.clear();
    EXPECT_EQ(Walk(Descending, ChangeIdRange::Unbounded(), 1), (Found{{4294967296, "00000001/00000000"}}));
    // Only the root and the highest top-level folder are listed, so the lower top-level folder
    // "00000000" is never opened for this walk.
    EXPECT_EQ(m_catalog.listed, (std::vector<std::string>{"br", "br/00000001"}));
}

TEST_F(ChangeGroupEnumeratorTest, FoldersOfAnyDepthAndDuplicateIds) {
    Folder("0000000000000005");
    Folder("00000000/00000006");
    Folder("00000000/00000005");
    EXPECT_EQ(Walk(Ascending, ChangeIdRange::Unbounded()),
              (Found{{5, "00000000/00000005"}, {5, "0000000000000005"}, {6, "00000000/00000006"}}));
}

TEST_F(ChangeGroupEnumeratorTest, MixedDepthsAscendingStillReachEveryGroup) {
    Folder("00000002/00000000");
    Folder("0001/000000000000");
    // "0001" followed by "000000000000" gives 0x0001000000000000, which is larger than
    // 0x200000000, so it comes second in ascending order.
    EXPECT_EQ(Walk(Ascending, ChangeIdRange::Unbounded()),
              (Found{{0x200000000, "00000002/00000000"}, {0x0001000000000000, "0001/000000000000"}}));
}

TEST_F(ChangeGroupEnumeratorTest, RangeFilterFindsTheNewestGroupAtOrBelowABound) {
    Folder("00000000/00000001");
    Folder("00000000/00000400");
    Folder("00000000/00000401");
    Folder("00000001/00000000");
    // Infinity as the lower bound means no lower bound, and 1024 is an inclusive upper bound.
    // Descending with a limit of 1 gives the newest group at or below 1024 and skips 1025 and
    // 4294967296.
    EXPECT_EQ(Walk(Descending, ChangeIdRange(RowIdType::Infinity, 1024, BoundKind::Inclusive), 1),
              (Found{{1024, "00000000/00000400"}}));
    // Closed(2, 1025) leaves out group 1 below and 4294967296 above.
    EXPECT_EQ(Walk(Ascending, Closed(2, 1025)), (Found{{1024, "00000000/00000400"}, {1025, "00000000/00000401"}}));
}

TEST(ChangeGroupFilterTest, MaskedValues) {
    EXPECT_EQ(GetMaskedValue(0x123456789abcdef0, 0), 0);
    // The second argument counts leading hex digits to keep: 8 keeps the top 32 bits and clears
    // the rest, 0 clears everything and 16 keeps the whole value.
    EXPECT_EQ(GetMaskedValue(0x123456789abcdef0, 8), 0x1234567800000000);
    EXPECT_EQ(GetMaskedValue(0x123456789abcdef0, 16), 0x123456789abcdef0);
    // (5, 5) with an exclusive bound is empty, so the filter rejects even the default prefix.
    EXPECT_FALSE(RemoteChangeGroupFilter::WithinRange(ChangeIdRange(5, 5, BoundKind::Exclusive))(RowIdPrefix()));
}

}  // namespace
}  // namespace DbChangeLog
