#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "model/RecordBasics.h"

// Writes a record's text form "Name{Member=value, ...}" for logs and
// diagnostics. Absent optional members are left out; secrets are written as
// "***" whenever they hold anything, so they never reach a log in the clear.
class RecordPrinter {
public:
    static constexpr const char* kMask = "***";

    RecordPrinter(std::ostream& stream, const char* record) : m_stream(stream) {
        m_stream << record << '{';
    }
    ~RecordPrinter() { m_stream << '}'; }
    RecordPrinter(const RecordPrinter&) = delete;
    RecordPrinter& operator=(const RecordPrinter&) = delete;

    template <typename T>
    RecordPrinter& Field(const char* name, const T& value) {
        Name(name);
        WriteValue(value);
        return *this;
    }

    template <typename T>
    RecordPrinter& Field(const char* name, const OptionalValue<T>& value) {
        if (value.IsPresent()) {
            Field(name, value.Value());
        }
        return *this;
    }

    RecordPrinter& Secret(const char* name, const std::string& value) {
        if (!value.empty()) {
            Name(name);
            m_stream << kMask;
        }
        return *this;
    }

    template <typename T>
    RecordPrinter& Secret(const char* name, const OptionalValue<T>& value) {
        if (value.IsPresent()) {
            Name(name);
            m_stream << kMask;
        }
        return *this;
    }

private:
    void Name(const char* name) {
        if (m_first) {
            m_first = false;
        } else {
            m_stream << ", ";
        }
        m_stream << name << '=';
    }

    void WriteValue(const std::string& text) { m_stream << '"' << text << '"'; }
    void WriteValue(const char* text) { WriteValue(std::string(text)); }
    void WriteValue(const OptionalNonEmptyString& text) {
        if (text.IsSpecified()) {
            WriteValue(text.Get());
        } else {
            m_stream << "<unspecified>";
        }
    }
    void WriteValue(bool value) { m_stream << (value ? "true" : "false"); }
    void WriteValue(const UnixTime& time) { m_stream << time.Seconds(); }
    template <typename E, std::size_t N>
    void WriteValue(const EnumBitSet<E, N>& set) {
        m_stream << "0x" << std::hex << set.ToRaw() << std::dec;
    }
    template <typename K, typename V>
    void WriteValue(const std::map<K, V>& map) {
        m_stream << '{';
        bool first = true;
        for (const auto& [key, value] : map) {
            if (!first) m_stream << ", ";
            first = false;
            WriteValue(key);
            m_stream << ": ";
            WriteValue(value);
        }
        m_stream << '}';
    }
    template <typename T>
    void WriteValue(const std::vector<T>& list) {
        m_stream << '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i != 0) m_stream << ", ";
            WriteValue(list[i]);
        }
        m_stream << ']';
    }
    template <typename T>
    void WriteValue(const T& value) {
        if constexpr (std::is_enum_v<T>) {
            m_stream << static_cast<int64_t>(value);
        } else {
            m_stream << value;
        }
    }

    std::ostream& m_stream;
    bool m_first = true;
};
