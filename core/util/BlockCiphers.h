#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/util/Hashers.h"

// A block cipher in ECB mode: every block on its own, no chaining and no
// padding. Keeps only its key schedules, so several threads may use one
// object at once. Input and output may be the same buffer.
class BlockCipher {
public:
    virtual ~BlockCipher() = default;
    virtual size_t GetEncryptionBlockSize() const = 0;
    virtual size_t GetDecryptionBlockSize() const = 0;
    // Returns the bytes processed (blockCount * block size).
    virtual size_t Encrypt(const void* input, void* output, size_t blockCount) const = 0;
    virtual size_t Decrypt(const void* input, void* output, size_t blockCount) const = 0;
};

// AES-128 or AES-256; one block is as long as the key (an AES-256 block is
// two AES blocks).
class AesBlockCipher : public BlockCipher {
public:
    // key: 16 or 32 bytes.
    explicit AesBlockCipher(const std::string& key);
    size_t GetEncryptionBlockSize() const override { return m_key.size(); }
    size_t GetDecryptionBlockSize() const override { return m_key.size(); }
    size_t Encrypt(const void* input, void* output, size_t blockCount) const override;
    size_t Decrypt(const void* input, void* output, size_t blockCount) const override;

private:
    size_t Run(const void* input, void* output, size_t blockCount, bool encrypt) const;
    std::string m_key;
};

// Blowfish with 8-byte blocks. With reverseWordBytes each 32-bit half of a
// block is taken in little-endian byte order (standard Blowfish reads them
// big-endian); data must be decrypted with the same setting.
class BlowfishBlockCipher : public BlockCipher {
public:
    BlowfishBlockCipher(const std::string& key, bool reverseWordBytes);
    ~BlowfishBlockCipher() override;
    BlowfishBlockCipher(const BlowfishBlockCipher&) = delete;
    BlowfishBlockCipher& operator=(const BlowfishBlockCipher&) = delete;
    size_t GetEncryptionBlockSize() const override { return 8; }
    size_t GetDecryptionBlockSize() const override { return 8; }
    size_t Encrypt(const void* input, void* output, size_t blockCount) const override;
    size_t Decrypt(const void* input, void* output, size_t blockCount) const override;

private:
    size_t Run(const void* input, void* output, size_t blockCount, bool encrypt) const;
    struct Schedule;
    std::unique_ptr<Schedule> m_schedule;
    bool m_reverseWordBytes;
};

// Turns key texts into keys (their SHA-256 digest) and keys into ciphers.
// Owns a stateful hasher: each thread has its own factories (below).
class CipherFactory {
public:
    explicit CipherFactory(int keyBits);
    virtual ~CipherFactory();
    CipherFactory(const CipherFactory&) = delete;
    CipherFactory& operator=(const CipherFactory&) = delete;

    int KeyBits() const { return m_keyBits; }
    // DeriveKey of the one-character default key text.
    std::string DeriveDefaultKey();
    // The 32-byte SHA-256 digest of the key text.
    std::string DeriveKey(const std::string& keyText);
    // The key is cut or zero-filled to KeyBits / 8 bytes.
    virtual std::unique_ptr<BlockCipher> CreateCipher(const std::string& key) const = 0;

protected:
    std::string FitKey(const std::string& key) const;

private:
    int m_keyBits;
    std::unique_ptr<IHasher> m_hasher;
};

class AesCipherFactory : public CipherFactory {
public:
    explicit AesCipherFactory(int keyBits) : CipherFactory(keyBits) {}
    std::unique_ptr<BlockCipher> CreateCipher(const std::string& key) const override;
};

class BlowfishCipherFactory : public CipherFactory {
public:
    BlowfishCipherFactory() : CipherFactory(448) {}
    std::unique_ptr<BlockCipher> CreateCipher(const std::string& key) const override;
};

// The calling thread's factories, created on its first call.
CipherFactory& GetAes256CipherFactory();
CipherFactory& GetAes128CipherFactory();
CipherFactory& GetBlowfish448CipherFactory();

// Whole blocks over byteCount bytes (rounded up): the caller provides input
// and output of that many bytes.
size_t EncryptBytes(const BlockCipher& cipher, const void* input, void* output, size_t byteCount);
size_t DecryptBytes(const BlockCipher& cipher, const void* input, void* output, size_t byteCount);

// The raw bytes of a memory area as text, the count rounded down to a
// multiple of 8 (key texts are built from arrays of 8-byte numbers).
std::string MakeKeyMaterial(const void* area, size_t byteCount);
