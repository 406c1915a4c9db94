/*
 * Compiles a tag's key and optional filter, checking that the key is not a condition and the
 * filter is. It fixes the key length by evaluating the key on a blank record. KeyOf pads each key
 * to that length and applies the filter. SortEntries orders entries for building a tag.
 */
#include "codebase/engine/Tag.h"

#include <algorithm>

#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

constexpr size_t kMaxKeyLength = 240;

}  // namespace

Tag::Tag(TagDefinition definition, std::string storedName, const std::vector<Field>& fields)
    : m_definition(std::move(definition)), m_storedName(std::move(storedName)) {
    m_key = KeyExpression::Parse(m_definition.expression, fields);
    if (m_key.IsLogical()) {
        Fail(ErrorCode::BadExpression, "\"" + m_definition.expression + "\": a key cannot be a condition");
    }
    if (!m_definition.filter.empty()) {
        m_filter = KeyExpression::Parse(m_definition.filter, fields);
        if (!m_filter.IsLogical()) {
            Fail(ErrorCode::BadExpression, "\"" + m_definition.filter + "\": a filter must be a condition");
        }
        m_hasFilter = true;
    }
    uint32_t length = 1;
    for (const Field& field : fields) {
        // The blank record spans at least 1 byte and reaches the furthest field end, so fields
        // ending at 10 and 25 give 25 spaces.
        length = std::max<uint32_t>(length, field.offset + field.width);
    }
    const std::vector<uint8_t> blank(length, ' ');
    std::string key;
    m_key.EvaluateKey(blank.data(), 1, key);
    if (key.empty() || key.size() > kMaxKeyLength) {
        Fail(ErrorCode::BadExpression, "\"" + m_definition.expression + "\": key length " + std::to_string(key.size()) +
                                           " is outside 1 to 240");
    }
    m_keyLength = static_cast<uint16_t>(key.size());
}

bool Tag::KeyOf(const uint8_t* record, uint32_t recno, std::string& key) const {
    m_key.EvaluateKey(record, recno, key);
    // Pads short keys with spaces for character keys and zero bytes otherwise, and cuts long ones,
    // so every key has the same length.
    key.resize(m_keyLength, PadByte());
    return !m_hasFilter || m_filter.EvaluateCondition(record, recno);
}

size_t SortEntries(std::vector<IndexEntry>& entries, bool unique) {
    std::sort(entries.begin(), entries.end(), IndexEntryLess());
    if (!unique) {
        return 0;
    }
    // Equal keys sit next to each other in ascending record order, so the lowest record number
    // stays. For example, A/3, A/1, B/2 becomes A/1, B/2, and the function returns 1.
    const auto last = std::unique(entries.begin(), entries.end(),
                                  [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; });
    const size_t dropped = static_cast<size_t>(entries.end() - last);
    entries.erase(last, entries.end());
    return dropped;
}

}  // namespace xbase
