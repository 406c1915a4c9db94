/*
 * Checks two name rules on a table. A path step refuses only the empty name, "." and "..". A plain
 * entry name also refuses a slash, a backslash and an embedded NUL. "..." and "c:" pass both
 * rules.
 */
#include "storage/catalog/CatalogEntryName.h"

#include <gtest/gtest.h>

namespace {

struct EntryNameCase {
    std::string name;
    bool pathStep;
    bool plainEntry;
};

TEST(CatalogEntryNameTest, PathStepsRefuseOnlyEmptyDotAndDotDotWhilePlainNamesAlsoRefuseSeparatorsAndNul) {
    // The NUL case is built with an explicit length of 3, because a C string would end at the NUL.
    const EntryNameCase cases[] = {
        {"a", true, true},
        {"a.b", true, true},
        {"...", true, true},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"a/b", true, false},
        {"a\\b", true, false},
        {std::string("a\0b", 3), true, false},
        {"c:", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCatalogPathStep(c.name), c.pathStep) << c.name;
        EXPECT_EQ(IsPlainCatalogEntryName(c.name), c.plainEntry) << c.name;
    }
}

}  // namespace
