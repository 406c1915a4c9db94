#include "core/config/NotImplementedException.h"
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

std::string SoapManagementServiceSession::GetAutoDeployCommandLine(int32_t /*partnerId*/,
                                                                   const OptionalNonEmptyString& /*profileName*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAutoDeployCommandLine");
}

void SoapManagementServiceSession::ModifyAccount(const AccountInfo& /*accountInfo*/,
                                                 bool /*forceRemoveCustomColumnValuesInOldScope*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyAccount");
}

ModifyAccountsBatchResult SoapManagementServiceSession::ModifyAccountsBatch(const std::set<int32_t>& /*accountIds*/,
                                                                            const AccountInfo& /*accountInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyAccountsBatch");
}

void SoapManagementServiceSession::RemoveAccount(int32_t /*accountId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveAccount");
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

void SoapManagementServiceSession::GetAccountFeatures(int32_t /*accountId*/, FeatureMap& /*features*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAccountFeatures");
}

void SoapManagementServiceSession::SetAccountFeatures(int32_t /*accountId*/, const FeatureMap& /*features*/) {
    throw NotImplementedException("SoapManagementServiceSession::SetAccountFeatures");
}

void SoapManagementServiceSession::GetDownloadLinkVerb(int32_t /*accountId*/, const ShortLinkInfo& /*downloadLinkInfo*/,
                                                       OptionalValue<std::string>& /*verb*/,
                                                       OptionalValue<int32_t>& /*verbPin*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetDownloadLinkVerb");
}

std::string SoapManagementServiceSession::GetRemoteClientConnectionLocator(int32_t /*accountId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetRemoteClientConnectionLocator");
}

std::unique_ptr<IForwardIterator<AccountInfo>> SoapManagementServiceSession::EnumerateAccounts(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAccounts");
}

std::string SoapManagementServiceSession::GenerateReinstallationPassphrase(int32_t /*accountId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GenerateReinstallationPassphrase");
}
