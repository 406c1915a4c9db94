#include "core/logging/StoredSecrets.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "base/Exception.h"
#include "core/config/KeyMaterial.h"

namespace fs = std::filesystem;

namespace {

// Against the built-in key material, whatever lies beside the test program.
class StoredSecretsTest : public ::testing::Test {
protected:
    void SetUp() override { SetKeyMaterialFile((fs::temp_directory_path() / "no-such-folder/secure_config.ini").string()); }
    void TearDown() override { SetKeyMaterialFile(""); }
};

const std::string kSecret32 = "0123456789abcdefghijklmnopqrstuv";

}  // namespace

TEST_F(StoredSecretsTest, CipherFactoriesByAlgorithm) {
    EXPECT_EQ(GetCipherFactory(1).KeyBits(), 128);
    EXPECT_EQ(GetCipherFactory(2).KeyBits(), 256);
    EXPECT_EQ(GetCipherFactory(3).KeyBits(), 448);
    for (const int32_t algorithm : {0, 4}) {
        try {
            GetCipherFactory(algorithm);
            FAIL();
        } catch (const SpecificException<105>& e) {
            EXPECT_STREQ(e.what(), "Unsupported encryption algorithm has been requested.");
        }
    }
}

// A secret of whole blocks is not padded, so its stored form is AES-256-ECB
// of the bytes under SHA-256 of the key text (made with the openssl tool).
TEST_F(StoredSecretsTest, AgreesWithOpenSsl) {
    const std::string stored = "23A0306F7227FFD307265013BFE854BAB00440093F093D0D102A61E8FE6721DE";
    EXPECT_EQ(EncryptSecret(kSecret32, "key text"), stored);
    EXPECT_EQ(DecryptSecret(stored, "key text"), kSecret32);
    EXPECT_EQ(DecryptSecret(stored + "0123AB", "key text"), kSecret32);  // 70 digits: the rest is ignored
}

TEST_F(StoredSecretsTest, PaddingAndLengths) {
    struct Case {
        size_t length, digits;
    };
    for (const Case& c : {Case{0, 0}, Case{5, 64}, Case{31, 64}, Case{32, 64}, Case{33, 128}}) {
        const std::string secret(c.length, 's');
        const std::string stored = EncryptSecret(secret, "k");
        EXPECT_EQ(stored.size(), c.digits) << c.length;
        EXPECT_EQ(DecryptSecret(stored, "k"), secret) << c.length;
    }
    EXPECT_EQ(DecryptSecret("", "k"), "");
    // Random filler: two encryptions differ, both decrypt.
    const std::string first = EncryptSecret("short", "k");
    const std::string second = EncryptSecret("short", "k");
    EXPECT_NE(first, second);
    EXPECT_EQ(DecryptSecret(second, "k"), "short");
    // A padded secret keeps zero bytes of its own.
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(DecryptSecret(EncryptSecret(withZero, "k"), "k"), withZero);
}

TEST_F(StoredSecretsTest, WrongKeyGivesOtherBytesWithoutError) {
    const std::string stored = EncryptSecret("secret value", "right");
    EXPECT_NE(DecryptSecret(stored, "wrong"), "secret value");
    EXPECT_EQ(DecryptSecret("not hex", "right").size() % 32, 0u);
}

TEST_F(StoredSecretsTest, BuiltInKeyIsFixed) {
    EXPECT_EQ(BuildBuiltInCipherKey().size(), 256u);
    EXPECT_EQ(BuildBuiltInCipherKey(), BuildBuiltInCipherKey());
    // Frozen: secrets stored in the field must stay readable.
    EXPECT_EQ(EncryptWithBuiltInKey(kSecret32), "591FA17FD4D12926676D4EAB37953827349DE21B60078CE20EF51C08D393D93B");
    EXPECT_EQ(DecryptWithBuiltInKey(EncryptWithBuiltInKey("node secret")), "node secret");
}

// SHA-256 of text and salt in Base64 (made with the openssl tool).
TEST_F(StoredSecretsTest, SaltedHash) {
    EXPECT_EQ(ComputeSaltedHash("user@example.com"), "Zx7iuj/wcz9kUdJsVLpqbpODKPdQ/RrLYGefLdLJh+Y=");
    EXPECT_EQ(ComputeSaltedHash("User@example.com"), "o5VlXnhp4Jc56owbUeFwRpFPGRcCIPZr8EctbiJzgt4=");
    EXPECT_EQ(ComputeSaltedHash(""), "");
}
