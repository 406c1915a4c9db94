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
