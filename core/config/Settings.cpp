#include "core/config/Settings.h"

#include <limits>
#include <locale>
#include <sstream>

#include "base/Exception.h"
#include "base/MessageStream.h"

namespace {

// Decimal, white space skipped, optional sign, digits as far as they go;
// 0 when no number starts the text. Out-of-range values saturate.
template <typename T>
T ParseLeadingInteger(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    long long value = 0;
    stream >> value;
    if (stream.fail()) {
        // A too large number leaves the saturated value; anything else 0.
        if (value != std::numeric_limits<long long>::max() &&
            value != std::numeric_limits<long long>::min()) {
            return 0;
        }
    }
    if (value > static_cast<long long>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    if (value < static_cast<long long>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    return static_cast<T>(value);
}

}  // namespace

Settings::Entry::Entry(std::string name, const Settings& settings)
    : m_name(std::move(name)), m_mutex(settings.m_mutex), m_settings(settings) {}

bool Settings::Entry::IsUnspecified() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.m_entries.find(m_name) == m_settings.m_entries.end();
}

std::string Settings::Entry::Get() const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_settings.m_entries.find(m_name);
        if (found != m_settings.m_entries.end()) {
            return found->second;
        }
    }
    ThrowExceptionWithCode(CodedMessageStream(106)
                           << "Unspecified setting \"" << m_name << "\" used.");
}

std::string Settings::Entry::GetString(const std::string& defaultValue) const {
    return IsUnspecified() ? defaultValue : Get();
}

int32_t Settings::Entry::GetInt(int32_t defaultValue) const {
    return IsUnspecified() ? defaultValue : ParseLeadingInteger<int32_t>(Get());
}

int64_t Settings::Entry::GetInt64(int64_t defaultValue) const {
    return IsUnspecified() ? defaultValue : ParseLeadingInteger<int64_t>(Get());
}

Settings::MutableEntry::MutableEntry(std::string name, Settings& settings)
    : Entry(std::move(name), settings), m_mutableSettings(settings) {}

void Settings::MutableEntry::Set(const std::string& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mutableSettings.m_entries[m_name] = value;
}

Settings::Settings(const Settings& other) {
    std::lock_guard<std::mutex> lock(other.m_mutex);
    m_entries = other.m_entries;
}

Settings& Settings::operator=(const Settings& other) {
    if (this == &other) {
        return *this;  // one mutex: locking it twice would deadlock
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    std::lock_guard<std::mutex> sourceLock(other.m_mutex);
    m_entries = other.m_entries;
    return *this;
}

void Settings::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}
