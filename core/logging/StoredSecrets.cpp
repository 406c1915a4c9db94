#include "core/logging/StoredSecrets.h"

#include "base/Exception.h"
#include "core/config/KeyMaterial.h"
#include "core/util/Base64Codec.h"
#include "core/util/Hashers.h"
#include "core/util/HexUtil.h"
#include "core/util/RandomSources.h"

namespace {

constexpr int32_t kStoredSecretAlgorithm = 2;
constexpr size_t kBuiltInKeyLength = 256;
constexpr size_t kSaltLength = 44;
const char kBuiltInSalt[] = "Qm7TzK2vLp9XcR4wNj8HsY1dGf6BuE3aVk5ZoW0yPi4=";

}  // namespace

CipherFactory& GetCipherFactory(int32_t algorithm) {
    switch (algorithm) {
        case 1: return GetAes128CipherFactory();
        case 2: return GetAes256CipherFactory();
        case 3: return GetBlowfish448CipherFactory();
        default: throw SpecificException<105>("Unsupported encryption algorithm has been requested.");
    }
}

std::shared_ptr<BlockCipher> CreateSecretCipher(int32_t algorithm, const std::string& keyText) {
    CipherFactory& factory = GetCipherFactory(algorithm);
    return factory.CreateCipher(factory.DeriveKey(keyText));
}

std::string EncryptSecret(const std::string& plainText, const std::string& keyText) {
    const std::shared_ptr<BlockCipher> cipher = CreateSecretCipher(kStoredSecretAlgorithm, keyText);
    const size_t blockSize = cipher->GetEncryptionBlockSize();
    const size_t size = (plainText.size() + blockSize - 1) / blockSize * blockSize;
    std::string padded = plainText;
    if (padded.size() < size) {
        padded.push_back('\0');
        // The letters only fill the block, but they sit beside a secret under
        // a cipher without chaining: they come from the cryptographic generator.
        while (padded.size() < size) padded.push_back(static_cast<char>(CryptoUniformRandomInt('A', 'z')));
    }
    std::string output(size, '\0');
    const size_t processed = cipher->Encrypt(padded.data(), output.data(), size / blockSize);
    output.resize(processed);
    return HexUtil::BinaryToHex(output);
}

std::string DecryptSecret(const std::string& storedForm, const std::string& keyText) {
    const std::string bytes = HexUtil::HexToBinary(storedForm);
    const std::shared_ptr<BlockCipher> cipher = CreateSecretCipher(kStoredSecretAlgorithm, keyText);
    const size_t blockSize = cipher->GetDecryptionBlockSize();
    const size_t blocks = bytes.size() / blockSize;
    std::string plain(blocks * blockSize, '\0');
    plain.resize(cipher->Decrypt(bytes.data(), plain.data(), blocks));
    const size_t lastZero = plain.rfind('\0');
    return lastZero == std::string::npos ? plain : plain.substr(0, lastZero);
}

std::string BuildBuiltInCipherKey() {
    const double numbers[32] = {
        6.354474282783579e+20,  -7.922046764751673e+50, -5.225217728034082e-19, 4.404496498149622e+50,
        3.2948870771129274e+20, 2.002899615257732e+20,  2.3834996633708007e+20, -1.1086288624570556e+19,
        -850186349576.2234,     -7.8626187209708e+51,   93559.06613654546,      4.544679369506712e-19,
        -537577693626.049,      -841406788116.9622,     -70736.01009533007,     -3.2418107837458e+51,
        984875287124.8142,      265303666918.1477,      3.8738617972878496e-19, 160761816961.54712,
        1.2065321239486328e+50, 886545455095.7056,      7.469340676620847e+51,  35329.494505918505,
        1124.7397772218994,     44427.50919147497,      -542174791764.9371,     8.364472217714786e+51,
        2.017580484810425e-19,  3.891959489840461e+20,  8.042532481675399e-19,  486372169919.01636};
    return GetKeyMaterial(kStoredSecretKeyTextName, kBuiltInKeyLength, MakeKeyMaterial(numbers, sizeof(numbers)));
}

std::string EncryptWithBuiltInKey(const std::string& plainText) {
    return EncryptSecret(plainText, BuildBuiltInCipherKey());
}

std::string DecryptWithBuiltInKey(const std::string& storedForm) {
    return DecryptSecret(storedForm, BuildBuiltInCipherKey());
}

std::string ComputeSaltedHash(const std::string& text) {
    if (text.empty()) return std::string();
    const std::string salt = GetKeyMaterial(kSaltedHashSaltName, kSaltLength, kBuiltInSalt);
    const std::unique_ptr<IHasher> hasher = CreateHasher(kHasherSha256);
    return GetBase64Codec().Encode(HashData(*hasher, text + salt));
}

Settings::Entry GetMandatoryOption(const Settings& settings, const std::string& name) {
    Settings::Entry entry = settings.GetEntry(name);
    if (entry.IsUnspecified()) {
        throw Exception("Mandatory option '" + name + "' is missing", 101);
    }
    return entry;
}

std::string GetUserPasswordEncryptionKey(const Settings& settings) {
    return GetMandatoryOption(settings, "UserPasswordEncryptionKey").Get();
}
