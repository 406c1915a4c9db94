#include "tests/fakes/FakeManagementService.h"

int FakeManagementService::EnumerateStorageNodesByAccountId(
    mansvc_13_5_2__EnumerateStorageNodesByAccountIdRequest* request,
    mansvc_15_7_0__EnumerateStorageNodesByAccountIdResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    if (request == nullptr) {
        return soap_sender_fault(soap, "EnumerateStorageNodesByAccountId without request", nullptr);
    }
    for (const int id : request->accounts) {
        const std::optional<FakeAccount> account = m_cloud.AccountById(id);
        if (!account) {
            return ServiceFault(3001, "Account not found.");
        }
        mansvc_15_7_0__AccountStorageNodeInfo info;
        info.accountId = id;
        info.currentStorageNodeId = account->homeNodeId;
        const std::vector<int> nodeIds =
            account->dataNodeIds.empty() ? std::vector<int>{account->homeNodeId} : account->dataNodeIds;
        for (const int nodeId : nodeIds) {
            if (const std::optional<FakeStorageNode> node = m_cloud.StorageNode(nodeId)) {
                mansvc_15_7_0__StorageNodeInfo nodeInfo;
                FillNode(*node, nodeInfo);
                info.storageNodes.storageNodeInfo.push_back(nodeInfo);
            }
        }
        response.accountStorageNodes.accountStorageNodeInfo.push_back(info);
    }
    return Answer(m_user);
}
