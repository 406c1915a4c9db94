/*
 * Maps the session's account-group operations onto the management service's SOAP calls. Every
 * method takes the same path. It makes a fresh SoapClientContext with CreateResultContext and
 * fills a request of the mansvc_13_5_1 types. It then passes MakeSoapCall the context, a lambda
 * that forwards to the matching ManagementServiceProxy method, the operation name, and whether the
 * call changes or only reads data. Replies are converted with AccountGroupInfoFromSoap, or, for
 * enumeration, handed to a SoapResultIterator that owns the context and the reply.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapAccountGroupConverters.h"
#include "service/soap/SoapResultIterator.h"

int32_t SoapManagementServiceSession::AddAccountGroup(const AccountGroupInfo& accountGroup) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_1__AddAccountGroupRequest request;
    // The converter is given the call's context along with the group; the context is a local, so
    // it outlives the request and MakeSoapCall.
    request.accountGroupInfo = AccountGroupInfoToSoap(accountGroup, context.get());
    mansvc_13_5_1__AddAccountGroupResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__AddAccountGroupRequest* r,
           mansvc_13_5_1__AddAccountGroupResponse& s) { return proxy.AddAccountGroup(r, s); },
        "AddAccountGroup", SoapCallKind::Changing, &request, response);
    // The reply's id field is returned as is, with no conversion.
    return response.id;
}

void SoapManagementServiceSession::ModifyAccountGroup(const AccountGroupInfo& accountGroup) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_1__ModifyAccountGroupRequest request;
    request.accountGroupInfo = AccountGroupInfoToSoap(accountGroup, context.get());
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__ModifyAccountGroupRequest* r, mansvc__EmptyResponse& s) {
            return proxy.ModifyAccountGroup(r, s);
        },
        "ModifyAccountGroup", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::RemoveAccountGroup(int32_t id) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_1__RemoveAccountGroupRequest request;
    // Removal needs only the id, and the empty reply carries nothing back.
    request.id = id;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__RemoveAccountGroupRequest* r, mansvc__EmptyResponse& s) {
            return proxy.RemoveAccountGroup(r, s);
        },
        "RemoveAccountGroup", SoapCallKind::Changing, &request, response);
}

AccountGroupInfo SoapManagementServiceSession::GetAccountGroup(int32_t id) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_1__GetAccountGroupRequest request;
    request.id = id;
    mansvc_13_5_1__GetAccountGroupResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__GetAccountGroupRequest* r,
           mansvc_13_5_1__GetAccountGroupResponse& s) { return proxy.GetAccountGroup(r, s); },
        "GetAccountGroup", SoapCallKind::Reading, &request, response);
    return AccountGroupInfoFromSoap(response.accountGroupInfo);
}

std::unique_ptr<IForwardIterator<AccountGroupInfo>> SoapManagementServiceSession::EnumerateAccountGroups(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_1__EnumerateAccountGroupsRequest request;
    request.partnerId = partnerId;
    // Unlike the other methods, the reply goes on the heap, because it is moved into the returned
    // iterator and must outlive this call.
    auto response = std::make_unique<mansvc_13_5_1__EnumerateAccountGroupsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__EnumerateAccountGroupsRequest* r,
           mansvc_13_5_1__EnumerateAccountGroupsResponse& s) { return proxy.EnumerateAccountGroups(r, s); },
        "EnumerateAccountGroups", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<AccountGroupInfo, mansvc_13_5_1__EnumerateAccountGroupsResponse,
                                        mansvc_13_5_1__AccountGroupInfo>;
    // Context and reply are moved in together so the iterator owns both; the accessor lambda gives
    // it the reply's accountGroupInfos vector by reference, and each element becomes an
    // AccountGroupInfo through AccountGroupInfoFromSoap.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_13_5_1__EnumerateAccountGroupsResponse& r)
            -> const std::vector<mansvc_13_5_1__AccountGroupInfo>& { return r.accountGroups.accountGroupInfos; },
        &AccountGroupInfoFromSoap);
}
