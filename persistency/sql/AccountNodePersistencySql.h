#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IAccountNodePersistency.h"

// The account nodes of the table "AccountNode". Updates write every column
// from the record (an unset Priority or Flags clears the stored value), and
// the enumerations come in node-id order; callers that want the highest
// priority first wrap them in SortAccountNodesByPriority. Missing nodes are
// db::EntityNotFoundException. The connection is borrowed.
class AccountNodePersistencySql : public IAccountNodePersistency {
public:
    static constexpr int32_t BulkInsertCollectionSize = 100;

    explicit AccountNodePersistencySql(db::Connection& connection);

    int32_t AddAccountNode(const AccountNodeInfo& node) override;
    void RemoveAccountNode(int32_t id) override;
    void ModifyAccountNode(const AccountNodeInfo& node) override;
    void SetAccountNodeRole(int32_t id, int32_t role) override;
    AccountNodeInfo GetAccountNodeInfo(int32_t id) override;
    AccountNodeInfo GetAccountNodeInfoByGuid(const std::string& guid) override;
    AccountIdIterator EnumerateAccountIdsByStorageNode(int32_t storageNodeId, bool cabinetRoleOnly) override;
    AccountNodeIterator EnumerateAccountNodesByAccountId(int32_t accountId) override;
    AccountIdIterator EnumerateHomeAccountIdsByStorageNode(int32_t storageNodeId) override;
    AccountNodeIterator EnumerateAccountNodesByStorageNode(int32_t storageNodeId) override;
    AccountNodeIterator EnumerateAllAccountNodes() override;

    // The migration's inserts, with the nodes' own ids; the bulk form takes
    // exactly BulkInsertCollectionSize nodes.
    void AddAccountNodeWithId(const AccountNodeInfo& node);
    void AddAccountNodesBulk(std::span<const AccountNodeInfo> nodes);

private:
    db::Connection* m_connection;
};
