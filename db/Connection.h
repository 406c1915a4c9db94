#pragma once

#include <memory>

#include "db/QueryDescription.h"
#include "db/Statement.h"
#include "db/Values.h"

namespace db {

// An open database connection (SQLite or MySQL). Every operation is
// serialised by the connection's own mutex. Failures are db exceptions; a
// lost or unreachable MySQL server is MySqlServerIsNotAvailableException.
//
// If the session is lost (or the server ends the transaction, as on a
// deadlock) while a transaction is open, everything after it fails with
// db::DbException until Rollback: the work of the transaction is gone and
// only its owner can run it again as a whole.
class Connection {
public:
    virtual ~Connection() = default;

    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Closes the session and opens a new one with the same parameters.
    virtual void Reconnect() = 0;
    virtual void Close() = 0;
    // A statement for the description with no parameters bound, from the
    // statement cache when one is there.
    virtual std::unique_ptr<Statement> Prepare(const QueryDescription& description) = 0;

    // Opens the session; connections come from their factory unopened.
    virtual void Connect() = 0;
    virtual bool IsConnected() const = 0;
    // Whether Begin has opened a transaction that is not ended yet. Work of
    // several statements that must not be left half done opens its own
    // transaction only when the caller holds none. A connection without
    // transactions of its own has none open.
    virtual bool InTransaction() const { return false; }
    virtual Backend GetBackend() const = 0;
};

// Wraps a literal SQL text (its key: the CRC-63 of the text) and prepares it.
std::unique_ptr<Statement> PrepareSqlText(Connection& connection, const std::string& text);

}  // namespace db
