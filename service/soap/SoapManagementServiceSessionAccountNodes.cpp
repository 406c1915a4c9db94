/*
 * Carries the session's account-node operations to the management service over SOAP. Add, remove
 * and relocate each build a per-call context with CreateResultContext and fill a request. Each
 * then runs it through MakeSoapCall with a lambda that calls the matching ManagementServiceProxy
 * method, marked as a changing call. Add and remove use the mansvc_17_5_0 request types, while
 * relocation uses the unversioned mansvc__ request; removal and relocation expect an empty reply.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapAccountGroupConverters.h"

std::unique_ptr<IForwardIterator<int32_t>> SoapManagementServiceSession::EnumerateEverHostedAccounts(
    int32_t /*storageNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateEverHostedAccounts");
}

int32_t SoapManagementServiceSession::AddAccountNode(const AccountNodeInfo& accountNodeInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_17_5_0__AddAccountNodeRequest request;
    // The node info is converted with this call's context, which stays alive until MakeSoapCall
    // has finished with the request.
    request.accountNodeInfo = AccountNodeInfoToSoap(accountNodeInfo, context.get());
    mansvc_17_5_0__AddAccountNodeResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_17_5_0__AddAccountNodeRequest* r,
           mansvc_17_5_0__AddAccountNodeResponse& s) { return proxy.AddAccountNode(r, s); },
        "AddAccountNode", SoapCallKind::Changing, &request, response);
    // The result is the reply's accounNodeId field, returned unchanged.
    return response.accounNodeId;
}

void SoapManagementServiceSession::RemoveAccountNode(int32_t accountNodeId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_17_5_0__RemoveAccountNodeRequest request;
    // The id goes into the request's accounNodeId field, and no other field is set.
    request.accounNodeId = accountNodeId;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_17_5_0__RemoveAccountNodeRequest* r, mansvc__EmptyResponse& s) {
            return proxy.RemoveAccountNode(r, s);
        },
        "RemoveAccountNode", SoapCallKind::Changing, &request, response);
}

AccountNodeInfo SoapManagementServiceSession::GetAccountNodeInfo(int32_t /*accountNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountNodeInfo");
}

AccountNodeInfo SoapManagementServiceSession::GetAccountNodeInfoByGuid(const std::string& /*nodeGuid*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountNodeInfoByGuid");
}

void SoapManagementServiceSession::ReserveStorageOnAccountNode(const std::string& /*nodeGuid*/,
                                                               int64_t /*reservedSize*/) {
    throw NotImplementedException("SoapManagementServiceSession::ReserveStorageOnAccountNode");
}

std::unique_ptr<IForwardIterator<AccountNodeInfo>> SoapManagementServiceSession::EnumerateAccountNodesByAccountId(
    int32_t /*accountId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAccountNodesByAccountId");
}

void SoapManagementServiceSession::RelocateAccountNode(int32_t accountId, int32_t fromStorageNodeId,
                                                       int32_t toStorageNodeId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RelocateAccountNodeRequest request;
    // All three ids are copied as given; nothing here checks that they are valid or that the two
    // storage nodes differ before the request is sent.
    request.accountId = accountId;
    request.fromStorageNodeId = fromStorageNodeId;
    request.toStorageNodeId = toStorageNodeId;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__RelocateAccountNodeRequest* r, mansvc__EmptyResponse& s) {
            return proxy.RelocateAccountNode(r, s);
        },
        "RelocateAccountNode", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::RelocateAccountNodeByToken(const std::string& /*token*/,
                                                              int32_t /*fromStorageNodeId*/,
                                                              int32_t /*toStorageNodeId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RelocateAccountNodeByToken");
}
