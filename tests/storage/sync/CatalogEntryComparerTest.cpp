// The comparer every synchronizer is made with: what counts as up to date
// and the order in which the scan walks a folder.
#include <gtest/gtest.h>

#include "storage/sync/ICatalogSynchronizer.h"

namespace {

// LastWriteTime defaults to 0, so cases that leave it out never differ in time.
FileInfo ComparerEntry(const std::string& name, uint64_t size, bool folder, int64_t time = 0) {
    FileInfo entry;
    entry.Name = name;
    entry.Size = size;
    entry.IsDirectory = folder;
    entry.LastWriteTime = time;
    return entry;
}

TEST(CatalogEntryComparerTest, UpToDateIgnoresTheTimeAndFilesComeFirstThenNamesByBytes) {
    DefaultCatalogEntryComparer comparer;
    // equal is the expected Equal(a, b). aFirst is Less(a, b) and bFirst is Less(b, a); both false
    // means neither entry sorts first.
    struct Case {
        const char* name;
        FileInfo a, b;
        bool equal, aFirst, bFirst;
    };
    // Size takes part in Equal, and IsDirectory puts files before folders whatever their names.
    // Names then order by byte, so 'B' precedes 'a' and "A" precedes "a".
    const std::vector<Case> cases = {
        {"only the time differs", ComparerEntry("f", 5, false, 1), ComparerEntry("f", 5, false, 2), true, false, false},
        {"size differs", ComparerEntry("f", 5, false), ComparerEntry("f", 6, false), false, false, false},
        {"file and folder of one name", ComparerEntry("d", 0, false), ComparerEntry("d", 0, true), false, true, false},
        {"a file before any folder", ComparerEntry("z", 0, false), ComparerEntry("a", 0, true), false, true, false},
        {"a prefix first", ComparerEntry("ab", 1, false), ComparerEntry("abc", 1, false), false, true, false},
        {"upper case before lower", ComparerEntry("B", 1, false), ComparerEntry("a", 1, false), false, true, false},
        {"bytes above 127 after ASCII", ComparerEntry("z", 1, false), ComparerEntry("\xc3\xa9", 1, false), false, true,
         false},
        {"names differ in case only", ComparerEntry("a", 1, false), ComparerEntry("A", 1, false), false, false, true},
    };
    // Less is checked in both directions, so a comparer that puts both entries first, or neither,
    // fails the case.
    for (const Case& c : cases) {
        EXPECT_EQ(comparer.Equal(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(comparer.Less(c.a, c.b), c.aFirst) << c.name;
        EXPECT_EQ(comparer.Less(c.b, c.a), c.bFirst) << c.name;
    }
}

}  // namespace
