#pragma once

#include <cstdint>
#include <string>

// Small text conversions that the statistics values and the edition rule use.
namespace statistics_text {

// -1 unless the identifier has 20 (gives 0) or 21 characters; for 21 the
// last character as a digit (0 when it is none) when below 5, else -1.
int32_t InstallationModeFromInstallationId(const std::string& installationId);

// "en", "nl_NL", ... "zh_CN" for 0-18; "en" for any other number.
std::string LanguageName(int32_t language);
// The first language (0-18) whose name contains the whole text, case
// counting; 0 for an empty text or when none does.
int32_t LanguageFromText(const std::string& text);

// 1 "Win", 2 "Darwin", 3 "Linux", 4 "FreeBSD" by case-sensitive prefix; 0 otherwise.
int32_t OsFamilyFromPlatform(const std::string& platform);

}  // namespace statistics_text
