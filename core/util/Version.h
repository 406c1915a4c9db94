#pragma once

#include <cstdint>
#include <string>

// A four-number version with a label ("19.3.0.19072 Win-x64").
class Version {
public:
    Version() = default;
    Version(std::string label, int32_t major, int32_t minor, int32_t build, int32_t privateNumber);

    // Throws Exception 117 when the text cannot be parsed.
    static Version Parse(const std::string& text, bool strict = false);
    // On false, the out value keeps what it held.
    static bool TryParse(const std::string& text, Version& version, bool strict = false);

    // The four numbers joined by "."; the label is not written.
    std::string ToString() const;
    bool IsSet() const { return Major != 0 || Minor != 0 || Build != 0 || Private != 0; }
    void SetLabel(const std::string& label) { Label = label; }
    void SetNumbers(int32_t major, int32_t minor, int32_t build, int32_t privateNumber);

    friend bool operator==(const Version&, const Version&) = default;

    std::string Label;
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Build = 0;
    int32_t Private = 0;
};
