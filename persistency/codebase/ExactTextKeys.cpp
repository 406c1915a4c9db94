/*
 * Builds a search key from an optional leading integer, the text at a fixed item length and an
 * optional trailing integer, each integer appended with 10 as its item length.
 */
#include "persistency/codebase/ExactTextKeys.h"

#include "codebase/SearchKey.h"

std::string ExactTextKey(const ICodeBaseTable& table, std::optional<int32_t> leadingInteger, const std::string& text,
                         size_t length, std::optional<int32_t> trailingInteger) {
    // A text even one byte over the length gives kNotFoundSearchKey and is never truncated into a
    // key.
    if (text.size() > length) {
        return kNotFoundSearchKey;
    }
    SearchKey key = MakeSearchKey(table);
    if (leadingInteger) {
        AppendIntegerToSearchKey(key, *leadingInteger, 10);
    }
    AppendTextToSearchKey(key, text, length);
    if (trailingInteger) {
        AppendIntegerToSearchKey(key, *trailingInteger, 10);
    }
    return GetSearchKeyText(key);
}
