#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/config/Settings.h"
#include "core/util/BlockCiphers.h"

// Secrets kept in the service's databases: AES-256 (ECB) under the SHA-256
// digest of a key text, stored as upper-case hexadecimal. The stored form is
// shared with the service's other components, so it stays as it is: there
// is no integrity check, and a wrong key decrypts to other bytes.

// 1 AES-128, 2 AES-256, 3 Blowfish-448: the calling thread's factory; any
// other number throws 105 "Unsupported encryption algorithm has been requested.".
CipherFactory& GetCipherFactory(int32_t algorithm);
std::shared_ptr<BlockCipher> CreateSecretCipher(int32_t algorithm, const std::string& keyText);

// The empty secret gives the empty text. Secrets are padded to whole 32-byte
// blocks with one zero byte and random letters.
std::string EncryptSecret(const std::string& plainText, const std::string& keyText);
// Decrypts the whole blocks of the hexadecimal text (a partial last block is
// ignored) and cuts the result before its last zero byte.
std::string DecryptSecret(const std::string& storedForm, const std::string& keyText);

// The program's own key text (256 bytes), for storage-node secrets.
std::string BuildBuiltInCipherKey();
std::string EncryptWithBuiltInKey(const std::string& plainText);
std::string DecryptWithBuiltInKey(const std::string& storedForm);

// Base64 of SHA-256 over the text and a fixed salt (44 characters); the
// empty text gives the empty text.
std::string ComputeSaltedHash(const std::string& text);

// The entry of a setting that must be given; code 101 "Mandatory option
// '<name>' is missing" when it is unspecified.
Settings::Entry GetMandatoryOption(const Settings& settings, const std::string& name);
// The mandatory option "UserPasswordEncryptionKey".
std::string GetUserPasswordEncryptionKey(const Settings& settings);
