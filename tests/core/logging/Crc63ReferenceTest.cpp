#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/logging/Crc.h"

namespace {

// Bit by bit, straight from the definition: width 63, polynomial
// 0x42F0E1EBA9EA3693, initial value and final XOR all ones, reflected.
uint64_t BitwiseCrc63(const unsigned char* data, size_t length) {
    const uint64_t mask = 0x7FFFFFFFFFFFFFFFULL;
    uint64_t reflected = 0;
    for (int bit = 0; bit < 63; ++bit) {
        if ((0x42F0E1EBA9EA3693ULL >> bit) & 1) reflected |= uint64_t{1} << (62 - bit);
    }
    uint64_t remainder = mask;
    for (size_t i = 0; i < length; ++i) {
        remainder ^= data[i];
        for (int bit = 0; bit < 8; ++bit) remainder = (remainder & 1) ? (remainder >> 1) ^ reflected : remainder >> 1;
    }
    return remainder ^ mask;
}

}  // namespace

// The fast path folds in many bytes at a time; every length and alignment
// must give the plain definition's result.
TEST(Crc63ReferenceTest, AllLengthsAndAlignmentsMatchTheDefinition) {
    std::string data(300, '\0');
    std::mt19937 engine(63);
    for (char& c : data) c = static_cast<char>(engine());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    EXPECT_EQ(BitwiseCrc63(reinterpret_cast<const unsigned char*>("123456789"), 9), 0x32F87DCE426F1623ULL);
    for (size_t offset = 0; offset < 9; ++offset) {
        for (size_t length = 0; offset + length <= 280; ++length) {
            ASSERT_EQ(Crc63(bytes + offset, length), BitwiseCrc63(bytes + offset, length))
                << "offset " << offset << " length " << length;
        }
    }
    const std::string ones(1000, '\xFF');
    EXPECT_EQ(Crc63OfText(ones), BitwiseCrc63(reinterpret_cast<const unsigned char*>(ones.data()), ones.size()));
}
