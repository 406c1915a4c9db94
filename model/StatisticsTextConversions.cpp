#include "model/StatisticsTextConversions.h"

#include <array>

namespace statistics_text {

namespace {

constexpr std::array<const char*, 19> LanguageNames = {
    "en",    "nl_NL", "ru_RU", "de_DE", "es_ES", "fr_FR", "hu_HU", "it_IT", "sv_SE", "ja_JP",
    "pt_PT", "ko_KR", "pl_PL", "da_DK", "no_NO", "nb_NO", "fi_FI", "zh_TW", "zh_CN"};

}  // namespace

int32_t InstallationModeFromInstallationId(const std::string& installationId) {
    if (installationId.size() == 20) {
        return 0;
    }
    if (installationId.size() != 21) {
        return -1;
    }
    const char last = installationId[20];
    const int32_t value = (last >= '0' && last <= '9') ? last - '0' : 0;
    return value < 5 ? value : -1;
}

std::string LanguageName(int32_t language) {
    if (language < 0 || static_cast<size_t>(language) >= LanguageNames.size()) {
        return LanguageNames[0];
    }
    return LanguageNames[static_cast<size_t>(language)];
}

int32_t LanguageFromText(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    for (size_t i = 0; i < LanguageNames.size(); ++i) {
        if (std::string(LanguageNames[i]).find(text) != std::string::npos) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

int32_t OsFamilyFromPlatform(const std::string& platform) {
    const char* prefixes[] = {"Win", "Darwin", "Linux", "FreeBSD"};
    for (int32_t i = 0; i < 4; ++i) {
        if (platform.starts_with(prefixes[i])) {
            return i + 1;
        }
    }
    return 0;
}

}  // namespace statistics_text
