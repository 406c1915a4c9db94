#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/logging/Crc.h"
#include "core/logging/Crc63Constants.h"
#include "core/logging/Crc63Engines.h"

namespace {

// Bit by bit, straight from the definition: width 63, polynomial
// 0x42F0E1EBA9EA3693, reflected. Returns the register (no final XOR).
uint64_t BitwiseRegister(uint64_t remainder, const unsigned char* data, size_t length) {
    uint64_t reflected = 0;
    for (int bit = 0; bit < 63; ++bit) {
        if ((0x42F0E1EBA9EA3693ULL >> bit) & 1) reflected |= uint64_t{1} << (62 - bit);
    }
    for (size_t i = 0; i < length; ++i) {
        remainder ^= data[i];
        for (int bit = 0; bit < 8; ++bit) remainder = (remainder & 1) ? (remainder >> 1) ^ reflected : remainder >> 1;
    }
    return remainder;
}

uint64_t BitwiseCrc63(const unsigned char* data, size_t length) {
    return BitwiseRegister(crc63::kMask, data, length) ^ crc63::kMask;
}

std::vector<unsigned char> RandomBytes(size_t size, unsigned seed) {
    std::vector<unsigned char> bytes(size);
    std::mt19937 engine(seed);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(engine());
    return bytes;
}

struct Engine {
    const char* name;
    uint64_t (*update)(uint64_t, const unsigned char*, size_t);
};

void PrintTo(const Engine& engine, std::ostream* out) { *out << engine.name; }

class Crc63EngineTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam().update == &crc63::UpdateByFolding && !crc63::FoldingSupported()) {
            GTEST_SKIP() << "no carry-less multiplication on this processor";
        }
    }
    uint64_t Checksum(const unsigned char* data, size_t length) const {
        return GetParam().update(crc63::kMask, data, length) ^ crc63::kMask;
    }
};

// Lengths around every boundary of the engines: the sixteen-byte blocks,
// the 64-byte rounds and the byte-wise tail.
const size_t kLengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 79, 80, 127, 128, 129,
                           191, 192, 255, 256, 257, 1000, 4095, 4096, 4097, 65536 + 13};

TEST_P(Crc63EngineTest, MatchesTheDefinitionForEveryLengthAndStart) {
    const std::vector<unsigned char> data = RandomBytes(65536 + 64, 63);
    for (size_t start = 0; start < 17; ++start) {
        for (const size_t length : kLengths) {
            ASSERT_EQ(Checksum(data.data() + start, length), BitwiseCrc63(data.data() + start, length))
                << "start " << start << " length " << length;
        }
    }
}

TEST_P(Crc63EngineTest, KnownValuesAndExtremeBytes) {
    EXPECT_EQ(Checksum(reinterpret_cast<const unsigned char*>("123456789"), 9), 0x32F87DCE426F1623ULL);
    for (const unsigned char fill : {0x00, 0xFF, 0x80, 0x01}) {
        const std::vector<unsigned char> data(1000, fill);
        for (const size_t length : kLengths) {
            if (length > data.size()) continue;
            ASSERT_EQ(Checksum(data.data(), length), BitwiseCrc63(data.data(), length))
                << "fill " << int{fill} << " length " << length;
        }
    }
}

// The register after one piece is the starting point of the next, whatever
// engine computed either piece.
TEST_P(Crc63EngineTest, PiecesContinueTheRegister) {
    const std::vector<unsigned char> data = RandomBytes(5000, 7);
    const uint64_t whole = BitwiseCrc63(data.data(), data.size());
    const size_t pieceSizes[] = {1, 15, 16, 17, 63, 64, 65, 100, 4095};
    for (const size_t pieceSize : pieceSizes) {
        uint64_t onlyThis = crc63::kMask;
        uint64_t mixed = crc63::kMask;
        size_t count = 0;
        for (size_t offset = 0; offset < data.size(); offset += pieceSize, ++count) {
            const size_t length = std::min(pieceSize, data.size() - offset);
            onlyThis = GetParam().update(onlyThis, data.data() + offset, length);
            mixed = (count % 2 == 0 ? GetParam().update : &BitwiseRegister)(mixed, data.data() + offset, length);
        }
        EXPECT_EQ(onlyThis ^ crc63::kMask, whole) << "pieces of " << pieceSize;
        EXPECT_EQ(mixed ^ crc63::kMask, whole) << "pieces of " << pieceSize << " alternating with the definition";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Crc63EngineTest,
                         testing::Values(Engine{"table", &crc63::UpdateByTable},
                                         Engine{"folding", &crc63::UpdateByFolding},
                                         Engine{"chosen", &crc63::Update}),
                         [](const testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

// x^n mod x*P as the register of the definition: a single 1 bit followed by
// zero bits, starting from an empty register. The byte 0x01 followed by
// `zeros` zero bytes gives x^(8 * zeros + 71).
uint64_t PowerOfXByDefinition(unsigned n) {
    EXPECT_EQ((n - 71) % 8, 0u) << n;
    std::vector<unsigned char> message((n - 71) / 8 + 1, 0);
    message[0] = 1;
    return BitwiseRegister(0, message.data(), message.size());
}

TEST(Crc63ConstantsTest, FoldMultipliersAreThePowersOfXTheDefinitionGives) {
    for (const unsigned bits : {128u, 256u, 384u, 512u, 1024u}) {
        const crc63::FoldMultipliers m = crc63::FoldBy(bits);
        EXPECT_EQ(m.first, PowerOfXByDefinition(bits + 63)) << bits;
        EXPECT_EQ(m.second, PowerOfXByDefinition(bits - 1)) << bits;
    }
    EXPECT_EQ(crc63::Reduction().toSixtyFour, PowerOfXByDefinition(127));
}

// (x^64 + quotient) * W must equal x^128 plus a remainder below x^64.
TEST(Crc63ConstantsTest, BarrettQuotientDividesX128) {
    const uint64_t quotient = crc63::BarrettQuotientLowBits();
    unsigned __int128 product = 0;
    const unsigned __int128 wide = (static_cast<unsigned __int128>(1) << 64) | crc63::kWidePoly;
    for (int bit = 0; bit < 64; ++bit) {
        if ((quotient >> bit) & 1) product ^= wide << bit;
    }
    product ^= wide << 64;  // the x^64 term, whose x^128 falls off the top
    EXPECT_EQ(static_cast<uint64_t>(product >> 64), 0u);
}

TEST(Crc63ReferenceTest, PublicFunctionMatchesTheDefinition) {
    std::string data(300, '\0');
    std::mt19937 engine(63);
    for (char& c : data) c = static_cast<char>(engine());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t offset = 0; offset < 9; ++offset) {
        for (size_t length = 0; offset + length <= 280; ++length) {
            ASSERT_EQ(Crc63(bytes + offset, length), BitwiseCrc63(bytes + offset, length))
                << "offset " << offset << " length " << length;
        }
    }
}

}  // namespace
