#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "core/logging/OptionalNonEmptyString.h"
#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "db/ResultSet.h"
#include "db/Statement.h"
#include "db/Values.h"

// Binders take (parameter number, value, statement); readers take (column,
// target, result set). Parameters count from 1, columns from 0.
namespace db {

// Undefined -> NULL, text -> text, integer -> 64-bit integer.
void BindVariant(int32_t number, const Variant& value, Statement& statement);
// Integer types give an integer, texts and blobs a text, NULL undefined;
// another type throws db::DbException.
void ReadVariant(int32_t column, Variant& value, const ResultSet& results);

void BindBool(int32_t number, bool value, Statement& statement);
void BindTime(int32_t number, UnixTime value, Statement& statement);
// A JSON null, an empty object and an empty array bind NULL; anything else
// its compact one-line text ending with a line feed.
void BindJson(int32_t number, const Json::Value& value, Statement& statement);
// NULL reads as a JSON null; a text that is no JSON throws
// db::CorruptDatabaseException "Value '<text>' isn't Json value".
void ReadJson(int32_t column, Json::Value& value, const ResultSet& results);

// NULL reads as the empty text.
void ReadString(int32_t column, std::string& value, const ResultSet& results);
// NULL: absent; an empty text stays present.
void ReadOptionalText(int32_t column, OptionalValue<std::string>& value, const ResultSet& results);
// NULL leaves the value unspecified (absent); an empty text fails as
// OptionalNonEmptyString does.
void ReadOptionalString(int32_t column, OptionalNonEmptyString& value, const ResultSet& results);
void ReadOptionalString(int32_t column, OptionalValue<OptionalNonEmptyString>& value,
                        const ResultSet& results);
void ReadRequiredNonEmptyString(int32_t column, OptionalNonEmptyString& value, const ResultSet& results);
void BindRequiredNonEmptyString(int32_t number, const OptionalNonEmptyString& value, Statement& statement);
void BindOptionalNonEmptyString(int32_t number, const OptionalNonEmptyString& value, Statement& statement);
void BindOptionalNonEmptyString(int32_t number, const OptionalValue<OptionalNonEmptyString>& value,
                                Statement& statement);
void BindOptionalString(int32_t number, const OptionalValue<std::string>& value, Statement& statement);

void ReadBool(int32_t column, OptionalValue<bool>& value, const ResultSet& results);
// NULL reads as false.
void ReadRequiredBool(int32_t column, bool& value, const ResultSet& results);
// The column's seconds as a UnixTime; NULL gives the epoch.
void ReadIntegerAs(int32_t column, UnixTime& value, const ResultSet& results);

void ReadOptionalInt32(int32_t column, OptionalValue<int32_t>& value, const ResultSet& results);
void ReadOptionalInt64(int32_t column, OptionalValue<int64_t>& value, const ResultSet& results);
void ReadOptionalTime(int32_t column, OptionalValue<UnixTime>& value, const ResultSet& results);
void BindOptionalInt32(int32_t number, const OptionalValue<int32_t>& value, Statement& statement);
void BindOptionalUInt32(int32_t number, const OptionalValue<uint32_t>& value, Statement& statement);
void BindOptionalInt64(int32_t number, const OptionalValue<int64_t>& value, Statement& statement);
void BindOptionalTime(int32_t number, const OptionalValue<UnixTime>& value, Statement& statement);

}  // namespace db
