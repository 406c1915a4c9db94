/*
 * Checks the hashers against published digests, checks that HAVAL works at its other pass and
 * width settings, and checks that split updates, reuse and name lookup all behave. Most cases
 * build a hasher with CreateHasher from a numeric kind. The HAVAL-specific cases construct
 * HavalHasher with explicit passes and bits. Digests are compared as lower-case hex through the
 * local Digest helper. Unknown names and kinds are checked through the assertion text that an
 * AssertionRecorder collects.
 */
#include "core/util/Hashers.h"

#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>

#include "core/util/Haval.h"
#include "core/util/TextUtilities.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// At 183 bytes (3 × 61 characters) the input is longer than one 128-byte HAVAL block and longer
// than two 64-byte SHA-256 or MD5 blocks. Vectors that use it therefore cover both a full block
// and a padded tail.
const std::string kLongText =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMOPQRSTUVWXYZ0123456789"
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMOPQRSTUVWXYZ0123456789"
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMOPQRSTUVWXYZ0123456789";  // 183 bytes

// One table row: the hasher kind passed to CreateHasher, the message, and the expected digest.
struct Vector {
    int32_t type;
    std::string input;
    std::string digest;  // lower-case hex
};

// Hashes the whole input in one HashData call. The hex is lower-cased because HexEncode emits
// upper-case digits (as the last check of NamesAndUnknownKinds shows) while the tables are
// lower-case.
std::string Digest(IHasher& hasher, const std::string& input) {
    return ToLowerCopy(HexEncode(HashData(hasher, input)));
}

}  // namespace

// Published values: the HAVAL certification data and other independent
// implementations, FIPS 180 for SHA-256, RFC 1321 for MD5.
TEST(HashersTest, PublishedVectors) {
    // The kinds covered are HAVAL 3-pass 128-bit, HAVAL 5-pass 256-bit, SHA-256 (including the
    // one-million 'a' message) and MD5.
    const Vector vectors[] = {
        {kHasherHaval3x128, "", "c68f39913f901f3ddf44c707357a7d70"},
        {kHasherHaval3x128, "a", "0cd40739683e15f01ca5dbceef4059f1"},
        {kHasherHaval3x128, "abc", "9e40ed883fb63e985d299b40cda2b8f2"},
        {kHasherHaval3x128, "message digest", "3caf4a79e81adcd6d1716bcc1cef4573"},
        {kHasherHaval3x128, "abcdefghijklmnopqrstuvwxyz", "dc502247fb3eb8376109eda32d361d82"},
        {kHasherHaval3x128, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "44068770868768964d1f2c3bff4aa3d8"},
        {kHasherHaval3x128, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "de5eb3f7d9eb08fae7a07d68e3047ec6"},
        {kHasherHaval3x128, "HAVAL", "dc1f3c893d17cc4edd9ae94af76a0af0"},
        {kHasherHaval3x128, "0123456789", "d4be2164ef387d9f4d46ea8efb180cf5"},
        {kHasherHaval3x128, kLongText, "ddf4304cc5ffa3db8aab60d4f8fc2a00"},
        {kHasherHaval5x256, "", "be417bb4dd5cfb76c7126f4f8eeb1553a449039307b1a3cd451dbfdc0fbbe330"},
        {kHasherHaval5x256, "a", "de8fd5ee72a5e4265af0a756f4e1a1f65c9b2b2f47cf17ecf0d1b88679a3e22f"},
        {kHasherHaval5x256, "abc", "976cd6254c337969e5913b158392a2921af16fca51f5601d486e0a9de01156e7"},
        {kHasherHaval5x256, "abcdefghijklmnopqrstuvwxyz",
         "c9c7d8afa159fd9e965cb83ff5ee6f58aeda352c0eff005548153a61551c38ee"},
        {kHasherHaval5x256, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "b45cb6e62f2b1320e4f8f1b0b273d45add47c321fd23999dcf403ac37636d963"},
        {kHasherHaval5x256, "The quick brown fox jumps over the lazy dog",
         "b89c551cdfe2e06dbd4cea2be1bc7d557416c58ebb4d07cbc94e49f710c55be4"},
        {kHasherHaval5x256, "The quick brown fox jumps over the lazy cog",
         "60983bb8c8f49ad3bea29899b78cd741f4c96e911bbc272e5550a4f195a4077e"},
        {kHasherHaval5x256, kLongText, "f93421623f852ac877584d1e4bba5d9345a95f81bfd277fe36dfeed1815f83d5"},
        {kHasherSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {kHasherSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {kHasherSha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {kHasherSha256, std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {kHasherMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {kHasherMd5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {kHasherMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {kHasherMd5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {kHasherMd5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {kHasherMd5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {kHasherMd5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each row gets a fresh hasher, so no state carries over from the previous vector.
    for (const Vector& v : vectors) {
        auto hasher = CreateHasher(v.type);
        // ASSERT stops the test before a null hasher would be dereferenced.
        ASSERT_NE(hasher, nullptr);
        // Only the first 40 input bytes go into the failure message, which keeps the million-byte
        // row readable.
        EXPECT_EQ(Digest(*hasher, v.input), v.digest) << v.type << " " << v.input.substr(0, 40);
    }
}

// The other HAVAL widths and pass counts share the code paths of the two in
// use (the tailoring aside); their published values pin the word orders,
// constants and Boolean functions of every pass.
TEST(HashersTest, HavalOtherWidthsAndPasses) {
    // passes and bits go straight to the HavalHasher constructor; CreateHasher only offers kinds 0
    // to 3.
    struct Case {
        int passes, bits;
        std::string input, digest;
    };
    const Case cases[] = {
        {3, 160, "", "d353c3ae22a25401d257643836d7231a9a95f953"},
        {3, 160, "a", "4da08f514a7275dbc4cece4a347385983983a830"},
        {3, 192, "abc", "a7b14c9ef3092319b0e75e3b20b957d180bf20745629e8de"},
        {3, 224, "abc", "5bc955220ba2346a948d2848eca37bdd5eca6ecca7b594bd32923fab"},
        {3, 256, kLongText, "5537364e3d75174b846d21adf9b113f9d8f97e4750df64d428c01e782f9ade4d"},
        {4, 128, "abc", "6f2132867c9648419adcd5013e532fa2"},
        {4, 192, "HAVAL", "0c1396d7772689c46773f3daaca4efa982adbfb2f1467eea"},
        {4, 224, "0123456789", "bebd7816f09baeecf8903b1b9bc672d9fa428e462ba699f814841529"},
        {4, 256, kLongText, "1858d106bdc2fc787445364a163cfc6027597a45a58a2490d14203c8b9bdd268"},
        {5, 128, kLongText, "d41e927ea041d2f0c255352b1a9f6195"},
        {5, 160, "abc", "ae646b04845e3351f00c5161d138940e1fa0c11c"},
        {5, 192, kLongText, "fc45dc17a7b19adfed2a6485921f7af7951d70703b9357c1"},
        {5, 224, "abc", "8081027a500147c512e5f1055986674d746d92af4841abeb89da64ad"},
    };
    for (const Case& c : cases) {
        HavalHasher hasher(c.passes, c.bits);
        EXPECT_EQ(Digest(hasher, c.input), c.digest) << c.passes << "/" << c.bits << " " << c.input.size();
    }
}

// Feeding in pieces must give the digest of one update, across block and
// padding boundaries (117, 118, 127, 128 bytes and more).
TEST(HashersTest, SplitUpdatesMatchOneUpdate) {
    // The bytes follow (i * 131 + 7) mod 256, for example 7, 138, 13 for i = 0, 1, 2. This gives
    // varied data with no short repeat.
    std::string data(328, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + 7);
    // Kinds 0 to 3 are Haval5x256, Haval3x128, SHA-256 and MD5, matching the name test below.
    for (int32_t type = 0; type <= 3; ++type) {
        auto whole = CreateHasher(type);
        auto pieces = CreateHasher(type);
        for (const size_t length : {size_t{117}, size_t{118}, size_t{127}, size_t{128}, size_t{328}}) {
            // The reference digest comes from a single update over the first length bytes.
            const std::string expected = HashData(*whole, data.data(), length);
            // Reset gives each length a clean state after the previous Final.
            pieces->Reset();
            size_t offset = 0;
            for (const size_t piece : {size_t{1}, size_t{127}, size_t{200}}) {
                // take clamps each piece to what remains. For length 117 the updates are 1, 116
                // and 0 bytes; for 128 they are 1, 127 and 0; for 328 they are 1, 127 and 200. A
                // zero-length update is therefore exercised too.
                const size_t take = std::min(piece, length - offset);
                pieces->Update(data.data() + offset, take);
                offset += take;
            }
            EXPECT_EQ(pieces->Final(), expected) << type << " " << length;
        }
        // Byte by byte.
        pieces->Reset();
        // Feeding one byte at a time crosses every block and padding boundary in turn.
        for (const char c : data) pieces->Update(&c, 1);
        EXPECT_EQ(pieces->Final(), HashData(*whole, data)) << type;
    }
}

TEST(HashersTest, HashDataResetsBetweenDigests) {
    for (int32_t type = 0; type <= 3; ++type) {
        auto hasher = CreateHasher(type);
        // Hashing the same text twice on one hasher must repeat the digest, so HashData must start
        // from a reset state each time.
        const std::string first = HashData(*hasher, "payload");
        EXPECT_EQ(HashData(*hasher, "payload"), first);
        // The size is of the raw digest, not hex: 32 bytes for the 256-bit kinds and 16 for the
        // 128-bit ones.
        EXPECT_EQ(first.size(), type == kHasherHaval5x256 || type == kHasherSha256 ? 32u : 16u);
    }
}

TEST(HashersTest, NamesAndUnknownKinds) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        std::string name;
        int32_t type;
    };
    // Name lookup ignores case: "haval5x256" and "HAVAL3X128" still resolve.
    const Case cases[] = {{"Haval5x256", 0}, {"haval5x256", 0}, {"HAVAL3X128", 1}, {"sha2", 2}, {"Md5", 3}};
    for (const Case& c : cases) EXPECT_EQ(HasherTypeFromName(c.name), c.type) << c.name;
    EXPECT_TRUE(recorder.Expressions().empty());
    // "SHA256" is not among the accepted names, so the result is -1 and exactly one assertion text
    // is recorded.
    EXPECT_EQ(HasherTypeFromName("SHA256"), -1);
    EXPECT_EQ(recorder.Expressions(), std::vector<std::string>{"!\"Undefined hasher type.\""});
    // Kinds outside 0 to 3 yield a null hasher.
    EXPECT_EQ(CreateHasher(-1), nullptr);
    EXPECT_EQ(CreateHasher(4), nullptr);
    EXPECT_EQ(HexEncode(std::string("\x01\xAB", 2)), "01AB");
}

TEST(HashersTest, HavalRejectsOneUpdateOver4GiB) {
    // Only one byte is supplied while the length claims 2^32 bytes, which is exactly 4 GiB. The
    // call can pass only if the length is rejected with Boost's positive_overflow before any
    // reading happens.
    HavalHasher hasher(5, 256);
    hasher.Reset();
    const char byte = 0;
    // The length is checked before any byte is read.
    EXPECT_THROW(hasher.Update(&byte, size_t{1} << 32), boost::numeric::positive_overflow);
}
