#pragma once

#include <string>

namespace db {

// Throws the db exception for a MySQL error number (server or client) and
// SQLSTATE, with the server's message and the statement text.
[[noreturn]] void ThrowMySqlError(unsigned int number, const std::string& sqlState,
                                  const std::string& message, const std::string& queryText);

}  // namespace db
