#include "core/config/NotImplementedException.h"
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IAccountService: every operation forwarded to the current node.

AddAccountInfo ClusterAwareSoapManagementServiceSession::AddAccount(const AccountInfo& accountInfo,
                                                                    const StorageNodeInfo* homeNodeInfo,
                                                                    const ShortLinkInfo* downloadLinkInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddAccount", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).AddAccount(accountInfo, homeNodeInfo,
                                                                                 downloadLinkInfo);
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GetAutoDeployCommandLine(
    int32_t partnerId, const OptionalNonEmptyString& profileName) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAutoDeployCommandLine", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).GetAutoDeployCommandLine(partnerId, profileName);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyAccount(const AccountInfo& accountInfo,
                                                             bool forceRemoveCustomColumnValuesInOldScope) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyAccount", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).ModifyAccount(
                               accountInfo, forceRemoveCustomColumnValuesInOldScope);
                       });
}

ModifyAccountsBatchResult ClusterAwareSoapManagementServiceSession::ModifyAccountsBatch(
    const std::set<int32_t>& /*accountIds*/, const AccountInfo& /*accountInfo*/) {
    throw NotImplementedException("ClusterAwareSoapManagementServiceSession::ModifyAccountsBatch");
}

void ClusterAwareSoapManagementServiceSession::RemoveAccount(int32_t accountId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveAccount", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).RemoveAccount(accountId);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::ReturnAccountToHomeLocation(int32_t accountId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ReturnAccountToHomeLocation", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).ReturnAccountToHomeLocation(accountId);
                       });
}

AccountInfo ClusterAwareSoapManagementServiceSession::GetAccountInfo(const std::string& name,
                                                                     const std::string& password,
                                                                     StorageNodeInfo* homeNodeInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAccountInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).GetAccountInfo(name, password, homeNodeInfo);
                       });
}

AccountInfo ClusterAwareSoapManagementServiceSession::GetAccountInfoById(int32_t accountId,
                                                                         StorageNodeInfo* homeNodeInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAccountInfoById", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).GetAccountInfoById(accountId, homeNodeInfo);
                       });
}

AccountInfo ClusterAwareSoapManagementServiceSession::GetAccountInfoByIdWithRemoved(int32_t /*accountId*/) {
    throw NotImplementedException(
        "ClusterAwareSoapManagementServiceSession::GetAccountInfoByIdWithRemoved not implemented.");
}

AccountInfo ClusterAwareSoapManagementServiceSession::GetAccountInfoByToken(const std::string& token,
                                                                            AccountStorageInfo& accountStorageInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAccountInfoByToken", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).GetAccountInfoByToken(token, accountStorageInfo);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::GetAccountId(const std::string& /*accountName*/,
                                                               const std::string& /*accountPassword*/) {
    throw NotImplementedException("ClusterAwareSoapManagementServiceSession::GetAccountId");
}

void ClusterAwareSoapManagementServiceSession::GetAccountFeatures(int32_t accountId, FeatureMap& features) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAccountFeatures", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).GetAccountFeatures(accountId, features);
                       });
}

void ClusterAwareSoapManagementServiceSession::SetAccountFeatures(int32_t accountId, const FeatureMap& features) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::SetAccountFeatures", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).SetAccountFeatures(accountId, features);
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GetClientSoftwareShortLink(const std::string& verb,
                                                                                 int32_t verbPin) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetClientSoftwareShortLink", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).GetClientSoftwareShortLink(verb, verbPin);
                       });
}

void ClusterAwareSoapManagementServiceSession::GetDownloadLinkVerb(int32_t accountId,
                                                                   const ShortLinkInfo& downloadLinkInfo,
                                                                   OptionalValue<std::string>& verb,
                                                                   OptionalValue<int32_t>& verbPin) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetDownloadLinkVerb", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).GetDownloadLinkVerb(accountId, downloadLinkInfo,
                                                                                          verb, verbPin);
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GetRemoteClientConnectionLocator(int32_t accountId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetRemoteClientConnectionLocator",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).GetRemoteClientConnectionLocator(accountId);
                       });
}

std::unique_ptr<IForwardIterator<AccountInfo>> ClusterAwareSoapManagementServiceSession::EnumerateAccounts(
    int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAccounts", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountService&>(node).EnumerateAccounts(partnerId);
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GenerateReinstallationPassphrase(int32_t /*accountId*/) {
    throw NotImplementedException("ClusterAwareSoapManagementServiceSession::GenerateReinstallationPassphrase");
}
