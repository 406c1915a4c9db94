#pragma once

#include <cstdint>
#include <vector>

#include "core/logging/Variant.h"

namespace db {

// A database value: undefined (NULL), text or signed 64-bit integer.
using Variant = ::Variant;

// Raw bytes of a BLOB value.
using Bytes = std::vector<uint8_t>;

// The schema type of a column; it lets each back-end choose how to compare.
enum class FieldType : int32_t {
    Id = 1,
    Enumeration = 2,
    Time = 3,
    Size = 4,
    Quantity = 5,
    Text = 6,
    Blob = 7,
    Flags = 8,
    Integer = 9,
    Boolean = 10,
    Hash = 11,
    Json = 12,
    BigInteger = 13,
};

// The type of one value of a result row.
enum class ColumnValueType : int32_t {
    Boolean = 0,
    Integer = 1,
    BigInteger = 2,
    Real = 3,
    Text = 4,
    Blob = 5,
    Null = 6,
};

enum class Backend : int32_t { Sqlite = 0, MySql = 1 };

}  // namespace db
