// Every decoder takes any input: random byte strings must neither crash nor
// read out of bounds (the tests run under AddressSanitizer), and each keeps
// the output size it promises.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/logging/AssertionHook.h"
#include "core/util/Base64Codec.h"
#include "core/util/HexUtil.h"
#include "core/util/PercentCodec.h"
#include "core/util/Scrambler.h"
#include "core/util/TextUtilities.h"

namespace {

std::string RandomInput(std::mt19937& engine, const std::string& alphabet) {
    std::string text(engine() % 80, '\0');
    for (char& c : text) {
        c = alphabet.empty() ? static_cast<char>(engine()) : alphabet[engine() % alphabet.size()];
    }
    return text;
}

}  // namespace

TEST(DecoderRobustnessTest, RandomInputs) {
    AssertionsDisabledScope quiet;
    std::mt19937 engine(2026);
    const std::string alphabets[] = {"", "0123456789abcdefABCDEFxz%+= \r\n", "AZaz09+/=", "\xC0\xE0\xF0\x80\xBF\xED\xF4"};
    Scrambler scrambler;
    for (int round = 0; round < 4000; ++round) {
        const std::string input = RandomInput(engine, alphabets[round % 4]);
        EXPECT_EQ(HexUtil::HexToBinary(input).size(), HexSizeToBinarySize(input.size()));
        EXPECT_LE(PercentDecode(input).size(), input.size());
        std::string bytes;
        if (GetBase64Codec().TryDecode(input, bytes)) {
            // Unused low bits of the last group may be set, so only the length
            // of a re-encoding is fixed.
            EXPECT_EQ(GetBase64Codec().Encode(bytes).size(), input.size());
        }
        const std::u16string wide = Utf8ToWide(input);
        EXPECT_LE(wide.size(), input.size());
        EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
        bool wasScrambled = true;
        EXPECT_EQ(scrambler.Unscramble(input, &wasScrambled), input);
        EXPECT_FALSE(wasScrambled);
        EXPECT_LE(PercentEncodeText(input, round % 2 == 0, round % 3 == 0, "/").size(), input.size() * 6);
    }
}
