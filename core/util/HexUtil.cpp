#include "core/util/HexUtil.h"

#include <array>
#include <ios>
#include <locale>
#include <sstream>

#include "core/logging/AssertionHook.h"

namespace {

constexpr std::array<int8_t, 256> MakeDigitTable() {
    std::array<int8_t, 256> table{};
    for (auto& value : table) value = -1;
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
    return table;
}

constexpr std::array<int8_t, 256> kDigitValues = MakeDigitTable();

int DigitValue(char c) { return kDigitValues[static_cast<unsigned char>(c)]; }

template <typename T>
T ToUnsigned(const std::string& text, bool allowPrefix) {
    if (allowPrefix && HexUtil::HasHexPrefix(text)) {
        return ToUnsigned<T>(text.substr(2), false);
    }
    QUINDLE_ASSERT(!text.empty());
    QUINDLE_ASSERT(text.size() <= sizeof(T) * 2);
    QUINDLE_ASSERT(HexUtil::IsHexString(text));
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T value = 0;
    stream >> std::hex >> value;
    return value;  // 0 when nothing could be read
}

template <typename T>
std::string ToHex(T value, bool withPrefix, bool upperCase, size_t width) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string result;
    do {
        result.insert(result.begin(), digits[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    if (result.size() < width) {
        result.insert(0, width - result.size(), '0');
    }
    QUINDLE_ASSERT(result.size() <= width);
    if (withPrefix) {
        result.insert(0, upperCase ? "0X" : "0x");
    }
    return result;
}

}  // namespace

namespace HexUtil {

bool IsHexDigit(char c) { return DigitValue(c) != -1; }

bool IsHexString(const std::string& text) {
    for (const char c : text) {
        if (!IsHexDigit(c)) return false;
    }
    return true;
}

bool HasHexPrefix(const std::string& text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

uint32_t ToUInt32(const std::string& text, bool allowPrefix) {
    return ToUnsigned<uint32_t>(text, allowPrefix);
}

uint64_t ToUInt64(const std::string& text, bool allowPrefix) {
    return ToUnsigned<uint64_t>(text, allowPrefix);
}

std::string ToHexString(uint32_t value, bool withPrefix, bool upperCase, size_t width) {
    return ToHex(value, withPrefix, upperCase, width);
}

std::string ToHexString(uint64_t value, bool withPrefix, bool upperCase, size_t width) {
    return ToHex(value, withPrefix, upperCase, width);
}

std::string BinaryToHex(const void* bytes, size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::string result(length * 2, '0');
    for (size_t i = 0; i < length; ++i) {
        result[2 * i] = kDigits[data[i] >> 4];
        result[2 * i + 1] = kDigits[data[i] & 0x0F];
    }
    return result;
}

std::string BinaryToHex(const std::string& bytes) { return BinaryToHex(bytes.data(), bytes.size()); }

std::string HexToBinary(const std::string& hex) {
    std::string result(HexSizeToBinarySize(hex.size()), '\0');
    HexToBinaryBuffer(hex, result.data(), result.size());
    return result;
}

void HexToBinaryBuffer(const std::string& hex, void* buffer, size_t size) {
    QUINDLE_ASSERT(size >= HexSizeToBinarySize(hex.size()));
    auto* out = static_cast<unsigned char*>(buffer);
    size_t free = size;
    bool high = true;
    int remembered = 0;
    for (const char c : hex) {
        if (high) {
            remembered = 16 * DigitValue(c);
        } else if (free == 0) {
            QUINDLE_ASSERT_TEXT("!\"Buffer overrun detected\"");
        } else {
            *out++ = static_cast<unsigned char>((remembered + DigitValue(c)) & 0xFF);
            --free;
        }
        high = !high;
    }
}

}  // namespace HexUtil

size_t HexSizeToBinarySize(size_t hexSize) { return hexSize / 2 + hexSize % 2; }
