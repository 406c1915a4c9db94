#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IAccountGroupService: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::AddAccountGroup(const AccountGroupInfo& accountGroup) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddAccountGroup", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountGroupService&>(node).AddAccountGroup(accountGroup);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyAccountGroup(const AccountGroupInfo& accountGroup) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyAccountGroup", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountGroupService&>(node).ModifyAccountGroup(accountGroup);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveAccountGroup(int32_t id) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveAccountGroup", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountGroupService&>(node).RemoveAccountGroup(id);
                       });
}

AccountGroupInfo ClusterAwareSoapManagementServiceSession::GetAccountGroup(int32_t id) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAccountGroup", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountGroupService&>(node).GetAccountGroup(id);
                       });
}

std::unique_ptr<IForwardIterator<AccountGroupInfo>> ClusterAwareSoapManagementServiceSession::EnumerateAccountGroups(
    int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAccountGroups", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAccountGroupService&>(node).EnumerateAccountGroups(partnerId);
                       });
}
