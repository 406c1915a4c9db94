#include "core/util/NumberTexts.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/Exception.h"

TEST(NumberTextsTest, IntegerTexts) {
    EXPECT_EQ(ToString(int32_t{-5}), "-5");
    EXPECT_EQ(ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(ToString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(ToString(int32_t{1234567}), "1234567");
}

TEST(NumberTextsTest, Parsing) {
    EXPECT_EQ(StringToInt64("12abc"), 12);
    EXPECT_EQ(StringToInt64("abc"), 0);
    EXPECT_EQ(StringToInt64("  -42"), -42);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(StringToUInt64("x"), 0u);
    EXPECT_EQ(StringToInt("42x"), 42);
    EXPECT_EQ(StringToInt("99999999999"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(StringToInt("-99999999999"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(StringToUInt32("4294967295"), 4294967295u);
    EXPECT_EQ(StringToUInt32("4294967296"), 4294967295u);
    EXPECT_EQ(StringToUInt32("-1"), 4294967295u);
    EXPECT_EQ(StringToUInt32("17 apples"), 17u);
}

TEST(NumberTextsTest, IsIntegerString) {
    for (const char* text : {"-5", "0", "2147483647", "-2147483648"}) EXPECT_TRUE(IsIntegerString(text)) << text;
    for (const char* text : {"007", "+5", "5 ", "", "2147483648", "-0", "1e3"}) {
        EXPECT_FALSE(IsIntegerString(text)) << text;
    }
}

TEST(NumberTextsTest, DoubleToStringWithSeparators) {
    EXPECT_EQ(DoubleToString(1234567.891, 2, false, ','), "1234567.89");
    EXPECT_EQ(DoubleToString(1234567.891, 2, true, ','), "1,234,567.89");
    EXPECT_EQ(DoubleToString(1234567.891, 2, true, ' '), "1 234 567.89");
    EXPECT_EQ(DoubleToString(1234567.891, 2, true, '.'), "1.234.567.89");
    EXPECT_EQ(DoubleToString(-1234.5, 0, true, ','), "-1,234");
    EXPECT_EQ(DoubleToString(0.125, 3, false, 0), "0.125");
    try {
        DoubleToString(1.0, 2, true, ';');
        FAIL();
    } catch (const SpecificException<105>& e) {
        EXPECT_STREQ(e.what(),
                     "Using of thousand separator \";\" for double to string conversion is not supported.");
    }
}

TEST(NumberTextsTest, FormatDataSize) {
    struct Case {
        int64_t bytes;
        std::string expected;
    };
    const Case cases[] = {
        {5, "5B"},           {512, "512B"},       {999, "999B"},       {1000, "1 000B"},
        {1001, "0.98K"},     {1024, "1K"},        {1536, "1.50K"},     {10240, "10K"},
        {102400, "100K"},    {1075, "1.05K"},     {15872, "15.5K"},    {0, "0B"},
        {1048576, "1M"},     {1023 * 1024, "1M"}, {1000 * 1024, "1 000K"}, {1001 * 1024, "0.98M"},
        {std::numeric_limits<int64_t>::max(), "8E"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDataSize(c.bytes, 1), c.expected) << c.bytes;
}
