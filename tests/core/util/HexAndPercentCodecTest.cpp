/*
 * Tests the data-size unit helpers, HexUtil's parsing and formatting, and the percent encoder and
 * decoder. Most checks use an AssertionRecorder. Each case compares both the returned value and
 * the exact list of assertion expressions that fired, so the diagnostics are pinned alongside the
 * results.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/util/DataSizeUnits.h"
#include "core/util/HexUtil.h"
#include "core/util/PercentCodec.h"
#include "tests/support/AssertionRecorder.h"

using Reports = std::vector<std::string>;

// Units run from 1 to 9. GetNextDataSizeUnit stays at 9 once it is reached. A true second argument
// to GetDataSizeUnitSuffix yields an empty suffix. Units 0 and 10 each give "" and record one
// report.
TEST(DataSizeUnitsTest, StepsAndSuffixes) {
    testsupport::AssertionRecorder recorder;
    EXPECT_EQ(GetLargestDataSizeUnit(), 9);
    EXPECT_EQ(GetNextDataSizeUnit(8), 9);
    EXPECT_EQ(GetNextDataSizeUnit(9), 9);
    EXPECT_EQ(GetDataSizeUnitSuffix(1, false), "B");
    EXPECT_EQ(GetDataSizeUnitSuffix(9, false), "Y");
    EXPECT_EQ(GetDataSizeUnitSuffix(3, true), "");
    EXPECT_TRUE(recorder.Expressions().empty());
    EXPECT_EQ(GetDataSizeUnitSuffix(10, false), "");
    EXPECT_EQ(GetDataSizeUnitSuffix(0, false), "");
    EXPECT_EQ(recorder.Expressions(),
              (Reports{"!\"Unknown data size unit\"", "!\"Unknown data size unit\""}));
}

TEST(HexUtilTest, ToUnsignedWithAssertions) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        std::string text;
        bool allowPrefix;
        uint32_t expected;
        Reports reports;
    };
    // Each row gives text, whether a 0x prefix is allowed, the expected value and the expected
    // reports. In "123456789", nine digits exceed the 8 a 32-bit value holds, so the result
    // saturates to 0xFFFFFFFF. In "12G4", parsing keeps 0x12, the value before the G. In "0x",
    // stripping the prefix leaves empty text.
    const Case cases[] = {
        {"0x1F", true, 31, {}},
        {"1f", false, 31, {}},
        {"FFFFFFFF", false, 0xFFFFFFFFu, {}},
        {"123456789", false, 0xFFFFFFFFu, {"text.size() <= sizeof(T) * 2"}},  // overflow saturates
        {"", false, 0, {"!text.empty()"}},
        {"0x", true, 0, {"!text.empty()"}},
        {"12G4", false, 0x12, {"HexUtil::IsHexString(text)"}},
        {"G", false, 0, {"HexUtil::IsHexString(text)"}},
    };
    for (const Case& c : cases) {
        // Clearing between rows keeps each row's reports separate.
        recorder.Clear();
        EXPECT_EQ(HexUtil::ToUInt32(c.text, c.allowPrefix), c.expected) << c.text;
        EXPECT_EQ(recorder.Expressions(), c.reports) << c.text;
    }
    recorder.Clear();
    // An upper-case 0X prefix is accepted, and the full 64-bit maximum parses without saturation.
    EXPECT_EQ(HexUtil::ToUInt64("0XFFFFFFFFFFFFFFFF", true), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(HexUtil::ToUInt64("123456789ab", false), 0x123456789abull);
    EXPECT_TRUE(recorder.Expressions().empty());
}

TEST(HexUtilTest, ToHexString) {
    testsupport::AssertionRecorder recorder;
    // The arguments after the value are prefix, upper case and minimum width; the value is
    // zero-padded to the width. For 291 = 0x123 the three digits exceed width 2, so the text is
    // kept whole and "result.size() <= width" is reported.
    EXPECT_EQ(HexUtil::ToHexString(uint32_t{255}, true, false, 8), "0x000000ff");
    EXPECT_EQ(HexUtil::ToHexString(uint32_t{255}, true, true, 2), "0XFF");
    EXPECT_EQ(HexUtil::ToHexString(uint64_t{0xABCDEF0123456789ull}, false, true, 16), "ABCDEF0123456789");
    EXPECT_EQ(HexUtil::ToHexString(uint32_t{0}, false, true, 1), "0");
    EXPECT_TRUE(recorder.Expressions().empty());
    EXPECT_EQ(HexUtil::ToHexString(uint32_t{291}, false, true, 2), "123");
    EXPECT_EQ(recorder.Expressions(), (Reports{"result.size() <= width"}));
}

TEST(HexUtilTest, BinaryAndHexTexts) {
    testsupport::AssertionRecorder recorder;
    EXPECT_EQ(HexUtil::BinaryToHex(std::string("\x00\xAB", 2)), "00AB");
    EXPECT_EQ(HexUtil::BinaryToHex(std::string()), "");
    EXPECT_EQ(HexUtil::HexToBinary("0aFF"), std::string("\x0A\xFF", 2));
    // An odd-length text yields the rounded-up byte count, here 2 bytes for 3 digits, with the
    // lone last digit giving byte 0x00.
    EXPECT_EQ(HexUtil::HexToBinary("ABC"), std::string("\xAB\x00", 2));
    EXPECT_EQ(HexUtil::HexToBinary(""), "");
    // A non-digit counts as -1: "zz" gives 16 * -1 - 1.
    EXPECT_EQ(HexUtil::HexToBinary("zz"), std::string("\xEF", 1));
    EXPECT_TRUE(recorder.Expressions().empty());
    // IsHexString accepts empty text and rejects a prefix; HasHexPrefix accepts only a leading
    // "0x" in either case.
    EXPECT_TRUE(HexUtil::IsHexString(""));
    EXPECT_FALSE(HexUtil::IsHexString("0x1"));
    EXPECT_TRUE(HexUtil::HasHexPrefix("0X"));
    EXPECT_FALSE(HexUtil::HasHexPrefix("x0"));
    EXPECT_EQ(HexSizeToBinarySize(5), 3u);
}

TEST(HexUtilTest, SmallBufferIsNeverOverrun) {
    testsupport::AssertionRecorder recorder;
    // The third byte is a 0x55 sentinel outside the two-byte size passed in.
    unsigned char buffer[3] = {0, 0, 0x55};
    // "0102030405" needs 3 bytes but only 2 are allowed. The first two are written, the sentinel
    // stays untouched, and the reports are one size precondition plus one overrun for each of the
    // three dropped bytes.
    HexUtil::HexToBinaryBuffer("0102030405", buffer, 2);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(buffer[1], 0x02);
    EXPECT_EQ(buffer[2], 0x55);
    EXPECT_EQ(recorder.Expressions(),
              (Reports{"size >= HexSizeToBinarySize(hex.size())", "!\"Buffer overrun detected\"",
                       "!\"Buffer overrun detected\"", "!\"Buffer overrun detected\""}));
}

TEST(PercentCodecTest, Encode) {
    struct Case {
        std::string input;
        bool spaceAsPlus, normalise;
        const char* safe;
        std::string expected;
    };
    // Each row gives spaceAsPlus, line-end normalising, extra safe characters and the result. With
    // normalising, a lone \n or \r becomes %0D%0A, just like \r\n. The unreserved characters -._~
    // and alphanumerics pass through unchanged. Multibyte UTF-8 is escaped byte by byte with
    // upper-case hex.
    const Case cases[] = {
        {"a b/c", false, false, nullptr, "a%20b%2Fc"},
        {"a b/c", true, false, nullptr, "a+b%2Fc"},
        {"a b/c", false, false, "/", "a%20b/c"},
        {"x\r\ny", false, true, nullptr, "x%0D%0Ay"},
        {"x\ny", false, true, nullptr, "x%0D%0Ay"},
        {"x\ry", false, true, nullptr, "x%0D%0Ay"},
        {"\n\n", false, true, nullptr, "%0D%0A%0D%0A"},
        {"x\r\ny", false, false, nullptr, "x%0D%0Ay"},
        {"-._~AZaz09", false, false, nullptr, "-._~AZaz09"},
        {"\xC3\xA9", false, false, nullptr, "%C3%A9"},
        {"", false, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentEncodeText(c.input, c.spaceAsPlus, c.normalise, c.safe), c.expected) << c.input;
    }
}

TEST(PercentCodecTest, EncodeIntoBuffer) {
    const char source[] = "a b\0ignored";
    char output[16];
    // With a null end pointer the source is read up to its first NUL, so "ignored" is never
    // encoded. The return value points at the terminator written after the output.
    char* end = PercentEncode(source, nullptr, output, false, false, nullptr);
    EXPECT_EQ(std::string(output, end), "a%20b");
    EXPECT_EQ(*end, '\0');
    // A null output, or an output that aliases the source, returns nullptr and leaves the text
    // unchanged.
    EXPECT_EQ(PercentEncode(source, nullptr, nullptr, false, false, nullptr), nullptr);
    char same[8] = "ab";
    EXPECT_EQ(PercentEncode(same, nullptr, same, false, false, nullptr), nullptr);
    EXPECT_STREQ(same, "ab");
    // A null source writes an empty, terminated string and returns the output start.
    end = PercentEncode(nullptr, nullptr, output, false, false, nullptr);
    EXPECT_EQ(end, output);
    EXPECT_STREQ(output, "");
}

TEST(PercentCodecTest, Decode) {
    struct Case {
        std::string input, expected;
    };
    // '+' decodes to a space and hex digits are case-insensitive ("%4a" gives J). Escapes that are
    // malformed or cut short ("%zz", a trailing "%4" or "%") stay literal. In "%%41" the first %
    // is kept and %41 then decodes to A.
    const Case cases[] = {
        {"a%2fb+c%zz%4", "a/b c%zz%4"}, {"%41%4a", "AJ"}, {"%", "%"}, {"%%41", "%A"},
        {"%4%41", "%4A"}, {"100%", "100%"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.input), c.expected) << c.input;

    char text[] = "a+b%20c";
    // With false, '+' stays as it is. The decoded text is terminated in place, and the returned
    // pointer marks its end.
    char* end = PercentDecodeInPlace(text, false);
    EXPECT_EQ(std::string(text, end), "a+b c");
    EXPECT_STREQ(text, "a+b c");
}
