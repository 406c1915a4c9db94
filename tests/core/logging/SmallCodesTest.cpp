/*
 * Checks small numeric codecs: a two-byte decimal size code with its digit and power helpers,
 * rounding sizes up to mebibytes, trailing-digit codes, mapping between locale names and language
 * codes, and a guard that remembers its creating thread. Inputs that cannot be encoded throw the
 * exception with code 105, checked both by type and by message and code.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "base/Exception.h"
#include "core/logging/CompactNumbers.h"
#include "core/logging/SizeAndLanguageCodes.h"
#include "core/logging/ThreadGuard.h"

TEST(CompactNumbersTest, DecodingAndArithmetic) {
    // Read as three decimal digits times a power of ten: 0x3312 has low byte 0x12 and high byte
    // 0x33, i.e. digits 1, 2, 3 and exponent 3, giving 123 × 1000 = 123000.
    EXPECT_EQ(DecodeCompactSize(0x3312), 123000);
    EXPECT_EQ(DecodeCompactSize(0x6312), 126000);
    EXPECT_EQ(DecodeCompactSize(0), 0);
    EXPECT_EQ(RoundToThreeSignificantDigits(12345), 12395);
    EXPECT_EQ(RoundToThreeSignificantDigits(999), 999);
    EXPECT_EQ(RoundToThreeSignificantDigits(INT64_MAX), INT64_MAX);
    EXPECT_EQ(CountDecimalDigits(0), 0);
    // The sign is ignored, so -120 counts 3 digits; INT64_MIN, whose magnitude does not fit int64,
    // still counts 19, and 0 counts none.
    EXPECT_EQ(CountDecimalDigits(-120), 3);
    EXPECT_EQ(CountDecimalDigits(INT64_MIN), 19);
    EXPECT_EQ(PowerOfTen(0), 1);
    EXPECT_EQ(PowerOfTen(18), 1000000000000000000);
    std::ostringstream stream;
    WriteBracketed(stream, "name");
    EXPECT_EQ(stream.str(), "[name]");
}

TEST(SizeCodesTest, DecimalSizeCodes) {
    struct Case {
        int64_t size;
        uint8_t byte0, byte1;
        int64_t decoded;
    };
    // Sizes with more than three significant digits round to nearest: 1234 keeps 123 with exponent
    // 1 and decodes to 1230, 1235 becomes 1240, and 999999 carries over into 100 × 10^4 = 1000000.
    const Case cases[] = {
        {0, 0x00, 0x00, 0},          {5, 0x00, 0x50, 5},          {999, 0x99, 0x90, 999},
        {1000, 0x10, 0x01, 1000},    {1234, 0x12, 0x31, 1230},    {1235, 0x12, 0x41, 1240},
        {999999, 0x10, 0x04, 1000000},
    };
    for (const Case& c : cases) {
        const uint16_t code = EncodeSizeDecimal16(c.size);
        EXPECT_EQ(code & 0xFF, c.byte0) << c.size;
        EXPECT_EQ(code >> 8, c.byte1) << c.size;
        EXPECT_EQ(DecodeCompactSize(code), c.decoded) << c.size;
    }
    for (int64_t bad : {int64_t{-1}}) {
        try {
            EncodeSizeDecimal16(bad);
            FAIL();
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()), "Size should be non-negative");
            EXPECT_EQ(error.Code(), 105);
        }
        EXPECT_THROW(CheckSizeNonNegative(bad), SpecificException<105>);
    }
    // The largest case here rounds down to 999 × 10^15 and encodes; INT64_MAX, about 922 × 10^16,
    // is refused.
    EXPECT_NO_THROW(EncodeSizeDecimal16(999'499'999'999'999'999));
    EXPECT_THROW(EncodeSizeDecimal16(INT64_MAX), SpecificException<105>);
}

TEST(SizeCodesTest, MebibytesAndTrailingDigits) {
    EXPECT_EQ(SizeToMebibytesRoundedUp(0), 0);
    EXPECT_EQ(SizeToMebibytesRoundedUp(1), 1);
    EXPECT_EQ(SizeToMebibytesRoundedUp(1048576), 1);
    EXPECT_EQ(SizeToMebibytesRoundedUp(1048577), 2);
    // 2^51 − 2^20 bytes is exactly 2^31 − 1 mebibytes, the largest int32; one byte more rounds up
    // to 2^31 and throws.
    EXPECT_EQ(SizeToMebibytesRoundedUp((int64_t{1} << 51) - (int64_t{1} << 20)), INT32_MAX);
    EXPECT_THROW(SizeToMebibytesRoundedUp((int64_t{1} << 51) - (int64_t{1} << 20) + 1), SpecificException<105>);
    EXPECT_THROW(SizeToMebibytesRoundedUp(int64_t{1} << 51), SpecificException<105>);

    EXPECT_EQ(TrailingDigitCode(std::string(20, 'x')), 0);
    EXPECT_EQ(TrailingDigitCode(std::string(20, 'x') + "3"), 3);
    EXPECT_EQ(TrailingDigitCode(std::string(20, 'x') + "7"), -1);
    EXPECT_EQ(TrailingDigitCode(std::string(20, 'x') + "q"), 0);
    EXPECT_EQ(TrailingDigitCode(std::string(22, '1')), -1);
    EXPECT_EQ(TrailingDigitCode(""), -1);
}

TEST(LanguageCodesTest, LocaleNamesBothWays) {
    struct Case {
        std::string text;
        int32_t code;
    };
    const Case cases[] = {
        {"de_DE", 3}, {"en_US", 0}, {"fr", -1}, {"pt_BR", -1}, {"de_DE and en", 0},
        {"", -1},     {"xx zh_CN", 18}, {"nb_NO", 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageCodeFromLocale(c.text), c.code) << c.text;
        EXPECT_EQ(LanguageCodeOrEnglish(c.text), c.code < 0 ? 0 : c.code) << c.text;
    }
    EXPECT_EQ(LocaleNameFromLanguageCode(3), "de_DE");
    EXPECT_EQ(LocaleNameFromLanguageCode(18), "zh_CN");
    // Code 0 and any code outside 1 to 18 give "en"; the loop below proves that 1 to 18
    // round-trip.
    EXPECT_EQ(LocaleNameFromLanguageCode(0), "en");
    EXPECT_EQ(LocaleNameFromLanguageCode(19), "en");
    EXPECT_EQ(LocaleNameFromLanguageCode(-1), "en");
    for (int32_t code = 1; code < 19; ++code) {
        EXPECT_EQ(LanguageCodeFromLocale(LocaleNameFromLanguageCode(code)), code);
    }
}

TEST(ThreadGuardTest, KnowsItsCreator) {
    // The guard records the thread that constructed it; elsewhere is only read after join, so no
    // lock is needed.
    ThreadGuard guard;
    EXPECT_TRUE(guard.UsedFromCreatorThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = guard.UsedFromCreatorThread(); }).join();
    EXPECT_FALSE(elsewhere);
}
