#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/AccountNodeInfo.h"

// The bindings of accounts to storage nodes, each in a role (home, cabinets,
// reserve, temporary). A missing node is reported by
// DatabaseEntityNotFoundException; an operation an implementation does not
// offer throws NotImplementedException.
class IAccountNodePersistency {
public:
    using AccountNodeIterator = std::unique_ptr<IForwardIterator<AccountNodeInfo>>;
    using AccountIdIterator = std::unique_ptr<IForwardIterator<int32_t>>;

    // The record's own Id is ignored; returns the new node's id.
    virtual int32_t AddAccountNode(const AccountNodeInfo& node) = 0;
    virtual void RemoveAccountNode(int32_t id) = 0;
    // The record's Id names the node; the optional members are written when
    // specified, the others always.
    virtual void ModifyAccountNode(const AccountNodeInfo& node) = 0;
    virtual void SetAccountNodeRole(int32_t id, int32_t role) = 0;
    virtual AccountNodeInfo GetAccountNodeInfo(int32_t id) = 0;
    virtual AccountNodeInfo GetAccountNodeInfoByGuid(const std::string& guid) = 0;
    // An account with two nodes on the storage node is yielded twice.
    virtual AccountIdIterator EnumerateAccountIdsByStorageNode(int32_t storageNodeId,
                                                               bool cabinetRoleOnly) = 0;
    // Highest priority first; equal priorities in id order.
    virtual AccountNodeIterator EnumerateAccountNodesByAccountId(int32_t accountId) = 0;
    virtual AccountIdIterator EnumerateHomeAccountIdsByStorageNode(int32_t storageNodeId) = 0;
    virtual AccountNodeIterator EnumerateAccountNodesByStorageNode(int32_t storageNodeId) = 0;
    virtual AccountNodeIterator EnumerateAllAccountNodes() = 0;
    virtual ~IAccountNodePersistency() = default;

    // Names the SQL side uses for the same operations.
    void UpdateAccountNode(const AccountNodeInfo& node) { ModifyAccountNode(node); }
    void UpdateAccountNodeRole(int32_t id, int32_t role) { SetAccountNodeRole(id, role); }
    AccountIdIterator EnumerateAccountIdsByStorageNodeId(int32_t storageNodeId, bool cabinetRoleOnly) {
        return EnumerateAccountIdsByStorageNode(storageNodeId, cabinetRoleOnly);
    }
    AccountIdIterator EnumerateHomeAccountIdsByStorageNodeId(int32_t storageNodeId) {
        return EnumerateHomeAccountIdsByStorageNode(storageNodeId);
    }
    AccountNodeIterator EnumerateAccountNodesByStorageNodeId(int32_t storageNodeId) {
        return EnumerateAccountNodesByStorageNode(storageNodeId);
    }
    AccountNodeIterator EnumerateAccountNodes() { return EnumerateAllAccountNodes(); }
};
