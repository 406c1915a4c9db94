#pragma once

#include <cstdint>
#include <string>

// Throws SpecificException<105> "Size should be non-negative".
void CheckSizeNonNegative(int64_t size);
// The size as three decimal digits and a power of ten in binary-coded
// decimal: byte 0 hundreds|tens, byte 1 units|exponent (as a little-endian
// 16-bit value). Sizes whose exponent would not fit are refused.
uint16_t EncodeSizeDecimal16(int64_t size);
// The size in mebibytes, rounded up; sizes whose count does not fit a
// signed 32-bit number (from 2 PiB - 1 MiB + 1 byte) are refused.
int32_t SizeToMebibytesRoundedUp(int64_t size);
// Other names the callers use for the same two.
inline uint16_t EncodeSizeCode(int64_t size) { return EncodeSizeDecimal16(size); }
inline int32_t BytesToMebibytesCeil(int64_t size) { return SizeToMebibytesRoundedUp(size); }
// -1 unless the text has 20 or 21 characters; 0 for 20; for 21 the digit
// at the end when it is below 5 (0 for a non-digit), otherwise -1.
int32_t TrailingDigitCode(const std::string& text);

// Language codes 0..18 and their locale names ("en", "nl_NL", ...).
int32_t LanguageCodeFromLocale(const std::string& text);
int32_t LanguageCodeOrEnglish(const std::string& text);
std::string LocaleNameFromLanguageCode(int32_t code);
