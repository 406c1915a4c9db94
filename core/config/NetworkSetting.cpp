#include "core/config/NetworkSetting.h"

#include <iostream>
#include <string>

#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/TextUtilities.h"

namespace {

// Digits only, from the least to the most: "1.5", "5s", "-5" and the empty
// text are no such number, so that a slip is said instead of being read as
// something else. The length bound keeps the sum from overflowing.
bool ParseNetworkWholeNumber(const std::string& text, const NetworkWholeNumberSetting& setting, int64_t& number) {
    if (text.empty() || text.size() > std::to_string(setting.most).size() + 1) return false;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < setting.least || value > setting.most) return false;
    number = value;
    return true;
}

}  // namespace

int64_t ReadNetworkWholeNumber(const NetworkWholeNumberSetting& setting) {
    const std::string path = ConfigFile::GetPath(ConfigFile::kConfigFileName);
    Settings settings;
    ConfigFile::ReadSection("Network", settings, path);
    const Settings::Entry entry = settings.GetEntry(setting.key);
    if (entry.IsUnspecified()) return setting.fallback;
    const std::string text = entry.Get();
    int64_t number = 0;
    if (ParseNetworkWholeNumber(text, setting, number)) return number;
    const std::string warning = std::string(setting.key) + "=\"" + EscapeString(text) +
                                "\" in the [Network] section of \"" + path + "\" is not a whole number of " +
                                setting.unitName + " from " + std::to_string(setting.least) + " to " +
                                std::to_string(setting.most) + "; " + std::to_string(setting.fallback) + " " +
                                setting.unitSymbol + " is used.";
    std::cerr << "Warning: " << warning << std::endl;
    LogRecordStart(LogLevel::Warning) << warning;
    return setting.fallback;
}
