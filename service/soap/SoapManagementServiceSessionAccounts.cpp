/*
 * Maps the session's account operations onto the management service's SOAP calls. Each method that
 * makes a call creates its own SoapClientContext with CreateResultContext and builds a request. It
 * passes MakeSoapCall a lambda forwarding to the matching ManagementServiceProxy method, along
 * with the service operation name and whether the call changes or reads data. The reply is then
 * converted with the account, storage-node and feature converters. The two account lookups fill an
 * optional home-node output only when the caller passes a non-null pointer, and write it only
 * after both conversions succeed. When a reply lacks data that was asked for, the error helper
 * from SoapErrors raises an incompatible-protocol error.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapAccountConverters.h"
#include "service/soap/SoapErrors.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapStorageNodeConverters.h"
#include "service/soap/SoapFeatureConverters.h"

AddAccountInfo SoapManagementServiceSession::AddAccount(const AccountInfo& accountInfo,
                                                        const StorageNodeInfo* /*homeNodeInfo*/,
                                                        const ShortLinkInfo* downloadLinkInfo) {
    // The request has no member for a home node: the service chooses it.
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    // AddAccountRequestToSoap builds the whole request from the account and the download link
    // pointer, which is passed through as is, using this call's context.
    mansvc_15_7_1__AddAccountRequest request = AddAccountRequestToSoap(accountInfo, downloadLinkInfo, context.get());
    mansvc__AddAccountResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_15_7_1__AddAccountRequest* r, mansvc__AddAccountResponse& s) {
            return proxy.AddAccount(r, s);
        },
        "AddAccount", SoapCallKind::Changing, &request, response);
    // AddAccountInfoFromSoap turns the reply into the AddAccountInfo result.
    return AddAccountInfoFromSoap(response);
}

AccountInfo SoapManagementServiceSession::GetAccountInfo(const std::string& name, const std::string& password,
                                                         StorageNodeInfo* homeNodeInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetAccountInfoRequest request;
    request.account = name;
    // An empty password is sent as a null pointer rather than as empty text, so the request
    // carries no password value; otherwise NewSoapText makes the text with this call's context.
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
    // Here the home node is read straight from response.homeNodeInfo with no null check, and is
    // converted only when the caller wants it; converting into a local means a throwing converter
    // leaves *homeNodeInfo untouched.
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
    // The service is asked for the home node only when the caller supplied somewhere to put it, so
    // for a null homeNodeInfo the reply's homeNodeInfo is never read.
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
        // The result goes into a local first, and *homeNodeInfo is assigned only after the account
        // has converted too, so a failure in either conversion leaves the caller's value
        // unchanged.
        home = StorageNodeInfoFromSoap(*response.homeNodeInfo);
    }
    AccountInfo account;
    AccountInfoFromSoap(response.accountInfo, account);
    if (homeNodeInfo != nullptr) *homeNodeInfo = home;
    return account;
}

std::string SoapManagementServiceSession::GetAutoDeployCommandLine(int32_t /*partnerId*/,
                                                                   const OptionalNonEmptyString& /*profileName*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAutoDeployCommandLine");
}

void SoapManagementServiceSession::ModifyAccount(const AccountInfo& accountInfo,
                                                 bool forceRemoveCustomColumnValuesInOldScope) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_7_1__ModifyAccountByIdRequest request;
    // The call reaches the service as ModifyAccountById, and the name string given to MakeSoapCall
    // matches that operation rather than this method's name.
    request.accountInfo = AccountInfoToSoap(accountInfo, context.get());
    request.forceRemoveCustomColumnValuesInOldScope = forceRemoveCustomColumnValuesInOldScope;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_15_7_1__ModifyAccountByIdRequest* r, mansvc__EmptyResponse& s) {
            return proxy.ModifyAccountById(r, s);
        },
        "ModifyAccountById", SoapCallKind::Changing, &request, response);
}

ModifyAccountsBatchResult SoapManagementServiceSession::ModifyAccountsBatch(const std::set<int32_t>& /*accountIds*/,
                                                                            const AccountInfo& /*accountInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyAccountsBatch");
}

void SoapManagementServiceSession::RemoveAccount(int32_t accountId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveAccountByIdRequest request;
    // Removal is by id only, through RemoveAccountById, and nothing comes back.
    request.accountId = accountId;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__RemoveAccountByIdRequest* r, mansvc__EmptyResponse& s) {
            return proxy.RemoveAccountById(r, s);
        },
        "RemoveAccountById", SoapCallKind::Changing, &request, response);
}

int32_t SoapManagementServiceSession::ReturnAccountToHomeLocation(int32_t /*accountId*/) {
    throw NotImplementedException("SoapManagementServiceSession::ReturnAccountToHomeLocation");
}

AccountInfo SoapManagementServiceSession::GetAccountInfoByIdWithRemoved(int32_t /*accountId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountInfoByIdWithRemoved");
}

AccountInfo SoapManagementServiceSession::GetAccountInfoByToken(const std::string& /*token*/,
                                                                AccountStorageInfo& /*accountStorageInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountInfoByToken");
}

int32_t SoapManagementServiceSession::GetAccountId(const std::string& /*accountName*/,
                                                   const std::string& /*accountPassword*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountId");
}

void SoapManagementServiceSession::GetAccountFeatures(int32_t accountId, FeatureMap& features) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetAccountFeaturesByIdRequest request;
    request.accountId = accountId;
    mansvc__GetAccountFeaturesByIdResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetAccountFeaturesByIdRequest* r,
           mansvc__GetAccountFeaturesByIdResponse& s) { return proxy.GetAccountFeaturesById(r, s); },
        "GetAccountFeaturesById", SoapCallKind::Reading, &request, response);
    // The converted map replaces whatever the caller's features held, rather than merging into it.
    features = FeaturesFromSoapFirstWins(response.features);
}

void SoapManagementServiceSession::SetAccountFeatures(int32_t accountId, const FeatureMap& features) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__SetAccountFeaturesByIdRequest request;
    request.accountId = accountId;
    // Unlike the account converters, FeaturesToSoap is given no context.
    request.features = FeaturesToSoap(features);
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__SetAccountFeaturesByIdRequest* r, mansvc__EmptyResponse& s) {
            return proxy.SetAccountFeaturesById(r, s);
        },
        "SetAccountFeaturesById", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::GetDownloadLinkVerb(int32_t accountId, const ShortLinkInfo& downloadLinkInfo,
                                                       OptionalValue<std::string>& verb,
                                                       OptionalValue<int32_t>& verbPin) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetDownloadLinkVerbRequest request;
    request.accountId = accountId;
    // Only the OS fields the caller set are copied; an absent one leaves the request's default
    // value for that field.
    if (downloadLinkInfo.OsName.IsPresent()) request.downloadLinkInfo.osName = downloadLinkInfo.OsName.Value();
    if (downloadLinkInfo.OsType.IsPresent()) request.downloadLinkInfo.osType = downloadLinkInfo.OsType.Value();
    mansvc__GetDownloadLinkVerbResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetDownloadLinkVerbRequest* r,
           mansvc__GetDownloadLinkVerbResponse& s) { return proxy.GetDownloadLinkVerb(r, s); },
        "GetDownloadLinkVerb", SoapCallKind::Reading, &request, response);
    // Both outputs are overwritten from the reply on every call that returns from MakeSoapCall, so
    // earlier values in verb and verbPin are not kept.
    verb = response.verb;
    verbPin = response.verbPin;
}

std::string SoapManagementServiceSession::GetRemoteClientConnectionLocator(int32_t accountId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetRemoteClientConnectionLocatorRequest request;
    request.accountId = accountId;
    mansvc__GetRemoteClientConnectionLocatorResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetRemoteClientConnectionLocatorRequest* r,
           mansvc__GetRemoteClientConnectionLocatorResponse& s) {
            return proxy.GetRemoteClientConnectionLocator(r, s);
        },
        "GetRemoteClientConnectionLocator", SoapCallKind::Reading, &request, response);
    // The locator string from the reply is returned unchanged.
    return response.locator;
}

std::unique_ptr<IForwardIterator<AccountInfo>> SoapManagementServiceSession::EnumerateAccounts(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAccounts");
}

std::string SoapManagementServiceSession::GenerateReinstallationPassphrase(int32_t /*accountId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GenerateReinstallationPassphrase");
}
