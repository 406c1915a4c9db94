/*
 * Builds the storage part of ClusterAwareSoapManagementServiceSession from forwarders. Each one
 * passes CallOnNodes its own qualified name, a SoapCallKind, and a lambda that repeats the call on
 * an ISoapManagementServiceSession viewed as IStorageService. The covered operations are storages,
 * storage nodes, account nodes and storage statistics. Results, whether ids, info records or
 * owning iterators, come back from the node's call unchanged. The methods share no state, so they
 * can be called in any order.
 */
#include "core/config/NotImplementedException.h"
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IStorageService: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::AddStorage(const StorageInfo& addStorageInfo) {
    // Marked Changing. The int32_t the node's call returns is handed to the caller as is, with
    // addStorageInfo passed by const reference.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddStorage", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           // The cast selects IStorageService's AddStorage. Each forwarder in this
                           // file uses the same cast to reach its member.
                           return static_cast<IStorageService&>(node).AddStorage(addStorageInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveStorage(int32_t storageId) {
    // Marked Changing. storageId is not validated here.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveStorage", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).RemoveStorage(storageId);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyStorage(int32_t storageId, const StorageInfo& storageInfo) {
    // Both arguments go through unchanged. This layer does not check that storageId agrees with
    // anything inside storageInfo.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyStorage", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).ModifyStorage(storageId, storageInfo);
                       });
}

StorageInfo ClusterAwareSoapManagementServiceSession::GetStorageInfo(int32_t storageId) {
    // Returns a StorageInfo by value, so the caller gets its own object built from the node's
    // result.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetStorageInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).GetStorageInfo(storageId);
                       });
}

StorageInfo ClusterAwareSoapManagementServiceSession::GetStorageInfoByName(int32_t partnerId, const std::string& name) {
    // partnerId and name together are passed to the node's lookup. An empty name is forwarded
    // without any check.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetStorageInfoByName", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).GetStorageInfoByName(partnerId, name);
                       });
}

std::unique_ptr<IForwardIterator<StorageInfo>> ClusterAwareSoapManagementServiceSession::EnumerateStorages(
    int32_t partnerId) {
    // The caller owns the iterator of the partner's storages that comes back.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateStorages", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).EnumerateStorages(partnerId);
                       });
}

std::unique_ptr<IForwardIterator<StorageInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateSoftwareOnlyAncestralPartnersStorages(int32_t /*partnerId*/) {
    throw NotImplementedException(
        "ClusterAwareSoapManagementServiceSession::EnumerateSoftwareOnlyAncestralPartnersStorages");
}

int32_t ClusterAwareSoapManagementServiceSession::AddStorageNode(const StorageNodeAccessInfo& storageNodeInfo) {
    // Marked Changing. The returned int32_t is the node call's result, taken without inspection.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddStorageNode", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).AddStorageNode(storageNodeInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveStorageNode(int32_t storageNodeId) {
    // Marked Changing. storageNodeId goes to the node as given.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveStorageNode", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).RemoveStorageNode(storageNodeId);
                       });
}

std::unique_ptr<IForwardIterator<StorageNodeInfo>> ClusterAwareSoapManagementServiceSession::EnumerateStorageNodes(
    int32_t storageId) {
    // Lists the nodes of one storage. The iterator comes back owned by the caller.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateStorageNodes", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).EnumerateStorageNodes(storageId);
                       });
}

std::unique_ptr<IForwardIterator<AccountStorageNodeInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateStorageNodesByAccountId(const std::set<int32_t>& accounts) {
    // The account set is forwarded as is. An empty set is not short-circuited here.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateStorageNodesByAccountId",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).EnumerateStorageNodesByAccountId(accounts);
                       });
}

std::unique_ptr<IForwardIterator<StorageNodeInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAllStorageNodes() {
    // Takes no filter. Which nodes are included is decided by the node's call alone.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAllStorageNodes", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).EnumerateAllStorageNodes();
                       });
}

StorageNodeInfo ClusterAwareSoapManagementServiceSession::GetStorageNodeInfo(int32_t storageNodeId) {
    // Returns a StorageNodeInfo by value, taken from the node's call.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetStorageNodeInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).GetStorageNodeInfo(storageNodeId);
                       });
}

StorageNodeInfo ClusterAwareSoapManagementServiceSession::GetStorageNodeInfoByName(int32_t storageId,
                                                                                   const std::string& name) {
    // The lookup takes both the storage id and the name. This layer adds no default for either
    // one.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetStorageNodeInfoByName", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).GetStorageNodeInfoByName(storageId, name);
                       });
}

std::unique_ptr<IForwardIterator<int32_t>> ClusterAwareSoapManagementServiceSession::EnumerateEverHostedAccounts(
    int32_t /*storageNodeId*/) {
    throw NotImplementedException(
        "ClusterAwareSoapManagementServiceSession::EnumerateEverHostedAccounts not implemented.");
}

int32_t ClusterAwareSoapManagementServiceSession::AddAccountNode(const AccountNodeInfo& accountNodeInfo) {
    // Marked Changing. The returned int32_t comes straight from the node's call.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddAccountNode", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).AddAccountNode(accountNodeInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveAccountNode(int32_t accountNodeId) {
    // Marked Changing. accountNodeId is forwarded unchecked.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveAccountNode", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).RemoveAccountNode(accountNodeId);
                       });
}

AccountNodeInfo ClusterAwareSoapManagementServiceSession::GetAccountNodeInfo(int32_t accountNodeId) {
    // The by-id lookup of an account node. Its value result is passed back unchanged.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAccountNodeInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).GetAccountNodeInfo(accountNodeId);
                       });
}

AccountNodeInfo ClusterAwareSoapManagementServiceSession::GetAccountNodeInfoByGuid(const std::string& nodeGuid) {
    // The nodeGuid string is passed through as text. Its format is not checked here.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAccountNodeInfoByGuid", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).GetAccountNodeInfoByGuid(nodeGuid);
                       });
}

void ClusterAwareSoapManagementServiceSession::ReserveStorageOnAccountNode(const std::string& nodeGuid,
                                                                           int64_t reservedSize) {
    // reservedSize is an int64_t that is forwarded without any range check. Zero and negative
    // values reach the node's call.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ReserveStorageOnAccountNode", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).ReserveStorageOnAccountNode(nodeGuid,
                                                                                                  reservedSize);
                       });
}

std::unique_ptr<IForwardIterator<AccountNodeInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAccountNodesByAccountId(int32_t accountId) {
    // The iterator of account nodes for one account comes back owned by the caller.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAccountNodesByAccountId",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).EnumerateAccountNodesByAccountId(accountId);
                       });
}

void ClusterAwareSoapManagementServiceSession::UpdateStorageNode(int32_t storageNodeId,
                                                                 const StorageNodeAccessInfo& updateWith) {
    // Marked Changing. updateWith is applied by the node's call to the node named by
    // storageNodeId.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UpdateStorageNode", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).UpdateStorageNode(storageNodeId, updateWith);
                       });
}

void ClusterAwareSoapManagementServiceSession::UpdateStorageNodeState(
    int32_t storageNodeId, const StorageNodeStateInfo& storageNodeStateInfo) {
    // Marked Changing. The state info goes through by const reference, with no copy made at this
    // layer.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UpdateStorageNodeState", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).UpdateStorageNodeState(storageNodeId,
                                                                                             storageNodeStateInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::UpdateStorageNodeMode(int32_t storageNodeId,
                                                                     const StorageNodeModeInfo& storageNodeModeInfo) {
    // Marked Changing. The mode info is forwarded alongside the id it belongs to.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UpdateStorageNodeMode", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).UpdateStorageNodeMode(storageNodeId,
                                                                                            storageNodeModeInfo);
                       });
}

std::unique_ptr<IForwardIterator<StorageStatisticsInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateStorageStatistics(int32_t partnerId) {
    // Statistics per storage for one partner, returned as an owning iterator from the node's call.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateStorageStatistics", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).EnumerateStorageStatistics(partnerId);
                       });
}

void ClusterAwareSoapManagementServiceSession::RelocateAccountNode(int32_t accountId, int32_t fromStorageNodeId,
                                                                   int32_t toStorageNodeId) {
    // The three ids keep their order. from and to are both int32_t, so swapping them at a call
    // site would compile and reverse the move.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RelocateAccountNode", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).RelocateAccountNode(accountId, fromStorageNodeId,
                                                                                          toStorageNodeId);
                       });
}

void ClusterAwareSoapManagementServiceSession::RelocateAccountNodeByToken(const std::string& token,
                                                                          int32_t fromStorageNodeId,
                                                                          int32_t toStorageNodeId) {
    // Works like RelocateAccountNode but names the account by token. The same from/to order rule
    // applies.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RelocateAccountNodeByToken", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).RelocateAccountNodeByToken(
                               token, fromStorageNodeId, toStorageNodeId);
                       });
}

StorageNodeUpdateInfo ClusterAwareSoapManagementServiceSession::GetStorageNodeUpdateInfo(int32_t /*partnerId*/) {
    throw NotImplementedException(
        "ClusterAwareSoapManagementServiceSession::GetStorageNodeUpdateInfo not implemented.");
}

void ClusterAwareSoapManagementServiceSession::ReportStorageNodeEnvironment(
    const StorageNodeEnvironmentInfo& /*storageNodeEnvironmentInfo*/) {
    throw NotImplementedException(
        "ClusterAwareSoapManagementServiceSession::ReportStorageNodeEnvironment not implemented.");
}
