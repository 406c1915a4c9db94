#include "core/util/Hashers.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

#include "core/logging/AssertionHook.h"
#include "core/util/Haval.h"
#include "core/util/HexUtil.h"
#include "core/util/TextUtilities.h"

namespace {

// SHA-256 or MD5 through OpenSSL's digest interface.
class EvpHasher : public IHasher {
public:
    EvpHasher(const EVP_MD* algorithm, size_t digestSize)
        : m_algorithm(algorithm), m_context(EVP_MD_CTX_new()), m_digest(digestSize, '\0') {
        if (m_context == nullptr) throw std::bad_alloc();
        Reset();  // so that a use before Reset cannot reach an unset context
    }
    ~EvpHasher() override { EVP_MD_CTX_free(m_context); }
    EvpHasher(const EvpHasher&) = delete;
    EvpHasher& operator=(const EvpHasher&) = delete;

    void Reset() override {
        m_digest.assign(m_digest.size(), '\0');
        Check(EVP_DigestInit_ex(m_context, m_algorithm, nullptr), "initialise");
    }
    void Update(const void* data, size_t length) override {
        Check(EVP_DigestUpdate(m_context, data, length), "update");
    }
    std::string Final() override {
        unsigned int size = 0;
        Check(EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char*>(m_digest.data()), &size),
              "finish");
        return m_digest;
    }

private:
    static void Check(int result, const char* step) {
        if (result != 1) throw std::runtime_error(std::string("Failed to ") + step + " a message digest");
    }

    const EVP_MD* m_algorithm;
    EVP_MD_CTX* m_context;
    std::string m_digest;
};

}  // namespace

std::unique_ptr<IHasher> CreateHasher(int32_t type) {
    switch (type) {
        case kHasherHaval5x256: return std::make_unique<HavalHasher>(5, 256);
        case kHasherHaval3x128: return std::make_unique<HavalHasher>(3, 128);
        case kHasherSha256: return std::make_unique<EvpHasher>(EVP_sha256(), 32);
        case kHasherMd5: return std::make_unique<EvpHasher>(EVP_md5(), 16);
        default: return nullptr;
    }
}

int32_t HasherTypeFromName(const std::string& name) {
    static const struct {
        const char* name;
        int32_t type;
    } kNames[] = {{"Haval3x128", kHasherHaval3x128},
                  {"Haval5x256", kHasherHaval5x256},
                  {"MD5", kHasherMd5},
                  {"SHA2", kHasherSha256}};
    for (const auto& entry : kNames) {
        if (CompareStrings(name, entry.name, 1) == 0) return entry.type;
    }
    QUINDLE_ASSERT_TEXT("!\"Undefined hasher type.\"");
    return -1;
}

std::string HashData(IHasher& hasher, const void* data, size_t length) {
    hasher.Reset();
    hasher.Update(data, length);
    return hasher.Final();
}

std::string HashData(IHasher& hasher, const std::string& data) {
    return HashData(hasher, data.data(), data.size());
}

std::string HexEncode(const std::string& digest) { return HexUtil::BinaryToHex(digest); }
