#pragma once

#include <string>

#include "db/Connection.h"

namespace db {

// Begins a transaction on the connection; Commit ends it; leaving the scope
// without a commit rolls it back.
class Transaction {
public:
    Transaction(Connection& connection, std::string name);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // A second commit, or a commit after Rollback, throws InternalLogicConsistencyException 102
    // "<name> is already committed or rolled back".
    void Commit();
    void Rollback();

private:
    void CheckOpen() const;

    Connection& m_connection;
    std::string m_name;
    bool m_finished = false;
};

}  // namespace db
