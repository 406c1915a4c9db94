#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/RecordBasics.h"

// The value type of a partner's custom column, stored as its number.
namespace ColumnFieldType {
enum Enum : int32_t { Undefined = 0 };
}  // namespace ColumnFieldType

// A named, typed extra field a partner fills in per account.
struct CustomColumnInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<int32_t> ValueType;
    NameText Name;

    friend bool operator==(const CustomColumnInfo&, const CustomColumnInfo&) = default;
};

// An account's custom column values, by column id.
using CustomColumnValues = std::map<int32_t, std::string>;
