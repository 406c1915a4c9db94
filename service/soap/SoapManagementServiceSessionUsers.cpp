#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

std::string SoapManagementServiceSession::GetClientSoftwareShortLink(const std::string& /*verb*/, int32_t /*verbPin*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetClientSoftwareShortLink");
}

UserInfo SoapManagementServiceSession::GetUserInfo(int32_t /*partnerId*/, const std::string& /*nameOrEmail*/,
                                                   const std::string& /*password*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetUserInfo");
}

int32_t SoapManagementServiceSession::AddUser(const UserInfo& /*userInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddUser");
}

void SoapManagementServiceSession::ModifyUser(const UserInfo& /*userInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyUser");
}

void SoapManagementServiceSession::RemoveUser(int32_t /*userId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveUser");
}

std::unique_ptr<IForwardIterator<UserInfo>> SoapManagementServiceSession::EnumerateUsers(
    const std::set<int32_t>& /*partnerIds*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateUsers");
}

std::unique_ptr<IForwardIterator<UserInfo>> SoapManagementServiceSession::EnumerateUsersByFilter(
    const UserLookupKey& /*filter*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateUsersByFilter");
}

std::unique_ptr<IForwardIterator<UserRoleInfo>> SoapManagementServiceSession::EnumerateUserRoles() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateUserRoles");
}

UserInfo SoapManagementServiceSession::GetUserInfoById(int32_t /*userId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetUserInfoById");
}

std::unique_ptr<IForwardIterator<UserInfo>> SoapManagementServiceSession::EnumerateUsersWithPassword(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateUsersWithPassword");
}

std::unique_ptr<IForwardIterator<UserInfo>> SoapManagementServiceSession::EnumerateUsersWithSecurityOfficerFlag(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateUsersWithSecurityOfficerFlag");
}

std::string SoapManagementServiceSession::GetAutoLoginUrl(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetAutoLoginUrl");
}

std::unique_ptr<IForwardIterator<ActionPermission>> SoapManagementServiceSession::EnumeratePermissions() {
    throw NotImplementedException("SoapManagementServiceSession::EnumeratePermissions");
}
