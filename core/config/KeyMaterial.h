#pragma once

#include <cstddef>
#include <string>

// Keys, salts and markers the program was built with. Each one may be
// replaced by a value in the section "KeyMaterial" of "secure_config.ini" in
// the program folder: one key per value, the bytes in hexadecimal, read as
// plain text and never rewritten. An absent key means the built-in default;
// a present but malformed one (not hexadecimal, odd digit count, wrong
// length) is an error that names the key and the file, never the value.
//
// Values already stored (scrambled settings, encrypted secrets, salted
// hashes, signatures) stay readable only with the material that made them.

inline constexpr const char kKeyMaterialSection[] = "KeyMaterial";

// Names (value lengths in bytes in brackets).
inline constexpr const char kScramblerMarkerName[] = "ScramblerMarker";            // [7]
inline constexpr const char kScramblerKeyTextName[] = "ScramblerKeyText";          // [96]
inline constexpr const char kScramblerSigningSaltName[] = "ScramblerSigningSalt";  // [144]
inline constexpr const char kStoredSecretKeyTextName[] = "StoredSecretKeyText";    // [256]
inline constexpr const char kSaltedHashSaltName[] = "SaltedHashSalt";              // [44]
inline constexpr const char kDefaultCipherKeyTextName[] = "DefaultCipherKeyText";  // [1]

// The configured value of the named key material, or builtInDefault when
// the file, the section or the key is absent. requiredLength 0 accepts any
// non-empty value. Thread-safe; the file is read once per path.
std::string GetKeyMaterial(const std::string& name, size_t requiredLength,
                           const std::string& builtInDefault);

// The file read by GetKeyMaterial: "secure_config.ini" in the program folder
// unless a path was set (tests). Setting a path, or an empty one to go back
// to the default, drops what was read.
void SetKeyMaterialFile(const std::string& path);
std::string GetKeyMaterialFile();
