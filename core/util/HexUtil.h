#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Hexadecimal texts of integers and byte strings. Output digits are upper
// case unless asked otherwise; input accepts both cases. Malformed input is
// reported through the assertion hook and the operation goes on; nothing
// here throws.
namespace HexUtil {

bool IsHexDigit(char c);
// Every character is a hex digit; the empty text counts as one.
bool IsHexString(const std::string& text);
// "0x" or "0X" at the start.
bool HasHexPrefix(const std::string& text);

// At most 8 (16) digits after an optional prefix; reading stops at the first
// character that cannot continue the number; nothing readable gives 0.
uint32_t ToUInt32(const std::string& text, bool allowPrefix);
uint64_t ToUInt64(const std::string& text, bool allowPrefix);

// Left-padded with '0' to width digits; the prefix is not counted.
std::string ToHexString(uint32_t value, bool withPrefix, bool upperCase, size_t width);
std::string ToHexString(uint64_t value, bool withPrefix, bool upperCase, size_t width);

// Two upper-case digits per byte, high nibble first.
std::string BinaryToHex(const void* bytes, size_t length);
std::string BinaryToHex(const std::string& bytes);

// ceil(n / 2) bytes; a lone last digit leaves its byte 0, a non-digit
// counts as the value -1 (no error).
std::string HexToBinary(const std::string& hex);
void HexToBinaryBuffer(const std::string& hex, void* buffer, size_t size);

}  // namespace HexUtil

size_t HexSizeToBinarySize(size_t hexSize);
