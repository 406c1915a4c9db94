/*
 * Builds seek keys whose bytes match the keys that IndexInfo tag expressions produce, in the index
 * mode of the table. A key starts empty from MakeSearchKey, takes integer and text parts in the
 * order of the tag's items, and is read back through GetSearchKeyText, which caps its length.
 */
#include "codebase/SearchKey.h"

#include "codebase/ICodeBaseTable.h"

// Substituted for any key longer than kMaxSearchKeyLength, so such a seek finds nothing.
const char* const kNotFoundSearchKey =
    "String that normal people will never use and thus it can be safely used to emulate entity not found error "
    "when search key length is more than maximum allowed.";

namespace {

// Most significant byte first, so bytewise comparison follows unsigned numeric order.
void AppendBigEndian32(std::string& text, uint32_t value) {
    text.push_back(static_cast<char>(value >> 24));
    text.push_back(static_cast<char>(value >> 16));
    text.push_back(static_cast<char>(value >> 8));
    text.push_back(static_cast<char>(value));
}

}  // namespace

SearchKey MakeSearchKey(const ICodeBaseTable& table) {
    return MakeSearchKey(table.GetIndexMode());
}

SearchKey MakeSearchKey(IndexMode mode) {
    return SearchKey{mode, std::string()};
}

SearchKey MakeIntegerSearchKey(const ICodeBaseTable& table, int32_t value) {
    return MakeIntegerSearchKey(table.GetIndexMode(), value);
}

SearchKey MakeIntegerSearchKey(IndexMode mode, int32_t value) {
    SearchKey key = MakeSearchKey(mode);
    AppendIntegerToSearchKey(key, value, 10);
    return key;
}

void AppendIntegerToSearchKey(SearchKey& key, int32_t value, int width) {
    if (key.mode == IndexMode::Binary && width == 10) {
        // Flipping the sign bit makes byte order follow signed order: -1 becomes 0x7FFFFFFF and 0
        // becomes 0x80000000.
        AppendBigEndian32(key.text, static_cast<uint32_t>(value) ^ 0x80000000U);
        return;
    }
    // The Binary case above is checked first, so a width of zero or less appends nothing in either
    // mode.
    if (width <= 0) {
        return;
    }
    const std::string digits = std::to_string(value);
    const size_t w = static_cast<size_t>(width);
    // For example, 42 at width 5 gives "   42", and 123456 at width 3 gives "***".
    if (digits.size() > w) {
        key.text.append(w, '*');
    } else {
        key.text.append(w - digits.size(), ' ');
        key.text += digits;
    }
}

void AppendDescendingIntegerToSearchKey(SearchKey& key, int32_t value) {
    // Applied in either mode. 0 gives 0x7FFFFFFF and 1 gives 0x7FFFFFFE, so larger values sort
    // first. -1 wraps to 0x80000000.
    AppendBigEndian32(key.text, 0x7FFFFFFFU - static_cast<uint32_t>(value));
}

// For example, "AB" at length 4 gives "AB  ", and "ABCDE" at length 3 gives "ABC".
void AppendTextToSearchKey(SearchKey& key, std::string_view text, size_t length) {
    if (text.size() >= length) {
        key.text.append(text.substr(0, length));
    } else {
        key.text.append(text);
        key.text.append(length - text.size(), ' ');
    }
}

std::string GetSearchKeyText(const SearchKey& key) {
    return key.text.size() > kMaxSearchKeyLength ? std::string(kNotFoundSearchKey) : key.text;
}
