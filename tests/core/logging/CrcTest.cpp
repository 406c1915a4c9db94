#include "core/logging/Crc.h"

#include <gtest/gtest.h>

#include <string>

TEST(Crc32Test, CheckValueFedAtOnceAndInPieces) {
    Crc32 whole;
    whole.process_bytes("123456789", 9);
    EXPECT_EQ(whole.checksum(), 0xCBF43926u);

    Crc32 pieces;
    pieces.process_bytes("1234", 4);
    pieces.process_bytes("56789", 5);
    EXPECT_EQ(pieces.checksum(), 0xCBF43926u);
}

TEST(Crc63Test, KnownValues) {
    struct Case {
        std::string input;
        uint64_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"123456789", 0x32F87DCE426F1623ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crc63OfText(c.input), c.expected) << c.input;
    }
    EXPECT_EQ(Crc63OfText("123456789") & 0xFFFFFFFFFFFFULL, 0x7DCE426F1623ULL);
}

TEST(Crc63Test, TopBitAlwaysClearAndNulBytesCount) {
    const std::string withNul("a\0b", 3);
    EXPECT_NE(Crc63OfText(withNul), Crc63OfText("ab"));
    for (int i = 0; i < 256; ++i) {
        const std::string text(static_cast<size_t>(i % 17), static_cast<char>(i));
        EXPECT_EQ(Crc63OfText(text) >> 63, 0u);
    }
}
