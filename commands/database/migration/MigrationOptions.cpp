/*
 * Parses the record-selection options from the config into the migrators' id sets and
 * id-to-location maps. Each list is split on commas, with a run of commas counting as one, and
 * every number is checked strictly. Any bad element throws code 101, and the message carries the
 * expected format. Elements are added as they are parsed, into whatever the target already holds,
 * so a throw leaves in place the elements read before the bad one.
 */
#include "commands/database/migration/MigrationOptions.h"

#include <vector>

#include "base/Exception.h"
#include "core/config/ConfigFile.h"
#include "core/util/NumberTexts.h"

namespace {

// Adjacent separators count as one; an empty text gives no elements, and
// a separator at either end leaves an empty element there.
std::vector<std::string> SplitMergingSeparators(const std::string& text, char separator) {
    // "5,,7" gives "5" and "7". ",5" gives "" and "5". "5," gives "5" and "".
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::string current;
    bool previousWasSeparator = false;
    for (char c : text) {
        if (c == separator) {
            // Only the first separator of a run ends an element.
            if (!previousWasSeparator) parts.push_back(current);
            current.clear();
            previousWasSeparator = true;
        } else {
            current += c;
            previousWasSeparator = false;
        }
    }
    // After a trailing separator this pushes an empty last element.
    parts.push_back(current);
    return parts;
}

// The text must be the decimal form of its own 32-bit value: "012",
// "+12" and " 12" are refused.
int32_t ParseOptionInteger(const std::string& text, const std::string& key, const std::string& format) {
    if (!IsIntegerString(text)) ThrowInvalidConfigOptionValue(key, format);
    return static_cast<int32_t>(StringToInt64(text));
}

}  // namespace

Settings ReadMigrationOptionSection(const std::string& section) {
    Settings settings;
    ConfigFile::ReadSection(section, settings);
    return settings;
}

void ReadRecordIdListOption(const Settings& settings, const std::string& key, const std::string& format,
                            std::set<int32_t>& target) {
    // A missing key reads as "", which gives no elements and leaves the target untouched.
    const std::string value = settings.GetEntry(key).GetString("");
    for (const std::string& element : SplitMergingSeparators(value, ',')) {
        target.insert(ParseOptionInteger(element, key, format));
    }
}

void ReadRecordLocationListOption(const Settings& settings, const std::string& key, const std::string& format,
                                  std::map<int32_t, int32_t>& target) {
    const std::string value = settings.GetEntry(key).GetString("");
    for (const std::string& element : SplitMergingSeparators(value, ',')) {
        // Colons merge too, so "10::3" is taken as 10:3. "10" and "10:3:4" do not give exactly two
        // parts and are refused.
        const std::vector<std::string> pair = SplitMergingSeparators(element, ':');
        if (pair.size() != 2) ThrowInvalidConfigOptionValue(key, format);
        const int32_t recordId = ParseOptionInteger(pair[0], key, format);
        target[recordId] = ParseOptionInteger(pair[1], key, format);
    }
}

void ThrowInvalidConfigOptionValue(const std::string& key, const std::string& format) {
    throw SpecificException<101>("Invalid '" + key + "' config option value. Must be in format '" + format + "'");
}
