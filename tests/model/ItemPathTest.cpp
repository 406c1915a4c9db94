/*
 * Tests ItemPath, which turns slash-separated text into backslash-separated text plus a list of
 * spans, and ItemPathMember, which holds an ItemPath inside a record. FromText folds separators,
 * except in the edge cases listed below, and its first span marks the root: length 0 when
 * relative, 1 when rooted. FromTextKeepingSeparators only turns slashes into backslashes. Plain
 * copies of an ItemPath share one value, Clone makes an independent one, and copying a record
 * copies its ItemPathMember deeply.
 */
#include "model/ItemPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/SessionRecords.h"

namespace {

using Spans = std::vector<ItemPath::Span>;

}  // namespace

TEST(ItemPathTest, TextAndSpans) {
    struct Case {
        std::string input;
        std::string text;
        Spans spans;
    };
    // Each span is {start, length} into the output text. For example, "a/b/" gives "a\b" with root
    // {0,0}, then a at 0 and b at 2. For "//server/share" the root is {0,1} while server starts at
    // 2, after both backslashes. A drive path such as "C:\Users\me" counts as relative, with "C:"
    // as its first component. A bare "///" keeps all three separators and has only the root span.
    const Case cases[] = {
        {"", "", {{0, 0}}},
        {"a", "a", {{0, 0}, {0, 1}}},
        {"/", "\\", {{0, 1}}},
        {"\\", "\\", {{0, 1}}},
        {"a/b/", "a\\b", {{0, 0}, {0, 1}, {2, 1}}},
        {"a//b", "a\\b", {{0, 0}, {0, 1}, {2, 1}}},
        {"/a//b", "\\a\\b", {{0, 1}, {1, 1}, {3, 1}}},
        {"//server/share", "\\\\server\\share", {{0, 1}, {2, 6}, {9, 5}}},
        {"\\\\server\\share\\", "\\\\server\\share", {{0, 1}, {2, 6}, {9, 5}}},
        {"C:\\Users\\me", "C:\\Users\\me", {{0, 0}, {0, 2}, {3, 5}, {9, 2}}},
        {"a///b//", "a\\b", {{0, 0}, {0, 1}, {2, 1}}},
        {"///", "\\\\\\", {{0, 1}}},
    };
    for (const Case& c : cases) {
        const ItemPath path = ItemPath::FromText(c.input);
        EXPECT_EQ(path.Text(), c.text) << c.input;
        EXPECT_EQ(path.Components(), c.spans) << c.input;
        for (const ItemPath::Span& span : path.Components()) {
            // Every span must lie within the text, including the empty root span of the empty
            // path.
            EXPECT_LE(span.Start + span.Length, path.Text().size()) << c.input;
        }
    }
    const ItemPath share = ItemPath::FromText("//server/share");
    EXPECT_EQ(share.Component(1), "server");
    EXPECT_EQ(share.Component(2), "share");
    // An index past the last component yields the empty string rather than failing.
    EXPECT_EQ(share.Component(3), "");
}

// A restore node's path only has its slashes turned: doubled, trailing and
// leading separators all stay.
TEST(ItemPathTest, KeepingSeparatorsOnlyTurnsSlashes) {
    struct Case {
        std::string input;
        std::string text;
        Spans spans;
    };
    // "a//b" keeps both backslashes, so b starts at 3. A trailing separator stays in the text but
    // adds no span, as "C:\" shows with only the root and drive spans.
    const Case cases[] = {
        {"", "", {{0, 0}}},
        {"C:\\", "C:\\", {{0, 0}, {0, 2}}},
        {"C:/", "C:\\", {{0, 0}, {0, 2}}},
        {"a//b", "a\\\\b", {{0, 0}, {0, 1}, {3, 1}}},
        {"/a/b/", "\\a\\b\\", {{0, 1}, {1, 1}, {3, 1}}},
        {"//server/share/", "\\\\server\\share\\", {{0, 1}, {2, 6}, {9, 5}}},
        {"C:\\Users\\me", "C:\\Users\\me", {{0, 0}, {0, 2}, {3, 5}, {9, 2}}},
    };
    for (const Case& c : cases) {
        const ItemPath path = ItemPath::FromTextKeepingSeparators(c.input);
        EXPECT_EQ(path.Text(), c.text) << c.input;
        EXPECT_EQ(path.Components(), c.spans) << c.input;
    }
}

TEST(ItemPathTest, HandlesShareClonesCopy) {
    const ItemPath path = ItemPath::FromText("/a/b");
    // A plain copy shares its value with the source, while Clone gives equal text and spans
    // without sharing.
    const ItemPath shared = path;
    EXPECT_TRUE(shared.SharesValueWith(path));
    const ItemPath clone = path.Clone();
    EXPECT_FALSE(clone.SharesValueWith(path));
    EXPECT_EQ(clone.Text(), path.Text());
    EXPECT_EQ(clone.Components(), path.Components());

    ItemPath reset = path;
    // Reset leaves an empty path whose span list is empty, unlike FromText(""), which has one root
    // span. The source path is unaffected.
    reset.Reset();
    EXPECT_TRUE(reset.IsEmpty());
    EXPECT_EQ(reset.Text(), "");
    EXPECT_TRUE(reset.Components().empty());
    EXPECT_TRUE(reset.Clone().IsEmpty());
    EXPECT_FALSE(path.IsEmpty());
}

TEST(ItemPathTest, RecordMembersAreDeepCopied) {
    struct Entry {
        ItemPathMember Path;
    };
    Entry original{ItemPath::FromText("x/y")};
    const Entry copy = original;
    // Copy construction and assignment of a record holding an ItemPathMember must not share the
    // path with the source, unlike a plain ItemPath copy.
    EXPECT_FALSE(copy.Path.Get().SharesValueWith(original.Path.Get()));
    EXPECT_EQ(copy.Path.Get().Text(), "x\\y");
    EXPECT_EQ(copy.Path.Get().Components(), original.Path.Get().Components());
    Entry assigned;
    assigned = original;
    EXPECT_FALSE(assigned.Path.Get().SharesValueWith(original.Path.Get()));
    Entry empty;
    const Entry emptyCopy = empty;
    // Copying a record whose path was never set gives an empty path.
    EXPECT_TRUE(emptyCopy.Path.Get().IsEmpty());
}

TEST(SessionRecordsTest, Defaults) {
    const SessionInfo session;
    EXPECT_FALSE(session.Id.IsPresent());
    EXPECT_FALSE(session.BuildVersion.IsPresent());
    EXPECT_EQ(session.PluginId, DataSource::Undefined);
    EXPECT_EQ(session.Status, SessionState::Undefined);
    EXPECT_EQ(session.Flags, 0u);
    EXPECT_EQ(session.TransientValues, SessionTransientValues());
    // Within the low ten bits, the mask has the nine lowest set and the tenth clear.
    EXPECT_EQ(SessionInfo::KnownFlagsMask & 0x3FFu, 0x1FFu);
    EXPECT_EQ(SessionErrorInfo().Message, "");
    EXPECT_EQ(BackupFileInfo().BackupEndTime, 0);
    EXPECT_EQ(SessionErrorGroupInfo().NodeId, 0);
}
