#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

#include "core/util/TimeAndQuoting.h"
#include "model/RecordBasics.h"

// Writes a record's field form, the text by which the migration reports a
// record it could not move: "{ ", then "name=value " for each field written,
// then "}". Optional fields are written only when set, unless the method says
// otherwise; secrets are written as a run of '*' as long as the text, so the
// log tells an empty secret from a long one without showing it.
class FieldForm {
public:
    explicit FieldForm(std::ostream& stream, const char* opening = "{ ") : m_stream(stream) { m_stream << opening; }
    ~FieldForm() { m_stream << '}'; }
    FieldForm(const FieldForm&) = delete;
    FieldForm& operator=(const FieldForm&) = delete;

    // An integer, always written.
    template <typename T>
    FieldForm& Number(const char* name, T value) {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a number field");
        m_stream << name << '=' << static_cast<int64_t>(value) << ' ';
        return *this;
    }
    // An optional integer, only when set.
    template <typename T>
    FieldForm& Number(const char* name, const OptionalValue<T>& value) {
        if (value.IsPresent()) Number(name, value.Value());
        return *this;
    }
    // An optional integer, always written: its value or "Undefined".
    template <typename T>
    FieldForm& NumberOrUndefined(const char* name, const OptionalValue<T>& value) {
        if (value.IsPresent()) return Number(name, value.Value());
        return Text(name, "Undefined");
    }
    // A time kept as a second count, as that number, only when set.
    FieldForm& Seconds(const char* name, const OptionalValue<UnixTime>& time) {
        if (time.IsPresent()) Number(name, time.Value().Seconds());
        return *this;
    }
    // A text unchanged, without quotes, always written.
    FieldForm& Text(const char* name, const std::string& text) {
        m_stream << name << '=' << text << ' ';
        return *this;
    }
    // An optional text in double quotes (inner characters as they are).
    FieldForm& Quoted(const char* name, const NameText& text) {
        if (IsSet(text)) Text(name, QuoteText(text.Value().Get(), false));
        return *this;
    }
    FieldForm& Quoted(const char* name, const OptionalValue<std::string>& text) {
        if (text.IsPresent()) Text(name, QuoteText(text.Value(), false));
        return *this;
    }
    // An optional secret: as many '*' as it has bytes, in double quotes.
    FieldForm& Secret(const char* name, const NameText& text) {
        if (IsSet(text)) Text(name, QuoteText(text.Value().Get(), true));
        return *this;
    }
    FieldForm& Boolean(const char* name, bool value) { return Text(name, value ? "1" : "0"); }
    FieldForm& Boolean(const char* name, const OptionalValue<bool>& value) {
        if (value.IsPresent()) Boolean(name, value.Value());
        return *this;
    }
    // An optional flag set as one digit a position, the highest first.
    template <typename E, std::size_t N>
    FieldForm& Flags(const char* name, const OptionalValue<EnumBitSet<E, N>>& flags) {
        if (!flags.IsPresent()) return *this;
        std::string digits;
        for (std::size_t bit = N; bit-- > 0;) digits += (flags.Value().ToRaw() >> bit) & 1u ? '1' : '0';
        return Text(name, digits);
    }
    // An optional time as "%Y-%m-%d %H:%M:%S" (UTC).
    FieldForm& Time(const char* name, const OptionalValue<UnixTime>& time) {
        if (!time.IsPresent()) return *this;
        m_stream << name << '=';
        WriteTimestamp(m_stream, time.Value()) << ' ';
        return *this;
    }
    // A field whose value the caller writes (a nested form): "name=" now, and
    // the caller ends the value with one blank.
    std::ostream& Open(const char* name) { return m_stream << name << '='; }

private:
    static bool IsSet(const NameText& text) { return text.IsPresent() && text.Value().IsSpecified(); }

    std::ostream& m_stream;
};
