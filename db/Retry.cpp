#include "db/Retry.h"

#include "db/DbExceptions.h"

namespace db {

void ReopenConnection(Connection& connection) {
    try {
        connection.Close();
    } catch (const MySqlServerIsNotAvailableException&) {
    }
    try {
        connection.Reconnect();
    } catch (const MySqlServerIsNotAvailableException&) {
    }
}

void ReconnectAfterFailure(Connection& connection) { ReopenConnection(connection); }

}  // namespace db
