#include "core/config/LoggingSettings.h"

#include <limits>
#include <locale>
#include <sstream>

#include "core/config/ProductVersion.h"
#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"

namespace {

// Read with the stream extraction operator: a text that does not start
// with a number reads as 0.
template <typename T>
T ReadNumber(const std::optional<std::string>& text) {
    if (!text) return 0;
    std::istringstream stream(*text);
    stream.imbue(std::locale::classic());
    T value = 0;
    if (!(stream >> value)) return 0;
    return value;
}

// Mebibytes to bytes, kept inside 64 bits for absurdly large settings.
Fraction MebibytesToBytes(int64_t mebibytes) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / kMebibyte;
    if (mebibytes > kMax) mebibytes = kMax;
    return Fraction(mebibytes * kMebibyte, 1);
}

}  // namespace

std::string JoinWithDot(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "." + b;
}

std::string MakeLoggingStartText() {
    return GetProgramBaseName() + ", version " + GetProductVersion(true);
}

std::optional<std::string> FindLoggingSetting(const LoggingSection& section,
                                              const std::string& loggerName,
                                              const std::string& key) {
    const std::string& program = GetProgramBaseName();
    for (const std::string& name : {JoinWithDot(program, JoinWithDot(loggerName, key)),
                                    JoinWithDot(program, key), JoinWithDot(loggerName, key), key}) {
        const auto found = section.find(name);
        if (found != section.end()) return found->second;
    }
    return std::nullopt;
}

void ApplyLoggingSettings(ILogger& logger, const std::string& loggerName,
                          const LoggingSection& section) {
    auto find = [&](const char* key) { return FindLoggingSetting(section, loggerName, key); };

    const std::string levelText = find("LoggingLevel").value_or(std::string());
    logger.SetLevel(levelText);

    const int64_t total = ReadNumber<int64_t>(find("TotalLogsMaxSizeInMb"));
    const int64_t single = ReadNumber<int64_t>(find("SingleLogMaxSizeInMb"));
    if (ParseLogLevel(levelText) == LogLevel::Debug &&
        logger.GetSingleLogLimit().Whole() == 5 * kMebibyte &&
        logger.GetTotalLogsLimit().Whole() == 50 * kMebibyte) {
        logger.SetSizeLimits(Fraction(50 * kMebibyte, 1), Fraction(500 * kMebibyte, 1));
    }
    if (total > 0 || single > 0) {
        logger.SetSizeLimits(MebibytesToBytes(single), MebibytesToBytes(total));
    }

    logger.SetLogsLocation(find("LogsLocation").value_or(std::string()));
    logger.SetExternalLogRotation(ReadNumber<int32_t>(find("ExternalLogRotation")) != 0);
    logger.SetInclusionFilter(find("InclusionFilter").value_or(std::string()));
    logger.SetExclusionFilter(find("ExclusionFilter").value_or(std::string()));
}
