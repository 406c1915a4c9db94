/*
 * Checks the exact bytes of search keys in both index modes. In Binary mode, a width-10 integer
 * item becomes four big-endian bytes with the sign bit flipped, while width 5 gives padded decimal
 * text. In Compatible mode integers become right-aligned decimals, and a descending integer item
 * is always four bytes that sort in reverse. Text items are padded or cut to their width, and a
 * key that grows past kMaxSearchKeyLength becomes kNotFoundSearchKey.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codebase/SearchKey.h"

namespace {

// Builds raw bytes, including values 0x80 and above, from a list of ints.
std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) {
        text.push_back(static_cast<char>(v));
    }
    return text;
}

TEST(SearchKeyTest, IntegerItems) {
    struct Case {
        IndexMode mode;
        int32_t value;
        int width;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {IndexMode::Binary, 1, 10, Bytes({0x80, 0, 0, 1})},
        {IndexMode::Binary, 0, 10, Bytes({0x80, 0, 0, 0})},
        {IndexMode::Binary, -1, 10, Bytes({0x7F, 0xFF, 0xFF, 0xFF})},
        {IndexMode::Binary, 0x01020304, 10, Bytes({0x81, 0x02, 0x03, 0x04})},
        {IndexMode::Binary, 42, 5, "   42"},
        {IndexMode::Compatible, 42, 10, "        42"},
        {IndexMode::Compatible, -7, 10, "        -7"},
        {IndexMode::Compatible, -2147483647 - 1, 10, "**********"},
    };
    for (const Case& c : cases) {
        SearchKey key = MakeSearchKey(c.mode);
        AppendIntegerToSearchKey(key, c.value, c.width);
        EXPECT_EQ(GetSearchKeyText(key), c.expected) << c.value << " width " << c.width;
    }
    // MakeIntegerSearchKey produces the width-10 form in both modes.
    EXPECT_EQ(GetSearchKeyText(MakeIntegerSearchKey(IndexMode::Binary, 1)), Bytes({0x80, 0, 0, 1}));
    EXPECT_EQ(GetSearchKeyText(MakeIntegerSearchKey(IndexMode::Compatible, 1)), "         1");
}

TEST(SearchKeyTest, DescendingIntegersSortInReverse) {
    const std::vector<int32_t> ascending = {-2147483647 - 1, -5, 0, 1, 1000, 2147483647};
    std::string previous;
    for (size_t i = 0; i < ascending.size(); ++i) {
        SearchKey key = MakeSearchKey(IndexMode::Compatible);
        AppendDescendingIntegerToSearchKey(key, ascending[i]);
        // The descending item is four bytes even in Compatible mode, and it must strictly decrease
        // as the value increases.
        ASSERT_EQ(key.text.size(), 4u);
        if (i > 0) {
            EXPECT_LT(key.text, previous) << ascending[i];
        }
        previous = key.text;
    }
    SearchKey key = MakeSearchKey(IndexMode::Binary);
    AppendDescendingIntegerToSearchKey(key, 1);
    // Binary 1 gives 7F FF FF FE, the bitwise complement of its ascending form 80 00 00 01.
    EXPECT_EQ(key.text, Bytes({0x7F, 0xFF, 0xFF, 0xFE}));
}

TEST(SearchKeyTest, TextItemsAndTheOverLongKey) {
    SearchKey key = MakeIntegerSearchKey(IndexMode::Compatible, 3);
    AppendTextToSearchKey(key, "abc", 5);
    AppendTextToSearchKey(key, "truncated", 4);
    // 3 becomes ten right-aligned characters, "abc" is padded to 5 and "truncated" is cut to 4.
    EXPECT_EQ(GetSearchKeyText(key), "         3abc  trun");

    SearchKey longKey = MakeSearchKey(IndexMode::Binary);
    AppendTextToSearchKey(longKey, "x", kMaxSearchKeyLength);
    EXPECT_EQ(GetSearchKeyText(longKey), std::string(kMaxSearchKeyLength - 1, ' ').insert(0, "x"));
    // One more byte past kMaxSearchKeyLength replaces the whole key with the 158-character
    // kNotFoundSearchKey.
    AppendTextToSearchKey(longKey, "y", 1);
    const std::string sentence = GetSearchKeyText(longKey);
    EXPECT_EQ(sentence, kNotFoundSearchKey);
    EXPECT_EQ(sentence.size(), 158u);
}

}  // namespace
