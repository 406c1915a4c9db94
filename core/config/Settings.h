#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// A store of named text values with one mutex. Consumers read typed values
// with a default of their own; a specified but empty or non-numeric value
// does not fall back to the default. Accessors lock the store for each
// operation; enumeration does not lock (for stores one thread owns).
class Settings {
public:
    using Map = std::map<std::string, std::string>;

    class Entry {
    public:
        Entry(std::string name, const Settings& settings);

        bool IsUnspecified() const;
        bool HasValue() const { return !IsUnspecified(); }
        // Throws code 106 when the setting is unspecified.
        std::string Get() const;
        std::string GetString(const std::string& defaultValue) const;
        int32_t GetInt(int32_t defaultValue) const;
        int64_t GetInt64(int64_t defaultValue) const;

    protected:
        std::string m_name;
        std::mutex& m_mutex;
        const Settings& m_settings;
    };

    class MutableEntry : public Entry {
    public:
        MutableEntry(std::string name, Settings& settings);
        void Set(const std::string& value);

    private:
        Settings& m_mutableSettings;
    };

    Settings() = default;
    Settings(const Settings& other);
    Settings& operator=(const Settings& other);

    void Clear();
    Entry GetEntry(const std::string& name) const { return Entry(name, *this); }
    MutableEntry GetMutableEntry(const std::string& name) { return MutableEntry(name, *this); }

    Map::const_iterator begin() const { return m_entries.begin(); }
    Map::const_iterator end() const { return m_entries.end(); }

private:
    Map m_entries;
    mutable std::mutex m_mutex;
};
