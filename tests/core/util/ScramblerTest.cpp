#include "core/util/Scrambler.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/Exception.h"
#include "core/config/KeyMaterial.h"
#include "core/util/TextUtilities.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs a test against the built-in key material, whatever lies beside the
// test program.
class ScramblerTest : public ::testing::Test {
protected:
    void SetUp() override { SetKeyMaterialFile(m_folder.File("secure_config.ini")); }
    void TearDown() override { SetKeyMaterialFile(""); }
    void WriteKeyMaterial(const std::string& lines) {
        std::ofstream(m_folder.File("secure_config.ini")) << "[KeyMaterial]\n" << lines;
        SetKeyMaterialFile(m_folder.File("secure_config.ini"));
    }

    testsupport::TempFolder m_folder;
};

// Scrambled values written by earlier runs must stay readable: these are
// frozen outputs of the built-in key material.
struct Golden {
    std::string plain, scrambled;
};
const Golden kGolden[] = {
    {"", "79C7A38EE18D77A8CF2DD741FEA2F9A8"},
    {"password", "013C2ED8DD17E7B1F43EC715A1E7F6DD"},
    {"nine char", "A08ACC8EE922885C239E5174E627AC71"},
    {"a value of 25 characters!", "FE1E268AD40AA8A76E7543C9E41376011E3DE74B5BF7B2D87D97FF9A54B02453"},
};

}  // namespace

TEST_F(ScramblerTest, GoldenValuesOfTheBuiltInKey) {
    EXPECT_EQ(GetScramblerMarker(), "#QnDl9~");
    Scrambler scrambler;
    for (const Golden& g : kGolden) {
        EXPECT_EQ(scrambler.Scramble(g.plain), g.scrambled) << g.plain;
        bool wasScrambled = false;
        EXPECT_EQ(scrambler.Unscramble(g.scrambled, &wasScrambled), g.plain);
        EXPECT_TRUE(wasScrambled);
        EXPECT_EQ(UnscrambleValue(ToLowerCopy(g.scrambled), nullptr), g.plain);
    }
    EXPECT_EQ(scrambler.Sign("text to sign", ""), "BA6546E330A227DF2E3D");
    EXPECT_EQ(scrambler.Sign("text to sign", "a-z:2|0-9:1"), "BA654q6E330A227DF2E3gD");
    EXPECT_EQ(scrambler.Sign("", ""), "A0A0BF313FBE8BBF49ED");
}

TEST_F(ScramblerTest, LengthsFollowTheBlocks) {
    Scrambler scrambler;
    struct Case {
        size_t length, digits;
    };
    for (const Case& c : {Case{0, 32}, Case{9, 32}, Case{10, 64}, Case{25, 64}, Case{26, 96}}) {
        const std::string plain(c.length, 'v');
        const std::string scrambled = scrambler.Scramble(plain);
        EXPECT_EQ(scrambled.size(), c.digits) << c.length;
        EXPECT_EQ(scrambled, ToUpperCopy(scrambled));
        EXPECT_EQ(scrambler.Unscramble(scrambled, nullptr), plain);
    }
}

TEST_F(ScramblerTest, PlainValuesPassThrough) {
    Scrambler scrambler;
    for (const std::string value : {"", "backup.example.com", "12345", "0123456789ABCDEF0123456789ABCDEF",
                                    "0123456789ABCDEF0123456789ABCDE", "G123456789ABCDEF0123456789ABCDEF",
                                    "not hex at all, but long enough to fill two blocks"}) {
        bool wasScrambled = true;
        EXPECT_EQ(scrambler.Unscramble(value, &wasScrambled), value);
        EXPECT_FALSE(wasScrambled) << value;
    }
}

TEST_F(ScramblerTest, ValueHoldingTheMarkerEndsBeforeIt) {
    Scrambler scrambler;
    const std::string scrambled = scrambler.Scramble("left#QnDl9~right");
    EXPECT_EQ(scrambler.Unscramble(scrambled, nullptr), "left");
}

TEST_F(ScramblerTest, OtherObjectsAndThreadsReadTheSameForm) {
    const std::string scrambled = Scrambler().Scramble("shared secret");
    std::string fromThread;
    std::string signatureFromThread;
    std::thread([&] {
        fromThread = UnscrambleValue(scrambled, nullptr);
        signatureFromThread = Scrambler().Sign("x", "A-Z:3");
    }).join();
    EXPECT_EQ(fromThread, "shared secret");
    EXPECT_EQ(signatureFromThread, Scrambler().Sign("x", "A-Z:3"));
}

TEST_F(ScramblerTest, SignatureShape) {
    Scrambler scrambler;
    const std::string plain = scrambler.Sign("abc", "");
    EXPECT_EQ(plain.size(), 20u);
    EXPECT_EQ(plain.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(scrambler.Sign("abd", ""), plain);
    const std::string shaped = scrambler.Sign("abc", "a-z:2");
    EXPECT_EQ(shaped.size(), 22u);
}

// With configured key material the scrambled form is AES-128-ECB under the
// first 16 bytes of SHA-256 of the key text, over value, marker and zero
// fill (expected values made with the openssl command-line tool).
TEST_F(ScramblerTest, ConfiguredKeyMaterialAgreesWithOpenSsl) {
    std::string keyText;
    for (int i = 0; i < 96; ++i) keyText += "0123456789abcdef"[i >> 4], keyText += "0123456789abcdef"[i & 15];
    WriteKeyMaterial("ScramblerKeyText=" + keyText + "\nScramblerMarker=4D41524B455221\n");
    EXPECT_EQ(GetScramblerMarker(), "MARKER!");
    Scrambler scrambler;
    EXPECT_EQ(scrambler.Scramble("hello"), "930D61190FA5D75B9E05DE893EACF0E3");
    EXPECT_EQ(scrambler.Scramble("a value of 25 characters!"),
              "02B46BE052305473BFA2D0496ABC4D4F69DBF26672CCE80588454191EAE30D22");
    // A value scrambled with the built-in material is not readable now.
    bool wasScrambled = true;
    EXPECT_EQ(scrambler.Unscramble(kGolden[1].scrambled, &wasScrambled), kGolden[1].scrambled);
    EXPECT_FALSE(wasScrambled);
}

TEST_F(ScramblerTest, MalformedKeyMaterialIsAnError) {
    WriteKeyMaterial("ScramblerMarker=41420A44454647\n");  // a line feed inside
    EXPECT_THROW(Scrambler().Scramble("x"), Exception);
    WriteKeyMaterial("ScramblerKeyText=00\n");
    EXPECT_THROW(Scrambler().Scramble("x"), Exception);
    WriteKeyMaterial("ScramblerSigningSalt=0\n");
    EXPECT_THROW(Scrambler(), Exception);
}
