/*
 * Builds the user part of ClusterAwareSoapManagementServiceSession. Each method passes CallOnNodes
 * its qualified name, a SoapCallKind, and a lambda that repeats the call on an
 * ISoapManagementServiceSession viewed as IUserService. Lookups, enumerations and changes to users
 * all follow this pattern. The node's result, whether a UserInfo, an id, an iterator or a string,
 * is returned unchanged. No state is kept between calls.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IUserService: every operation forwarded to the current node.

UserInfo ClusterAwareSoapManagementServiceSession::GetUserInfo(int32_t partnerId, const std::string& nameOrEmail,
                                                               const std::string& password) {
    // nameOrEmail and password reach the node's call as the caller's references. This layer
    // neither reads nor stores either of them.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetUserInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IUserService&>(node).GetUserInfo(partnerId, nameOrEmail, password);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::AddUser(const UserInfo& userInfo) {
    // Marked Changing. The int32_t that comes back is the node call's result.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::AddUser", SoapCallKind::Changing,
        [&](ISoapManagementServiceSession& node) { return static_cast<IUserService&>(node).AddUser(userInfo); });
}

void ClusterAwareSoapManagementServiceSession::ModifyUser(const UserInfo& userInfo) {
    // userInfo goes through by const reference. Which user it changes is up to the node's call.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::ModifyUser", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IUserService&>(node).ModifyUser(userInfo); });
}

void ClusterAwareSoapManagementServiceSession::RemoveUser(int32_t userId) {
    // Marked Changing. userId is not checked here.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::RemoveUser", SoapCallKind::Changing,
        [&](ISoapManagementServiceSession& node) { return static_cast<IUserService&>(node).RemoveUser(userId); });
}

std::unique_ptr<IForwardIterator<UserInfo>> ClusterAwareSoapManagementServiceSession::EnumerateUsers(
    const std::set<int32_t>& partnerIds) {
    // The partner id set is forwarded as is. An empty set is not handled specially at this layer.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateUsers", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IUserService&>(node).EnumerateUsers(partnerIds);
                       });
}

std::unique_ptr<IForwardIterator<UserInfo>> ClusterAwareSoapManagementServiceSession::EnumerateUsersByFilter(
    const UserLookupKey& filter) {
    // The filter is forwarded as given. How it matches users is decided by the node's call.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateUsersByFilter", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IUserService&>(node).EnumerateUsersByFilter(filter);
                       });
}

std::unique_ptr<IForwardIterator<UserRoleInfo>> ClusterAwareSoapManagementServiceSession::EnumerateUserRoles() {
    // Takes no arguments. The roles come back as an owning iterator.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateUserRoles", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IUserService&>(node).EnumerateUserRoles(); });
}

UserInfo ClusterAwareSoapManagementServiceSession::GetUserInfoById(int32_t userId) {
    // Returns a UserInfo by value, built from the node's result.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::GetUserInfoById", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IUserService&>(node).GetUserInfoById(userId); });
}

std::unique_ptr<IForwardIterator<UserInfo>> ClusterAwareSoapManagementServiceSession::EnumerateUsersWithPassword(
    int32_t partnerId) {
    // Enumerates one partner's users through the node's call. The iterator comes back owned by the
    // caller.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateUsersWithPassword", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IUserService&>(node).EnumerateUsersWithPassword(partnerId);
                       });
}

std::unique_ptr<IForwardIterator<UserInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateUsersWithSecurityOfficerFlag(int32_t partnerId) {
    // Same shape as the enumeration above, but for the security-officer listing.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateUsersWithSecurityOfficerFlag",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IUserService&>(node).EnumerateUsersWithSecurityOfficerFlag(partnerId);
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GetAutoLoginUrl(int32_t partnerId) {
    // The std::string result comes from the node's call and is returned by value.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAutoLoginUrl", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IUserService&>(node).GetAutoLoginUrl(partnerId);
                       });
}
