#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codebase/IndexInfo.h"

class ICodeBaseTable;

// The longest key a tag can have.
constexpr size_t kMaxSearchKeyLength = 240;

// The text a too-long key is replaced by: it matches no record.
extern const char* const kNotFoundSearchKey;

// A seek key under construction, in the index mode of the table it is for.
struct SearchKey {
    IndexMode mode = IndexMode::Binary;
    std::string text;
};

SearchKey MakeSearchKey(const ICodeBaseTable& table);
SearchKey MakeSearchKey(IndexMode mode);
// A key holding one integer of width 10.
SearchKey MakeIntegerSearchKey(const ICodeBaseTable& table, int32_t value);
SearchKey MakeIntegerSearchKey(IndexMode mode, int32_t value);
// Width 10 in Binary mode: 4 bytes, big-endian value XOR 0x80000000. Else
// the decimal text right-aligned in the width (asterisks when too wide).
void AppendIntegerToSearchKey(SearchKey& key, int32_t value, int width);
// 4 bytes big-endian of 0x7FFFFFFF - value (a DESCEND() item).
void AppendDescendingIntegerToSearchKey(SearchKey& key, int32_t value);
// The text blank-padded to the length, or its first length bytes.
void AppendTextToSearchKey(SearchKey& key, std::string_view text, size_t length);
// The key's text, or kNotFoundSearchKey when it is longer than any tag's key.
std::string GetSearchKeyText(const SearchKey& key);
