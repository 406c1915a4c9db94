/*
 * Maps storage node operations of the management service session onto SOAP proxy calls. Each
 * working method creates a result context, builds a wire request, and runs MakeSoapCall with a
 * lambda that forwards to the proxy method of the same name, marking it as reading or changing.
 * Single results such as the new node id or one node's info are taken from a stack response before
 * the method returns. Enumerations move the context and a heap response into a SoapResultIterator.
 * The state and update converters take the context pointer, so in those methods the context must
 * exist before the request is filled.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapResultIterator.h"
#include "service/soap/SoapStorageNodeConverters.h"
#include "service/soap/SoapStorageTopologyConverters.h"

int32_t SoapManagementServiceSession::AddStorageNode(const StorageNodeAccessInfo& storageNodeInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    // AddStorageNodeRequestToSoap builds the complete request from the access info.
    mansvc_13_5_2__AddStorageNodeRequest request = AddStorageNodeRequestToSoap(storageNodeInfo);
    mansvc__AddStorageNodeResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_2__AddStorageNodeRequest* r, mansvc__AddStorageNodeResponse& s) {
            return proxy.AddStorageNode(r, s);
        },
        "AddStorageNode", SoapCallKind::Changing, &request, response);
    // The result is the node id that the service wrote into the response.
    return response.storageNodeId;
}

std::unique_ptr<IForwardIterator<StorageNodeInfo>> SoapManagementServiceSession::EnumerateStorageNodes(
    int32_t storageId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateStorageNodesRequest request;
    // Only the nodes of this storage are requested. They come back in
    // storageNodes.storageNodeInfo.
    request.storageId = storageId;
    auto response = std::make_unique<mansvc_15_7_0__EnumerateStorageNodesResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateStorageNodesRequest* r,
           mansvc_15_7_0__EnumerateStorageNodesResponse& s) { return proxy.EnumerateStorageNodes(r, s); },
        "EnumerateStorageNodes", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<StorageNodeInfo, mansvc_15_7_0__EnumerateStorageNodesResponse,
                                       mansvc_15_7_0__StorageNodeInfo>;
    // The iterator owns the context and the response, so the selector's reference into
    // storageNodeInfo stays valid while the caller iterates.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_15_7_0__EnumerateStorageNodesResponse& r) -> const std::vector<mansvc_15_7_0__StorageNodeInfo>& {
            return r.storageNodes.storageNodeInfo;
        },
        &StorageNodeInfoFromSoap);
}

StorageNodeInfo SoapManagementServiceSession::GetStorageNodeInfo(int32_t storageNodeId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_17_5_0__GetStorageNodeInfoRequest request;
    request.storageNodeId = storageNodeId;
    mansvc_17_5_0__GetStorageNodeInfoResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_17_5_0__GetStorageNodeInfoRequest* r,
           mansvc_17_5_0__GetStorageNodeInfoResponse& s) { return proxy.GetStorageNodeInfo(r, s); },
        "GetStorageNodeInfo", SoapCallKind::Reading, &request, response);
    // The node is converted before return with the same StorageNodeInfoFromSoap that the
    // enumerations use, so the stack response can go once the method exits.
    return StorageNodeInfoFromSoap(response.storageNodeInfo);
}

void SoapManagementServiceSession::UpdateStorageNodeState(int32_t storageNodeId,
                                                          const StorageNodeStateInfo& storageNodeStateInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_7_0__UpdateStorageNodeStateRequest request;
    request.storageNodeId = storageNodeId;
    // StorageNodeStateToSoap receives the raw context pointer, which is why the context is created
    // before this request is filled. The context stays in scope until MakeSoapCall has returned.
    request.updateStateInfo = StorageNodeStateToSoap(storageNodeStateInfo, context.get());
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_15_7_0__UpdateStorageNodeStateRequest* r, mansvc__EmptyResponse& s) {
            return proxy.UpdateStorageNodeState(r, s);
        },
        "UpdateStorageNodeState", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::UpdateStorageNode(int32_t storageNodeId, const StorageNodeAccessInfo& updateWith) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_2__UpdateStorageNodeRequest request;
    request.storageNodeId = storageNodeId;
    // As with the state update, the converter is given context.get(). The context therefore has to
    // be created first.
    request.updateInfo = StorageNodeUpdateToSoap(updateWith, context.get());
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_2__UpdateStorageNodeRequest* r, mansvc__EmptyResponse& s) {
            return proxy.UpdateStorageNode(r, s);
        },
        "UpdateStorageNode", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::UpdateStorageNodeMode(int32_t storageNodeId,
                                                         const StorageNodeModeInfo& storageNodeModeInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__UpdateStorageNodeModeRequest request;
    request.storageNodeId = storageNodeId;
    // StorageNodeModeToSoap takes only the mode info, with no context argument.
    request.modeInfo = StorageNodeModeToSoap(storageNodeModeInfo);
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__UpdateStorageNodeModeRequest* r, mansvc__EmptyResponse& s) {
            return proxy.UpdateStorageNodeMode(r, s);
        },
        "UpdateStorageNodeMode", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::RemoveStorageNode(int32_t /*storageNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveStorageNode");
}

std::unique_ptr<IForwardIterator<AccountStorageNodeInfo>>
SoapManagementServiceSession::EnumerateStorageNodesByAccountId(const std::set<int32_t>& accounts) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_2__EnumerateStorageNodesByAccountIdRequest request;
    // The ids come from a std::set, so each account appears once and in ascending order in the
    // input.
    request.accounts.insert(accounts.begin(), accounts.end());
    auto response = std::make_unique<mansvc_15_7_0__EnumerateStorageNodesByAccountIdResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_2__EnumerateStorageNodesByAccountIdRequest* r,
           mansvc_15_7_0__EnumerateStorageNodesByAccountIdResponse& s) {
            return proxy.EnumerateStorageNodesByAccountId(r, s);
        },
        "EnumerateStorageNodesByAccountId", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<AccountStorageNodeInfo, mansvc_15_7_0__EnumerateStorageNodesByAccountIdResponse,
                                        mansvc_15_7_0__AccountStorageNodeInfo>;
    // Each entry of accountStorageNodes.accountStorageNodeInfo in the owned response is converted
    // with AccountStorageNodeInfoFromSoap.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_15_7_0__EnumerateStorageNodesByAccountIdResponse& r)
            -> const std::vector<mansvc_15_7_0__AccountStorageNodeInfo>& {
            return r.accountStorageNodes.accountStorageNodeInfo;
        },
        &AccountStorageNodeInfoFromSoap);
}

std::unique_ptr<IForwardIterator<StorageNodeInfo>> SoapManagementServiceSession::EnumerateAllStorageNodes() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllStorageNodes");
}

StorageNodeInfo SoapManagementServiceSession::GetStorageNodeInfoByName(int32_t /*storageId*/,
                                                                       const std::string& /*name*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetStorageNodeInfoByName");
}

StorageNodeUpdateInfo SoapManagementServiceSession::GetStorageNodeUpdateInfo(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetStorageNodeUpdateInfo");
}

void SoapManagementServiceSession::ReportStorageNodeEnvironment(
    const StorageNodeEnvironmentInfo& /*storageNodeEnvironmentInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::ReportStorageNodeEnvironment");
}
