#include "core/util/BlockCiphers.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/util/HexUtil.h"

namespace {

std::string Bytes(const std::string& hex) { return HexUtil::HexToBinary(hex); }
std::string Hex(const std::string& bytes) { return HexUtil::BinaryToHex(bytes); }

std::string EncryptAll(const BlockCipher& cipher, const std::string& plain) {
    std::string out(plain.size(), '\0');
    EXPECT_EQ(cipher.Encrypt(plain.data(), out.data(), plain.size() / cipher.GetEncryptionBlockSize()),
              plain.size());
    return out;
}

std::string DecryptAll(const BlockCipher& cipher, const std::string& data) {
    std::string out(data.size(), '\0');
    EXPECT_EQ(cipher.Decrypt(data.data(), out.data(), data.size() / cipher.GetDecryptionBlockSize()),
              data.size());
    return out;
}

std::string ReverseWords(std::string data) {
    for (size_t i = 0; i + 4 <= data.size(); i += 4) {
        std::swap(data[i], data[i + 3]);
        std::swap(data[i + 1], data[i + 2]);
    }
    return data;
}

}  // namespace

// FIPS-197 appendix C.1 and C.3; an AES-256 block of this cipher is two AES blocks.
TEST(BlockCiphersTest, AesFips197) {
    const std::string plain = Bytes("00112233445566778899AABBCCDDEEFF");
    const AesBlockCipher aes128(Bytes("000102030405060708090A0B0C0D0E0F"));
    EXPECT_EQ(aes128.GetEncryptionBlockSize(), 16u);
    EXPECT_EQ(Hex(EncryptAll(aes128, plain)), "69C4E0D86A7B0430D8CDB78070B4C55A");
    EXPECT_EQ(DecryptAll(aes128, EncryptAll(aes128, plain)), plain);

    const AesBlockCipher aes256(Bytes("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"));
    EXPECT_EQ(aes256.GetDecryptionBlockSize(), 32u);
    EXPECT_EQ(Hex(EncryptAll(aes256, plain + plain)),
              "8EA2B7CA516745BFEAFC49904B4960898EA2B7CA516745BFEAFC49904B496089");
    EXPECT_EQ(DecryptAll(aes256, EncryptAll(aes256, plain + plain)), plain + plain);
}

// NIST SP 800-38A F.1.1: ECB over several blocks, each on its own.
TEST(BlockCiphersTest, AesEcbSp800_38a) {
    const AesBlockCipher aes128(Bytes("2B7E151628AED2A6ABF7158809CF4F3C"));
    const std::string plain = Bytes(
        "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
        "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710");
    EXPECT_EQ(Hex(EncryptAll(aes128, plain)),
              "3AD77BB40D7A3660A89ECAF32466EF97F5D3D58503B9699DE785895A96FDBAAF"
              "43B1CD7F598ECE23881B00E3ED0306887B0C785E27E8AD3F8223207104725DD4");
    // In place.
    std::string data = plain;
    aes128.Encrypt(data.data(), data.data(), 4);
    aes128.Decrypt(data.data(), data.data(), 4);
    EXPECT_EQ(data, plain);
}

// Published Blowfish ECB vectors (8-byte keys; a key repeated to 56 bytes
// gives the same key schedule).
TEST(BlockCiphersTest, BlowfishStandardAndWordReversed) {
    struct Case {
        std::string key, plain, cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const Case& c : cases) {
        std::string key;
        for (int i = 0; i < 7; ++i) key += Bytes(c.key);
        const BlowfishBlockCipher standard(key, false);
        EXPECT_EQ(Hex(EncryptAll(standard, Bytes(c.plain))), c.cipher);
        EXPECT_EQ(Hex(DecryptAll(standard, Bytes(c.cipher))), c.plain);
        // Word-reversed: standard Blowfish between two byte reversals of each
        // 4-byte group.
        const BlowfishBlockCipher reversed(key, true);
        const std::string plain = ReverseWords(Bytes(c.plain));
        EXPECT_EQ(EncryptAll(reversed, plain), ReverseWords(Bytes(c.cipher)));
        EXPECT_EQ(DecryptAll(reversed, EncryptAll(reversed, plain)), plain);
    }
}

TEST(BlockCiphersTest, ZeroBlocksTouchNothing) {
    const AesBlockCipher aes(std::string(16, 'k'));
    const BlowfishBlockCipher blowfish(std::string(56, 'k'), true);
    char out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const BlockCipher* cipher : {static_cast<const BlockCipher*>(&aes), static_cast<const BlockCipher*>(&blowfish)}) {
        EXPECT_EQ(cipher->Encrypt("xxxxxxxx", out, 0), 0u);
        EXPECT_EQ(cipher->Decrypt("xxxxxxxx", out, 0), 0u);
        EXPECT_EQ(std::string(out, 8), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    }
}

TEST(BlockCiphersTest, FactoriesDeriveAndFitKeys) {
    CipherFactory& aes128 = GetAes128CipherFactory();
    CipherFactory& aes256 = GetAes256CipherFactory();
    CipherFactory& blowfish = GetBlowfish448CipherFactory();
    EXPECT_EQ(aes128.KeyBits(), 128);
    EXPECT_EQ(aes256.KeyBits(), 256);
    EXPECT_EQ(blowfish.KeyBits(), 448);
    EXPECT_EQ(&aes128, &GetAes128CipherFactory());

    // SHA-256 of "abc".
    const std::string key = aes256.DeriveKey("abc");
    EXPECT_EQ(Hex(key), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(aes256.DeriveKey("abc"), key);
    EXPECT_EQ(aes128.DeriveDefaultKey().size(), 32u);

    // AES-128 takes the first 16 bytes; Blowfish the 32 bytes and 24 zeros.
    const std::string block(16, 'p');
    EXPECT_EQ(EncryptAll(*aes128.CreateCipher(key), block), EncryptAll(AesBlockCipher(key.substr(0, 16)), block));
    EXPECT_EQ(EncryptAll(*aes256.CreateCipher(key), block + block), EncryptAll(AesBlockCipher(key), block + block));
    EXPECT_EQ(EncryptAll(*blowfish.CreateCipher(key), block),
              EncryptAll(BlowfishBlockCipher(key + std::string(24, '\0'), true), block));

    // The same key text gives the same key on another thread's factory.
    std::string otherThreadKey;
    CipherFactory* otherFactory = nullptr;
    std::thread([&] {
        otherFactory = &GetAes256CipherFactory();
        otherThreadKey = GetAes256CipherFactory().DeriveKey("abc");
    }).join();
    EXPECT_EQ(otherThreadKey, key);
    EXPECT_NE(otherFactory, &aes256);
}

TEST(BlockCiphersTest, EncryptBytesRoundsUpToWholeBlocks) {
    const std::string key(32, 'k');
    const auto aes128 = GetAes128CipherFactory().CreateCipher(key);
    const auto aes256 = GetAes256CipherFactory().CreateCipher(key);
    const auto blowfish = GetBlowfish448CipherFactory().CreateCipher(key);
    std::string input(64, 'i'), output(64, '\0');
    EXPECT_EQ(EncryptBytes(*aes128, input.data(), output.data(), 20), 32u);
    EXPECT_EQ(EncryptBytes(*aes256, input.data(), output.data(), 20), 32u);
    EXPECT_EQ(EncryptBytes(*blowfish, input.data(), output.data(), 20), 24u);
    EXPECT_EQ(DecryptBytes(*aes256, input.data(), output.data(), 33), 64u);
    EXPECT_EQ(EncryptBytes(*aes128, input.data(), output.data(), 0), 0u);
}

TEST(BlockCiphersTest, MakeKeyMaterialKeepsWholeWords) {
    const char area[20] = "0123456789abcdefghi";
    EXPECT_EQ(MakeKeyMaterial(area, 20), std::string(area, 16));
    EXPECT_EQ(MakeKeyMaterial(area, 7), "");
    const double numbers[2] = {1.0, -2.5};
    EXPECT_EQ(MakeKeyMaterial(numbers, sizeof(numbers)).size(), 16u);
}
