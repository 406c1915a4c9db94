#pragma once

#include <string>

namespace db {

// Throws the db exception for a SQLite result code (extended codes first,
// then the primary code), with the library's message and the statement text.
[[noreturn]] void ThrowSqliteError(int code, const std::string& message, const std::string& queryText);

}  // namespace db
