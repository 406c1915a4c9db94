#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/logging/ThreadGuard.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAccountNodePersistency.h"

// The account nodes in the table "account_node". Open converts files of the
// four older structures; the other operations only open. Nodes are never
// removed here. Used on the thread that made it.
class AccountNodePersistencyCodeBase final : public ICodeBaseTableOpener, public IAccountNodePersistency {
public:
    AccountNodePersistencyCodeBase(const CodeBaseTableFactory& factory, bool flushAfterEachChange);
    ~AccountNodePersistencyCodeBase() override;
    AccountNodePersistencyCodeBase(const AccountNodePersistencyCodeBase&) = delete;
    AccountNodePersistencyCodeBase& operator=(const AccountNodePersistencyCodeBase&) = delete;

    // Converts with the class's own history; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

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

    // The live nodes in id order after the given record.
    AccountNodeIterator EnumerateAllFromRecord(int32_t recordNumber);
    // Appends the node under its own id; no flush.
    void StoreWithId(const AccountNodeInfo& node);
    void Flush();

private:
    void EnsureOpen();
    void FindNode(int32_t id, const char* ending);
    AccountIdIterator EnumerateAccountIdsWithRole(int32_t storageNodeId, int32_t role);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    ThreadGuard m_threadGuard;
    bool m_flushAfterEachChange;
};
