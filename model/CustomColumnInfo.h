#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/RecordBasics.h"
#include "model/StatisticsEnumerations.h"

// A column a partner adds to its accounts' records.
struct CustomColumnInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<StatisticsFieldType::Enum> ValueType;
    NameText Name;

    friend bool operator==(const CustomColumnInfo&, const CustomColumnInfo&) = default;
};

// An account's custom column values, by column id.
using CustomColumnValues = std::map<int32_t, std::string>;
