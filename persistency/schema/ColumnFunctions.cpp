/*
 * Moves integers between SQL rows and fixed-width C++ fields through the 64-bit getter and setter.
 * Reads narrow to the low 32 bits, and binds widen to 64.
 */
#include "persistency/schema/ColumnFunctions.h"

#include "core/logging/AssertionHook.h"

void ReadRequiredInt32(int32_t column, int32_t& value, const db::ResultSet& results) {
    const OptionalValue<int64_t> optional = results.GetInt64(column);
    if (!optional.IsPresent()) {
        QUINDLE_ASSERT_TEXT("optional.IsSpecified()");
        value = 0;
        return;
    }
    // Going through uint32_t keeps the low 32 bits: a stored 4294967295 reads back as -1, and
    // 4294967296 as 0.
    value = static_cast<int32_t>(static_cast<uint32_t>(optional.Value()));
}

void ReadRequiredInt64(int32_t column, int64_t& value, const db::ResultSet& results) {
    const OptionalValue<int64_t> optional = results.GetInt64(column);
    if (!optional.IsPresent()) {
        QUINDLE_ASSERT_TEXT("optional.IsSpecified()");
        value = 0;
        return;
    }
    value = optional.Value();
}

void ReadOptionalUInt32(int32_t column, OptionalValue<uint32_t>& value, const db::ResultSet& results) {
    const OptionalValue<int64_t> optional = results.GetInt64(column);
    if (optional.IsPresent()) {
        value = static_cast<uint32_t>(optional.Value());
    } else {
        value.Reset();
    }
}

void BindInt32(int32_t number, int32_t value, db::Statement& statement) {
    statement.SetInt64(number, static_cast<int64_t>(value));
}

void BindInt64(int32_t number, int64_t value, db::Statement& statement) { statement.SetInt64(number, value); }

// The uint32_t cast widens without sign, so 4294967295 binds as 4294967295, not -1.
void BindUInt32(int32_t number, uint32_t value, db::Statement& statement) {
    statement.SetInt64(number, static_cast<int64_t>(value));
}
