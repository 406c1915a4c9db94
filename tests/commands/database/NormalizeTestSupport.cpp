/*
 * Builds the fixture the normalize tests share: storage nodes whose stored counts may disagree
 * with the tables, and one account bound to node 1. CountedNode fills every text field with a
 * fixed placeholder except the name and a host made from the id (node 2 gets h2), and sets the
 * given counts. WriteNodesAndOneAccount inserts the nodes, adds the account and writes two
 * account-node records for it, the second with guid g2 and the cabinet role. It then passes the
 * first record's id to UpdateCabinetNode.
 */
#include "tests/commands/database/NormalizeTestSupport.h"

#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"

namespace normalizetest {

StorageNodeInfo CountedNode(int32_t id, const std::string& name, int32_t active, int32_t total) {
    StorageNodeInfo node;
    node.Id = id;
    node.CommonInfo.StorageId = 1;
    node.CommonInfo.Name = NameText(OptionalNonEmptyString(name));
    node.CommonInfo.Family = NameText(OptionalNonEmptyString("fam"));
    node.CommonInfo.User = NameText(OptionalNonEmptyString("usr"));
    node.CommonInfo.Password = NameText(OptionalNonEmptyString("pw"));
    node.CommonInfo.Host = NameText(OptionalNonEmptyString("h" + std::to_string(id)));
    node.ActiveAccounts = active;
    node.TotalAccounts = total;
    return node;
}

void WriteNodesAndOneAccount(const std::string& folder, const std::vector<StorageNodeInfo>& nodes) {
    CodeBaseTableFactory factory(folder);
    StorageNodePersistencyCodeBase storageNodes(factory, true);
    for (const StorageNodeInfo& node : nodes) storageNodes.InsertStorageNode(node);
    AccountPersistencyCodeBase accounts(factory);
    AccountInfo account;
    account.Name = NameText(OptionalNonEmptyString("acc"));
    account.Password = NameText(OptionalNonEmptyString("pw"));
    account.Token = NameText(OptionalNonEmptyString("tok"));
    account.PartnerId = 1;
    account.CreationTime = UnixTime::FromSeconds(1000);
    const int32_t accountId = accounts.AddAccount(account);
    AccountNodePersistencyCodeBase accountNodes(factory, true);
    AccountNodeInfo binding;
    binding.AccountId = accountId;
    // The bindings always name node 1, whatever nodes are passed in.
    binding.StorageNodeId = 1;
    binding.StorageNodeGuid = "g1";
    const int32_t bindingId = accountNodes.AddAccountNode(binding);
    binding.StorageNodeGuid = "g2";
    binding.NodeRole = StorageNodeRole::Cabs;
    accountNodes.AddAccountNode(binding);
    accounts.UpdateCabinetNode(accountId, bindingId, 1);
}

}  // namespace normalizetest
