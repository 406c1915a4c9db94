#include "core/logging/SizeAndLanguageCodes.h"

#include <cmath>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/CompactNumbers.h"

namespace {

const char* const kLocaleNames[] = {
    "en",    "nl_NL", "ru_RU", "de_DE", "es_ES", "fr_FR", "hu_HU", "it_IT", "sv_SE", "ja_JP",
    "pt_PT", "ko_KR", "pl_PL", "da_DK", "no_NO", "nb_NO", "fi_FI", "zh_TW", "zh_CN",
};
constexpr int32_t kLanguageCount = 19;

}  // namespace

void CheckSizeNonNegative(int64_t size) {
    if (size < 0) {
        throw SpecificException<105>("Size should be non-negative");
    }
}

uint16_t EncodeSizeDecimal16(int64_t size) {
    CheckSizeNonNegative(size);
    const int64_t rounded = RoundToThreeSignificantDigits(size);
    const int digits = CountDecimalDigits(rounded);
    const int exponent = digits > 3 ? digits - 3 : 0;
    const int64_t mantissa = rounded / PowerOfTen(exponent);
    if (!QUINDLE_ASSERT(exponent < 16)) {
        // The exponent would spill into the units digit: a corrupt field.
        throw SpecificException<105>("Size is too large to be encoded");
    }
    const unsigned byte0 = static_cast<unsigned>((mantissa / 100) * 16 + (mantissa / 10) % 10);
    const unsigned byte1 = static_cast<unsigned>((mantissa % 10) * 16 + exponent);
    return static_cast<uint16_t>(byte1 << 8 | byte0);
}

int32_t SizeToMebibytesRoundedUp(int64_t size) {
    // 2^51 - 2^20 + 1 bytes and more round up to 2^31 mebibytes, which does
    // not fit the result.
    constexpr int64_t kFirstTooLarge = (int64_t{1} << 51) - (int64_t{1} << 20) + 1;
    if (size >= kFirstTooLarge) {
        throw SpecificException<105>("Sizes >= 2 PiB are not supported");
    }
    return static_cast<int32_t>(std::ceil(static_cast<double>(size) / 1024 / 1024));
}

int32_t TrailingDigitCode(const std::string& text) {
    if (text.size() == 20) {
        return 0;
    }
    if (text.size() != 21) {
        return -1;
    }
    const char last = text.back();
    const int32_t digit = last >= '0' && last <= '9' ? last - '0' : 0;
    return digit < 5 ? digit : -1;
}

int32_t LanguageCodeFromLocale(const std::string& text) {
    if (text.empty()) {
        return -1;
    }
    if (text.find("en") != std::string::npos) {
        return 0;
    }
    for (int32_t code = 1; code < kLanguageCount; ++code) {
        if (text.find(kLocaleNames[code]) != std::string::npos) {
            return code;
        }
    }
    return -1;
}

int32_t LanguageCodeOrEnglish(const std::string& text) {
    const int32_t code = LanguageCodeFromLocale(text);
    return code < 0 ? 0 : code;
}

std::string LocaleNameFromLanguageCode(int32_t code) {
    if (code < 1 || code >= kLanguageCount) {
        return "en";
    }
    return kLocaleNames[code];
}
