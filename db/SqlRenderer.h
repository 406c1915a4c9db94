#pragma once

#include <string>

#include "db/QueryDescription.h"
#include "db/Values.h"

namespace db {

// The SQL text of a description for one back-end. Invalid insert modes and
// operators are refused here: SpecificException<105> "Invalid insert type",
// NotImplementedException for operators.
std::string RenderSql(const QueryDescription& description, Backend backend);

// A text that tells every description apart (operator codes, field types and
// insert modes included); never throws. The statement-cache key hashes it.
std::string CanonicalText(const QueryDescription& description);

}  // namespace db
