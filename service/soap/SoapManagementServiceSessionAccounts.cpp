#include "service/soap/SoapAccountConverters.h"
#include "service/soap/SoapErrors.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapStorageNodeConverters.h"

AddAccountInfo SoapManagementServiceSession::AddAccount(const AccountInfo& accountInfo,
                                                        const StorageNodeInfo* /*homeNodeInfo*/,
                                                        const ShortLinkInfo* downloadLinkInfo) {
    // The request has no member for a home node: the service chooses it.
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_7_1__AddAccountRequest request = AddAccountRequestToSoap(accountInfo, downloadLinkInfo, context.get());
    mansvc__AddAccountResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_15_7_1__AddAccountRequest* r, mansvc__AddAccountResponse& s) {
            return proxy.AddAccount(r, s);
        },
        "AddAccount", SoapCallKind::Changing, &request, response);
    return AddAccountInfoFromSoap(response);
}

AccountInfo SoapManagementServiceSession::GetAccountInfo(const std::string& name, const std::string& password,
                                                         StorageNodeInfo* homeNodeInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetAccountInfoRequest request;
    request.account = name;
    request.password = password.empty() ? nullptr : SoapClientContext::NewSoapText(context.get(), password);
    mansvc_15_7_1__GetAccountInfoResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetAccountInfoRequest* r, mansvc_15_7_1__GetAccountInfoResponse& s) {
            return proxy.GetAccountInfo(r, s);
        },
        "GetAccountInfo", SoapCallKind::Reading, &request, response);
    // Both converted before either output is written.
    StorageNodeInfo home;
    if (homeNodeInfo != nullptr) home = StorageNodeInfoFromSoap(response.homeNodeInfo);
    AccountInfo account;
    AccountInfoFromSoap(response.accountInfo, account);
    if (homeNodeInfo != nullptr) *homeNodeInfo = home;
    return account;
}

AccountInfo SoapManagementServiceSession::GetAccountInfoById(int32_t accountId, StorageNodeInfo* homeNodeInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetAccountInfoByIdRequest request;
    request.accountId = accountId;
    request.includeHomeNodeInfo = homeNodeInfo != nullptr;
    mansvc_15_7_1__GetAccountInfoByIdResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetAccountInfoByIdRequest* r,
           mansvc_15_7_1__GetAccountInfoByIdResponse& s) { return proxy.GetAccountInfoById(r, s); },
        "GetAccountInfoById", SoapCallKind::Reading, &request, response);
    StorageNodeInfo home;
    if (homeNodeInfo != nullptr) {
        // Asked for and missing: the answer does not fit the request.
        if (response.homeNodeInfo == nullptr) {
            ThrowIncompatibleProtocol(MessageStream()
                                      << "GetAccountInfoById: the reply has no home node, though it was asked for.");
        }
        home = StorageNodeInfoFromSoap(*response.homeNodeInfo);
    }
    AccountInfo account;
    AccountInfoFromSoap(response.accountInfo, account);
    if (homeNodeInfo != nullptr) *homeNodeInfo = home;
    return account;
}
