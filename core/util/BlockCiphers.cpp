#include "core/util/BlockCiphers.h"

// The low-level Blowfish functions are deprecated in OpenSSL 3 but still the
// only way to the cipher without a legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "core/config/KeyMaterial.h"

namespace {

void ReverseWordBytes(unsigned char* data, size_t size) {
    for (size_t i = 0; i + 4 <= size; i += 4) {
        std::swap(data[i], data[i + 3]);
        std::swap(data[i + 1], data[i + 2]);
    }
}

class CipherContext {
public:
    CipherContext() : m_context(EVP_CIPHER_CTX_new()) {
        if (m_context == nullptr) throw std::bad_alloc();
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(m_context); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* get() const { return m_context; }

private:
    EVP_CIPHER_CTX* m_context;
};

}  // namespace

AesBlockCipher::AesBlockCipher(const std::string& key) : m_key(key) {
    if (key.size() != 16 && key.size() != 32) {
        throw std::invalid_argument("AES keys have 16 or 32 bytes");
    }
}

size_t AesBlockCipher::Encrypt(const void* input, void* output, size_t blockCount) const {
    return Run(input, output, blockCount, true);
}

size_t AesBlockCipher::Decrypt(const void* input, void* output, size_t blockCount) const {
    return Run(input, output, blockCount, false);
}

size_t AesBlockCipher::Run(const void* input, void* output, size_t blockCount, bool encrypt) const {
    if (blockCount == 0) return 0;
    const size_t total = blockCount * m_key.size();
    // A context per call keeps the object free of mutable state.
    CipherContext context;
    const EVP_CIPHER* cipher = m_key.size() == 16 ? EVP_aes_128_ecb() : EVP_aes_256_ecb();
    const auto* key = reinterpret_cast<const unsigned char*>(m_key.data());
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        throw std::runtime_error("Failed to set up the AES cipher");
    }
    const auto* in = static_cast<const unsigned char*>(input);
    auto* out = static_cast<unsigned char*>(output);
    size_t done = 0;
    while (done < total) {
        // EVP takes int lengths; whole AES blocks per call.
        const size_t piece = total - done > (1u << 30) ? (1u << 30) : total - done;
        int written = 0;
        if (EVP_CipherUpdate(context.get(), out + done, &written, in + done, static_cast<int>(piece)) != 1 ||
            static_cast<size_t>(written) != piece) {
            throw std::runtime_error("AES block operation failed");
        }
        done += piece;
    }
    return total;
}

struct BlowfishBlockCipher::Schedule {
    BF_KEY key;
};

BlowfishBlockCipher::BlowfishBlockCipher(const std::string& key, bool reverseWordBytes)
    : m_schedule(std::make_unique<Schedule>()), m_reverseWordBytes(reverseWordBytes) {
    BF_set_key(&m_schedule->key, static_cast<int>(key.size()),
               reinterpret_cast<const unsigned char*>(key.data()));
}

BlowfishBlockCipher::~BlowfishBlockCipher() { OPENSSL_cleanse(m_schedule.get(), sizeof(Schedule)); }

size_t BlowfishBlockCipher::Encrypt(const void* input, void* output, size_t blockCount) const {
    return Run(input, output, blockCount, true);
}

size_t BlowfishBlockCipher::Decrypt(const void* input, void* output, size_t blockCount) const {
    return Run(input, output, blockCount, false);
}

size_t BlowfishBlockCipher::Run(const void* input, void* output, size_t blockCount, bool encrypt) const {
    if (blockCount == 0) return 0;
    const size_t total = blockCount * 8;
    auto* out = static_cast<unsigned char*>(output);
    std::memmove(out, input, total);
    if (m_reverseWordBytes) ReverseWordBytes(out, total);
    for (size_t offset = 0; offset < total; offset += 8) {
        BF_ecb_encrypt(out + offset, out + offset, &m_schedule->key, encrypt ? BF_ENCRYPT : BF_DECRYPT);
    }
    if (m_reverseWordBytes) ReverseWordBytes(out, total);
    return total;
}

CipherFactory::CipherFactory(int keyBits) : m_keyBits(keyBits) {}

CipherFactory::~CipherFactory() = default;

std::string CipherFactory::DeriveDefaultKey() {
    return DeriveKey(GetKeyMaterial(kDefaultCipherKeyTextName, 1, "Z"));
}

std::string CipherFactory::DeriveKey(const std::string& keyText) {
    if (!m_hasher) m_hasher = CreateHasher(kHasherSha256);
    return HashData(*m_hasher, keyText);
}

std::string CipherFactory::FitKey(const std::string& key) const {
    std::string fitted = key.substr(0, static_cast<size_t>(m_keyBits / 8));
    fitted.resize(static_cast<size_t>(m_keyBits / 8), '\0');
    return fitted;
}

std::unique_ptr<BlockCipher> AesCipherFactory::CreateCipher(const std::string& key) const {
    return std::make_unique<AesBlockCipher>(FitKey(key));
}

std::unique_ptr<BlockCipher> BlowfishCipherFactory::CreateCipher(const std::string& key) const {
    return std::make_unique<BlowfishBlockCipher>(FitKey(key), true);
}

CipherFactory& GetAes256CipherFactory() {
    thread_local AesCipherFactory factory(256);
    return factory;
}

CipherFactory& GetAes128CipherFactory() {
    thread_local AesCipherFactory factory(128);
    return factory;
}

CipherFactory& GetBlowfish448CipherFactory() {
    thread_local BlowfishCipherFactory factory;
    return factory;
}

size_t EncryptBytes(const BlockCipher& cipher, const void* input, void* output, size_t byteCount) {
    const size_t blockSize = cipher.GetEncryptionBlockSize();
    return cipher.Encrypt(input, output, (byteCount + blockSize - 1) / blockSize);
}

size_t DecryptBytes(const BlockCipher& cipher, const void* input, void* output, size_t byteCount) {
    const size_t blockSize = cipher.GetDecryptionBlockSize();
    return cipher.Decrypt(input, output, (byteCount + blockSize - 1) / blockSize);
}

std::string MakeKeyMaterial(const void* area, size_t byteCount) {
    return std::string(static_cast<const char*>(area), byteCount / 8 * 8);
}
