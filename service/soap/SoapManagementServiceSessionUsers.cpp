/*
 * Implements the user, role and permission calls of the management service session over SOAP. Each
 * single-result method creates its own SoapClientContext, fills a request of the schema version
 * the proxy method expects, and runs it through MakeSoapCall with the operation name and a Reading
 * or Changing kind. It then converts the response with the user converters. The listing methods
 * instead give the context, the request, the proxy call, an accessor for the repeated response
 * member and a per-item converter to SoapSessionList, which yields the forward iterator.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapUserConverters.h"
#include "service/soap/SoapSessionListSupport.h"

std::string SoapManagementServiceSession::GetClientSoftwareShortLink(const std::string& /*verb*/,
                                                                     int32_t /*verbPin*/) {
    // Every call ends here with SpecificException<105>, and no request is sent to the service.
    ThrowSpecificException105(MessageStream() << "Method should not be called outside service");
}

UserInfo SoapManagementServiceSession::GetUserInfo(int32_t partnerId, const std::string& nameOrEmail,
                                                   const std::string& password) {
    // Each call creates its own context, which is released when this method returns, after the
    // response has been converted.
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetUserInfoRequest request;
    request.partnerId = partnerId;
    request.name = nameOrEmail;
    request.password = password;
    // The response type comes from a newer schema version than the request. The pairing must match
    // what proxy.GetUserInfo accepts, or the lambda below does not compile.
    mansvc_15_0_0__GetUserInfoResponse response;
    // The generic lambda adapts the proxy method to MakeSoapCall's call shape, and the string
    // names the operation. Lookups here pass SoapCallKind::Reading, while the add, modify and
    // remove calls pass Changing.
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetUserInfo(r, s); },
        "GetUserInfo", SoapCallKind::Reading, &request, response);
    return UserInfoFromSoap(response.userInfo);
}

int32_t SoapManagementServiceSession::AddUser(const UserInfo& userInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_0_0__AddUserRequest request;
    // The converter receives this call's context, so whatever it builds for the wire is tied to
    // the same context the call runs on.
    request.userInfo = UserInfoToSoap(userInfo, context.get());
    mansvc__AddUserResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddUser(r, s); }, "AddUser",
        SoapCallKind::Changing, &request, response);
    // Returns the new user's id as the response reports it.
    return response.id;
}

void SoapManagementServiceSession::ModifyUser(const UserInfo& userInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_4_1__ModifyUserRequest request;
    // ModifyUser sends the change form built by UserChangeToSoap, not the full record that
    // UserInfoToSoap builds for AddUser.
    request.userInfo = UserChangeToSoap(userInfo, context.get());
    // The empty response carries nothing back, so the method returns nothing.
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ModifyUser(r, s); },
        "ModifyUser", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::RemoveUser(int32_t userId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveUserRequest request;
    request.id = userId;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.RemoveUser(r, s); },
        "RemoveUser", SoapCallKind::Changing, &request, response);
}

std::unique_ptr<IForwardIterator<UserInfo>> SoapManagementServiceSession::EnumerateUsers(
    const std::set<int32_t>& partnerIds) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__EnumerateUsersRequest request;
    // Every requested partner id is copied into the request, so an empty set sends an empty list.
    request.partnerId.insert(partnerIds.begin(), partnerIds.end());
    // Ownership of the context passes to SoapSessionList together with the request, the proxy call
    // and its name. The accessor lambda picks the repeated userInfo member out of each response,
    // and UserInfoFromSoap converts its elements.
    return SoapSessionList<UserInfo, mansvc_15_0_0__EnumerateUsersResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateUsers(r, s); }, "EnumerateUsers",
        [](const mansvc_15_0_0__EnumerateUsersResponse& r) -> const auto& { return r.users.userInfo; },
        &UserInfoFromSoap);
}

std::unique_ptr<IForwardIterator<UserInfo>> SoapManagementServiceSession::EnumerateUsersByFilter(
    const UserLookupKey& /*filter*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateUsersByFilter");
}

std::unique_ptr<IForwardIterator<UserRoleInfo>> SoapManagementServiceSession::EnumerateUserRoles() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    // The roles call takes no parameters, so an empty request is sent.
    mansvc__EmptyRequest request;
    return SoapSessionList<UserRoleInfo, mansvc__EnumerateUserRolesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateUserRoles(r, s); },
        "EnumerateUserRoles",
        [](const mansvc__EnumerateUserRolesResponse& r) -> const auto& { return r.userRoles.userRoleInfo; },
        &UserRoleFromSoap);
}

UserInfo SoapManagementServiceSession::GetUserInfoById(int32_t userId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_2__GetUserInfoByIdRequest request;
    request.userId = userId;
    mansvc_15_0_0__GetUserInfoByIdResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetUserInfoById(r, s); },
        "GetUserInfoById", SoapCallKind::Reading, &request, response);
    return UserInfoFromSoap(response.userInfo);
}

std::unique_ptr<IForwardIterator<UserInfo>> SoapManagementServiceSession::EnumerateUsersWithPassword(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateUsersWithPassword");
}

std::unique_ptr<IForwardIterator<UserInfo>> SoapManagementServiceSession::EnumerateUsersWithSecurityOfficerFlag(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateUsersWithSecurityOfficerFlag");
}

std::string SoapManagementServiceSession::GetAutoLoginUrl(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_7_1__GetAutoLoginUrlRequest request;
    request.partnerId = partnerId;
    mansvc_16_7_1__GetAutoLoginUrlResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetAutoLoginUrl(r, s); },
        "GetAutoLoginUrl", SoapCallKind::Reading, &request, response);
    // If the response has no url, the caller gets an empty string rather than an error.
    return response.url != nullptr ? *response.url : std::string();
}

std::unique_ptr<IForwardIterator<ActionPermission>> SoapManagementServiceSession::EnumeratePermissions() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    // The request is left default-constructed, so no filter is set before the listing is built.
    mansvc_14_0_0__EnumeratePermissionsRequest request;
    // Follows the same listing pattern as EnumerateUsers, reading the actionPermission member of
    // each response.
    return SoapSessionList<ActionPermission, mansvc__EnumeratePermissionsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumeratePermissions(r, s); },
        "EnumeratePermissions",
        [](const mansvc__EnumeratePermissionsResponse& r) -> const auto& { return r.permissions.actionPermission; },
        &ActionPermissionFromSoap);
}
