/*
 * Tests how table component types map to file suffixes, how component flags pick the data and
 * index file lists, how a file name maps back to its flag, and which names and flags
 * TableComponents refuses. Types are numbered 1 to 3 while flags are bits 1, 2 and 4, and they are
 * paired differently, so the tests keep the two numberings apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "codebase/TableComponents.h"

namespace {

// Types 1, 2 and 3 give the suffixes "d", "x" and "e"; any other value throws with the value in
// the message.
TEST(TableComponentsTest, SuffixesFollowTheComponentType) {
    EXPECT_EQ(TableComponentSuffix(1), "d");
    EXPECT_EQ(TableComponentSuffix(2), "x");
    EXPECT_EQ(TableComponentSuffix(3), "e");
    // A component file name is the table name, a dot and the suffix.
    EXPECT_EQ(TableComponentFileName("cl", TableComponentType::Memo), "cl.e");
    // Zero, the value just above the range and a negative value all throw the same exception type.
    for (int32_t type : {0, 4, -1}) {
        try {
            TableComponentSuffix(type);
            ADD_FAILURE() << type;
        } catch (const SpecificException<105>& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown table component type: " + std::to_string(type));
        }
    }
}

// Flag 2 is the memo file while type 2 is the index file: the two must not meet.
TEST(TableComponentsTest, FileListsFollowTheComponentFlags) {
    struct Case {
        int32_t flags;
        std::vector<std::string> dataFiles;
        std::vector<std::string> indexFiles;
    };
    // Flag 1 gives the data file ".d", flag 2 the memo ".e" and flag 4 the index ".x"; when both
    // are asked for, the memo file is listed before the data file; flags 0 give no files at all.
    const std::vector<Case> cases = {
        {1, {"c.d"}, {}},
        {2, {"c.e"}, {}},
        {3, {"c.e", "c.d"}, {}},
        {4, {}, {"c.x"}},
        {5, {"c.d"}, {"c.x"}},
        {7, {"c.e", "c.d"}, {"c.x"}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Arguments: table name, modification policy 3, not transient, then the flags under test.
        const TableComponents components("c", 3, false, c.flags);
        EXPECT_EQ(components.dataFiles, c.dataFiles);
        EXPECT_EQ(components.indexFiles, c.indexFiles);
        EXPECT_EQ(components.componentFlags, c.flags);
    }
    // A transient argument of 0 converts to false, and the policy and name are stored as given.
    const TableComponents locations("cl", 3, 0, 1);
    EXPECT_EQ(locations.modificationPolicy, 3);
    EXPECT_FALSE(locations.transient);
    EXPECT_EQ(locations.tableName, "cl");
}

TEST(TableComponentsTest, FlagOfAFileNameComesFromItsSuffix) {
    // Only the text after the last dot counts, and it must match exactly and in case: "a.b.d"
    // gives 1, but "c.D", "c.dx", "c" and "c." give 0.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"c.d", 1}, {"cl.e", 2}, {"c.x", 4}, {"a.b.d", 1}, {"c.D", 0}, {"c.dx", 0}, {"c", 0}, {"c.", 0},
    };
    for (const auto& [name, flag] : cases) {
        EXPECT_EQ(TableComponentFlagOfFileName(name), flag) << name;
    }
    // ORing the flag of every listed file must give back every flag, so each flag has a file whose
    // suffix maps back to it.
    int32_t flags = 0;
    const TableComponents all("t", 0, true, kAllTableComponentFlags);
    for (const auto* list : {&all.dataFiles, &all.indexFiles}) {
        for (const std::string& file : *list) {
            flags |= TableComponentFlagOfFileName(file);
        }
    }
    EXPECT_EQ(flags, kAllTableComponentFlags);
}

TEST(TableComponentsTest, BadNamesAndFlagsAreRefused) {
    // Empty names, "." and "..", path separators and an embedded NUL are refused, and so are the
    // flags 8 and -1, while 7 is accepted above.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"", 1}, {".", 1}, {"..", 1}, {"a/b", 1}, {"a\\b", 1}, {std::string("a\0b", 3), 1}, {"c", 8}, {"c", -1},
    };
    for (const auto& [name, flags] : cases) {
        EXPECT_THROW(TableComponents(name, 3, false, flags), SpecificException<105>) << name << " " << flags;
    }
}

}  // namespace
