#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "codebase/ICodeBaseTable.h"

// Keys of tags whose last item is a text of fixed length. A text longer
// than the item is never cut to it: cutting would find the record whose
// first bytes match a longer text, so such a key finds nothing.
std::string ExactTextKey(const ICodeBaseTable& table, std::optional<int32_t> leadingInteger, const std::string& text,
                         size_t length, std::optional<int32_t> trailingInteger = std::nullopt);
