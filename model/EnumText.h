#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"

// The text that every enumeration conversion yields for a value it does not know.
inline constexpr std::string_view kUndefinedEnumText = "Undefined";

// One value of an enumeration with its text.
template <typename E>
struct EnumTextEntry {
    E value;
    std::string_view text;
};

// The text names of one enumeration, looked up in both directions. Texts are
// compared exactly (case and blanks count); lookups run in table order, so
// the first entry wins when two share a value or a text. Build each table once
// (a function-local static) and read it from any thread.
template <typename E>
class EnumText {
public:
    EnumText(std::initializer_list<EnumTextEntry<E>> entries) : m_entries(entries) {}
    explicit EnumText(std::vector<EnumTextEntry<E>> entries) : m_entries(std::move(entries)) {}

    std::optional<std::string_view> FindText(E value) const {
        for (const EnumTextEntry<E>& entry : m_entries) {
            if (entry.value == value) return entry.text;
        }
        return std::nullopt;
    }

    std::optional<E> FindValue(std::string_view text) const {
        for (const EnumTextEntry<E>& entry : m_entries) {
            if (entry.text == text) return entry.value;
        }
        return std::nullopt;
    }

    // Asserting form: a value without a text reports `assertion` to the
    // assertion hook and yields "Undefined".
    std::string ToText(E value, const char* assertion) const {
        if (const auto text = FindText(value)) return std::string(*text);
        QUINDLE_ASSERT_TEXT(assertion);
        return std::string(kUndefinedEnumText);
    }

    // Asserting form: a text without a value reports `assertion` and yields `undefined`.
    E FromText(std::string_view text, E undefined, const char* assertion) const {
        if (const auto value = FindValue(text)) return *value;
        QUINDLE_ASSERT_TEXT(assertion);
        return undefined;
    }

    // Throwing form: a value without a text throws SpecificException<105>
    // carrying `message`.
    std::string ToTextOrThrow(E value, std::string_view message) const {
        if (const auto text = FindText(value)) return std::string(*text);
        ThrowSpecificException105(MessageStream() << message);
    }

    // Throwing form: a text without a value throws SpecificException<105>
    // whose message is `before`, the text and `after`.
    E FromTextOrThrow(std::string_view text, std::string_view before,
                      std::string_view after) const {
        if (const auto value = FindValue(text)) return *value;
        ThrowSpecificException105(MessageStream() << before << text << after);
    }

    const std::vector<EnumTextEntry<E>>& Entries() const { return m_entries; }

private:
    std::vector<EnumTextEntry<E>> m_entries;
};
