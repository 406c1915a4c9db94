#include "core/util/TextUtilities.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

TEST(TextUtilitiesTest, CompareStringsByMode) {
    struct Case {
        std::string a, b;
        int32_t mode;
        int32_t expected;
    };
    const Case cases[] = {
        {"abc", "ABD", 1, -1},  {"abc", "ABC", 2, 0},  {"ab", "abc", 1, -1}, {"abcd", "ab", 2, 2},
        {"abc", "abd", 0, -1},  {"abd", "abc", 0, 1},  {"abc", "abc", 0, 0}, {"a", "B", 0, 1},
        {"\xE9", "a", 0, 1},    {"\xE9", "a", 1, 1},   {"[", "a", 1, 1},  // '[' sorts after 'A'
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareStrings(c.a, c.b, c.mode), c.expected) << c.a << " " << c.b << " " << c.mode;
    }
}

TEST(TextUtilitiesTest, CompareStringsEmbeddedNulOnlyEndsModeZero) {
    const std::string withNul("ab\0x", 4);
    EXPECT_EQ(CompareStrings(withNul, "ab", 0), 0);
    EXPECT_EQ(CompareStrings(withNul, "ab", 1), 2);
}

TEST(TextUtilitiesTest, CompareStringsRejectsUnknownMode) {
    for (const int32_t mode : {3, -1}) {
        try {
            CompareStrings("a", "b", mode);
            FAIL() << "mode " << mode << " accepted";
        } catch (const SpecificException<105>& e) {
            EXPECT_STREQ(e.what(), "Invalid case sensitivity mode");
        }
    }
}

TEST(TextUtilitiesTest, TrimAndTrimRight) {
    const std::string set = " \t\r\n";
    EXPECT_EQ(Trim(" \tx y\r\n", set), "x y");
    EXPECT_EQ(Trim("\r\n", set), "");
    EXPECT_EQ(Trim("", set), "");
    EXPECT_EQ(TrimRight("  x  ", set), "  x");
    EXPECT_EQ(TrimRight(" \t", set), "");
}

TEST(TextUtilitiesTest, SplitKeyValue) {
    std::string name, value = "untouched";
    EXPECT_TRUE(SplitKeyValue("a=b=c", name, value));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(value, "b=c");
    EXPECT_TRUE(SplitKeyValue("=x", name, value));
    EXPECT_EQ(name, "");
    EXPECT_EQ(value, "x");
    value = "untouched";
    EXPECT_FALSE(SplitKeyValue("abc", name, value));
    EXPECT_EQ(name, "abc");
    EXPECT_EQ(value, "untouched");
}

TEST(TextUtilitiesTest, EscapeString) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"\x01\xE9", "\\x01\\xE9"}, {"\"", "\\\""}, {"\x7F", "\\x7F"}, {"'", "\\'"},
        {"\\", "\\\\"}, {"\b\t\n\r", "\\b\\t\\n\\r"}, {"plain text~", "plain text~"},
        {std::string("\0", 1), "\\x00"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeString(c.input), c.expected);
}

TEST(TextUtilitiesTest, AbbreviateMiddle) {
    std::string text;
    for (int i = 0; i < 150; ++i) text.push_back(static_cast<char>('A' + i % 26));
    const std::string shortened = AbbreviateMiddle(text, 100);
    EXPECT_EQ(shortened, text.substr(0, 48) + ".." + text.substr(102));
    EXPECT_EQ(AbbreviateMiddle(text, 101).size(), 98u);
    EXPECT_EQ(AbbreviateMiddle(text, 4), text);
    EXPECT_EQ(AbbreviateMiddle("short", 100), "short");
    EXPECT_EQ(AbbreviateMiddle("abcdefgh", 6), "a..h");
    EXPECT_EQ(AbbreviateMiddle("abcdefgh", 5), "..");
}

TEST(TextUtilitiesTest, ReplaceLineBreaksAndBooleans) {
    EXPECT_EQ(ReplaceLineBreaks("a\r\nb", " "), "a  b");
    EXPECT_EQ(ReplaceLineBreaks("\n\n", "<br>"), "<br><br>");
    EXPECT_TRUE(IsTrueString("TRUE"));
    EXPECT_TRUE(IsTrueString("tRuE"));
    EXPECT_FALSE(IsTrueString("1"));
    EXPECT_FALSE(IsTrueString(" true"));
    EXPECT_EQ(BoolToString(true), "true");
    EXPECT_EQ(BoolToString(false), "false");
}

TEST(TextUtilitiesTest, LetterCaseTouchesAsciiOnly) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e-Zz";
    EXPECT_EQ(ToUpperCopy(text), "GR\xC3\xBC\xC3\x9F" "E-ZZ");
    EXPECT_EQ(ToLowerCopy(text), "gr\xC3\xBC\xC3\x9F" "e-zz");
    EXPECT_EQ(ToUpperByLocale(text), ToUpperCopy(text));
    EXPECT_EQ(ToLowerByLocale(text), ToLowerCopy(text));
    std::string inPlace = "ABC";
    MakeLowerByLocale(inPlace);
    EXPECT_EQ(inPlace, "abc");
}

TEST(TextUtilitiesTest, Utf8AndUtf16RoundTrip) {
    EXPECT_TRUE(Utf8ToWide("").empty());
    EXPECT_TRUE(WideToUtf8(u"").empty());
    const std::string german = "Gr\xC3\xBC\xC3\x9F" "e";  // five letters, two non-ASCII
    const std::u16string wide = Utf8ToWide(german);
    EXPECT_EQ(wide, u"Gr\u00FC\u00DFe");
    EXPECT_TRUE(HasNonAsciiCharacters(wide));
    EXPECT_FALSE(HasNonAsciiCharacters(u"plain"));
    EXPECT_EQ(WideToUtf8(wide), german);
    // Outside the basic plane: a surrogate pair.
    const std::string clef = "\xF0\x9D\x84\x9E";
    EXPECT_EQ(Utf8ToWide(clef), std::u16string(u"\U0001D11E"));
    EXPECT_EQ(WideToUtf8(Utf8ToWide(clef)), clef);
}

TEST(TextUtilitiesTest, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string input;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},                 // never a lead byte
        {"\xC3", u"\uFFFD"},                        // truncated at the end
        {"\xC3(", u"\uFFFD("},                      // bad continuation
        {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},    // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                    // truncated three-byte form
        {"\xE2\x82\xAC", u"\u20AC"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.input), c.expected) << EscapeString(c.input);
}

TEST(TextUtilitiesTest, LoneSurrogatesBecomeReplacementCharacters) {
    const std::u16string lone{u'a', static_cast<char16_t>(0xD800), u'b', static_cast<char16_t>(0xDC00)};
    EXPECT_EQ(WideToUtf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}
