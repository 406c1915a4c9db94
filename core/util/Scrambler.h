#pragma once

#include <memory>
#include <string>

#include "core/util/BlockCiphers.h"
#include "core/util/Hashers.h"

// Turns short secret texts into a printable scrambled form and back, and
// makes short keyed signatures of texts. The scrambled form is upper-case
// hexadecimal of AES-128 (ECB) over the value, a 7-character marker and zero
// fill to whole blocks. This is obfuscation of stored settings, not
// protection: the key material is the program's own (see KeyMaterial.h).
// One thread at a time per object.
class Scrambler {
public:
    Scrambler();
    ~Scrambler();
    Scrambler(const Scrambler&) = delete;
    Scrambler& operator=(const Scrambler&) = delete;

    std::string Scramble(const std::string& text);
    // The plain value of a scrambled value, or the value itself when it is
    // not in scrambled form; wasScrambled (may be null) tells which.
    std::string Unscramble(const std::string& value, bool* wasScrambled);
    // 20 upper-case hex digits from HAVAL-256/5 over the text and the signing
    // salt; a non-empty recipe (character-class rules) then shapes them.
    std::string Sign(const std::string& text, const std::string& recipe);

private:
    const BlockCipher& Cipher();

    std::shared_ptr<BlockCipher> m_cipher;
    std::unique_ptr<IHasher> m_signingHasher;
    std::string m_signingSalt;
};

// Unscramble on a Scrambler made for this one call.
std::string UnscrambleValue(const std::string& value, bool* wasScrambled);

// The marker that ends every scrambled value (7 printable characters).
std::string GetScramblerMarker();
