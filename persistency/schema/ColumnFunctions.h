#pragma once

#include <cstdint>

#include "core/logging/OptionalValue.h"
#include "db/Binders.h"
#include "db/ResultSet.h"
#include "db/Statement.h"

// The per-type column functions of the SQL persistency, beside those of
// db/Binders.h (found by argument lookup through db::Statement and
// db::ResultSet). Readers take (column from 0, target, result set), binders
// (parameter from 1, value, statement).

// The low 32 bits of the column's 64-bit value, so a flag word stored
// zero-extended reads back whole. NULL reports "optional.IsSpecified()" to
// the assertion hook and gives 0.
void ReadRequiredInt32(int32_t column, int32_t& value, const db::ResultSet& results);
void ReadRequiredInt64(int32_t column, int64_t& value, const db::ResultSet& results);
// NULL: unset; otherwise the low 32 bits of the column, unsigned.
void ReadOptionalUInt32(int32_t column, OptionalValue<uint32_t>& value, const db::ResultSet& results);

// Sign-extended to 64 bits.
void BindInt32(int32_t number, int32_t value, db::Statement& statement);
void BindInt64(int32_t number, int64_t value, db::Statement& statement);
// Zero-extended to 64 bits (flag words).
void BindUInt32(int32_t number, uint32_t value, db::Statement& statement);
