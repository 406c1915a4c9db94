#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "db/Connection.h"
#include "persistency/interfaces/IReservedStoragePersistency.h"

// The reservations of account nodes in the table "ReservedStorage", one row
// per account node. The connection is borrowed.
class ReservedStoragePersistencySql : public IReservedStoragePersistency {
public:
    explicit ReservedStoragePersistencySql(db::Connection& connection);

    // An account node that is not stored is db::ForeignKeyConstraintException.
    void ReserveStorageOnAccountNode(int32_t accountNodeId, const Fraction& bytes) override;
    // The reservations (account node, bytes) in order, as many calls of
    // ReserveStorageOnAccountNode would leave them; the non-zero ones are
    // written with one statement, which stores all of them or none.
    void ReserveStorageOnAccountNodes(std::span<const std::pair<int32_t, Fraction>> reservations);
    // One aggregate statement over the join of account nodes and
    // reservations; unlike the others it is not retried on a lost server.
    Fraction GetStorageNodeReservedStorage(int32_t storageNodeId) override;
    // The node's reservation in bytes; 0 without one.
    Fraction GetAccountNodeReservedStorage(int32_t accountNodeId);

private:
    db::Connection* m_connection;
};
