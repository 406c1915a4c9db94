#pragma once

#include <string>
#include <vector>

#include "db/DbExceptions.h"

namespace db {

// Throws the db exception for a SQLite result code (extended codes first,
// then the primary code), with the library's message and the statement text;
// a foreign-key failure carries the references found to have failed.
[[noreturn]] void ThrowSqliteError(int code, const std::string& message, const std::string& queryText,
                                   std::vector<ForeignKeyReference> failed = {});

}  // namespace db
