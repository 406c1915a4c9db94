#include "core/util/Version.h"

#include <boost/regex.hpp>
#include <charconv>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"

namespace {

constexpr size_t VersionMatchCount = 6;

// A group that is empty or does not fit 32 bits counts as 0.
int32_t GroupNumber(const boost::ssub_match& group) {
    if (!group.matched || group.length() == 0) {
        return 0;
    }
    const std::string digits = group.str();
    int32_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return result.ec == std::errc() ? value : 0;
}

bool ReadNumbersLoose(const std::string& text, int32_t (&numbers)[4]) {
    static const boost::regex pattern(
        "(\\d+)(?:\\.(\\d+)?)?(?:\\.(\\d+)?)?(?:\\.(\\d+)?)?(.*)");
    boost::smatch values;
    if (!boost::regex_match(text, values, pattern)) {
        return false;
    }
    if (!QUINDLE_ASSERT(values.size() == VersionMatchCount)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        numbers[i] = GroupNumber(values[i + 1]);
    }
    return true;
}

bool ReadNumbersStrict(const std::string& text, int32_t (&numbers)[4]) {
    int stored = 0;
    int64_t current = 0;
    bool lastWasDigit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            current = current * 10 + (c - '0');
            if (current > INT32_MAX) current = 0;
            lastWasDigit = true;
        } else if (c == '.' && stored < 4) {
            numbers[stored++] = static_cast<int32_t>(current);
            current = 0;
            lastWasDigit = false;
            if (stored == 4) break;
        } else {
            break;
        }
    }
    if (lastWasDigit && stored < 4) {
        numbers[stored++] = static_cast<int32_t>(current);
    }
    return stored == 4;
}

}  // namespace

Version::Version(std::string label, int32_t major, int32_t minor, int32_t build,
                 int32_t privateNumber)
    : Label(std::move(label)), Major(major), Minor(minor), Build(build), Private(privateNumber) {}

bool Version::TryParse(const std::string& text, Version& version, bool strict) {
    int32_t numbers[4] = {0, 0, 0, 0};
    const bool parsed = strict ? ReadNumbersStrict(text, numbers) : ReadNumbersLoose(text, numbers);
    if (!parsed) {
        return false;
    }
    version.SetNumbers(numbers[0], numbers[1], numbers[2], numbers[3]);
    const size_t blank = text.rfind(' ');
    if (blank != std::string::npos) {
        version.Label = text.substr(blank + 1);
    }
    return true;
}

Version Version::Parse(const std::string& text, bool strict) {
    Version version;
    if (!TryParse(text, version, strict)) {
        throw Exception("Unable to parse version from \"" + text + "\".", 117);
    }
    return version;
}

std::string Version::ToString() const {
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build) +
           "." + std::to_string(Private);
}

void Version::SetNumbers(int32_t major, int32_t minor, int32_t build, int32_t privateNumber) {
    Major = major;
    Minor = minor;
    Build = build;
    Private = privateNumber;
}
