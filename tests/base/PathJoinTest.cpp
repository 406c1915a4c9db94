/*
 * Checks JoinPath against a table of folder, name and edge-flag combinations. By default exactly
 * one "/" goes between the parts, and an empty folder yields the name alone. Each PathJoinEdges
 * flag switches off one case of that rule.
 */
#include "base/PathJoin.h"

#include <gtest/gtest.h>

namespace {

using namespace PathJoinEdges;

// One table row: the folder and name passed to JoinPath, the bitwise-or of PathJoinEdges flags,
// and the expected joined string.
struct PathJoinCase {
    std::string folder;
    std::string name;
    unsigned edges;
    std::string joined;
};

TEST(PathJoinTest, PutsOneSeparatorBetweenFolderAndNameUnlessAnEdgeSaysOtherwise) {
    // kDriveFolder drops the separator after a folder such as "C:". kSlashLedName absorbs a
    // leading "/" of the name but not a leading "\", and kBackslashLedName does the same for a
    // leading "\".
    const PathJoinCase cases[] = {
        {"a", "b", kPlain, "a/b"},
        {"a/", "b", kPlain, "a/b"},
        {"", "b", kPlain, "b"},
        {"", "", kPlain, ""},
        // The plain join leaves a trailing separator for an empty name.
        {"a", "", kPlain, "a/"},
        {"a", "", kEmptyNameKeepsFolder, "a"},
        {"", "", kEmptyNameKeepsFolder, ""},
        {"C:", "b", kPlain, "C:/b"},
        {"C:", "b", kDriveFolder, "C:b"},
        {"a", "/b", kPlain, "a//b"},
        {"a", "/b", kSlashLedName, "a/b"},
        {"a", "\\b", kSlashLedName, "a/\\b"},
        {"a", "\\b", kBackslashLedName, "a\\b"},
        // A backslash at the folder's end is an ordinary character.
        {"a\\", "b", kDriveFolder | kSlashLedName | kBackslashLedName, "a\\/b"},
    };
    for (const auto& c : cases) {
        // The failure message prints both inputs and the flag value, so a failing row can be
        // identified.
        EXPECT_EQ(JoinPath(c.folder, c.name, c.edges), c.joined) << c.folder << " + " << c.name << " (" << c.edges << ")";
    }
}

}  // namespace
