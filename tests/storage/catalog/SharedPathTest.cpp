/*
 * Pins down the rules of SharedPath for joining with /, splitting into leaf and parent, ordering,
 * and copying, each as a table of inputs and expected strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/catalog/SharedPath.h"

namespace {

struct SharedPathAppendCase {
    std::string left;
    std::string right;
    std::string joined;
};

TEST(SharedPathTest, AppendRule) {
    // A separator is never doubled, and a leading one on the right is dropped. Backslashes become
    // slashes, so "\\\\srv\\share" gives "//srv/share". A drive such as "C:" joins with no
    // separator, and an empty side yields the other side.
    const std::vector<SharedPathAppendCase> cases = {
        {"a", "b", "a/b"},      {"a/", "b", "a/b"},   {"C:", "x", "C:x"},  {"a", "/b", "a/b"},
        {"a", "", "a"},         {"", "x", "x"},       {"a", "\\b", "a/b"}, {"", "//:x", "x"},
        {"", "\\\\srv\\share", "//srv/share"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((SharedPath(c.left) / c.right).String(), c.joined) << c.left << " + " << c.right;
    }
}

struct SharedPathSplitCase {
    std::string path;
    std::string leaf;
    std::string parent;
};

TEST(SharedPathTest, LeafAndParent) {
    // A trailing slash gives the leaf ".", and a root or a drive alone is its own leaf with an
    // empty parent.
    const std::vector<SharedPathSplitCase> cases = {
        {"a/b", "b", "a"}, {"a", "a", ""},      {"/a", "a", "/"},     {"C:/a", "a", "C:/"},
        {"a/b/", ".", "a/b"}, {"C:", "C:", ""}, {"/", "/", ""},       {"", "", ""},
        {"//srv/share/x", "x", "//srv/share"},
    };
    for (const auto& c : cases) {
        const SharedPath path(c.path);
        EXPECT_EQ(path.Leaf(), c.leaf) << c.path;
        EXPECT_EQ(path.Parent().String(), c.parent) << c.path;
    }
}

TEST(SharedPathTest, OrderIsElementWise) {
    // Elements are compared, not characters. As plain strings "a.b" would sort first, since '.' is
    // below '/'. Element-wise, "a" is compared with "a.b", so "a/b" comes first.
    EXPECT_TRUE(SharedPath("a/b") < SharedPath("a.b"));
    EXPECT_FALSE(SharedPath("a.b") < SharedPath("a/b"));
    EXPECT_TRUE(SharedPath("a") < SharedPath("a/b"));
    // Byte order applies within an element: uppercase "B" sorts before lowercase "a".
    EXPECT_TRUE(SharedPath("B") < SharedPath("a"));
    EXPECT_FALSE(SharedPath("a//b") < SharedPath("a/b"));
    EXPECT_TRUE(SharedPath("a//b") == SharedPath("a/b"));
}

TEST(SharedPathTest, CopiesDoNotSeeChanges) {
    const SharedPath first("folder");
    SharedPath copy = first;
    copy /= "x";
    EXPECT_EQ(first.String(), "folder");
    EXPECT_EQ(copy.String(), "folder/x");
    SharedPath self("a");
    // Appending a path to itself uses the value it had before the change.
    self /= self;
    EXPECT_EQ(self.String(), "a/a");
}

}  // namespace
