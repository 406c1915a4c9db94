#pragma once

#include "db/Connection.h"

namespace db {

// The recovery step between retries of a database action: closes the
// connection and opens it again; a server that is still not there is no
// failure here (the next attempt reports it).
void ReopenConnection(Connection& connection);
void ReconnectAfterFailure(Connection& connection);

}  // namespace db
