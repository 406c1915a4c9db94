#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A message digest. Stateful: one thread at a time; call Reset before use.
class IHasher {
public:
    virtual ~IHasher() = default;
    virtual void Reset() = 0;
    virtual void Update(const void* data, size_t length) = 0;
    // The digest as raw bytes.
    virtual std::string Final() = 0;
};

// Hasher kinds and their names.
enum HasherType : int32_t {
    kHasherHaval5x256 = 0,  // "Haval5x256", 32 bytes
    kHasherHaval3x128 = 1,  // "Haval3x128", 16 bytes
    kHasherSha256 = 2,      // "SHA2", 32 bytes
    kHasherMd5 = 3,         // "MD5", 16 bytes
};

// Null for any kind other than 0 to 3.
std::unique_ptr<IHasher> CreateHasher(int32_t type);
// The kind of a name in any letter case; -1 (with the assertion "Undefined
// hasher type.") for any other name.
int32_t HasherTypeFromName(const std::string& name);
// Reset, one Update, Final.
std::string HashData(IHasher& hasher, const void* data, size_t length);
std::string HashData(IHasher& hasher, const std::string& data);
// Upper-case hexadecimal, two digits per byte.
std::string HexEncode(const std::string& digest);
