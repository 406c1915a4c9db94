/*
 * Maps the user calls of the management session onto JSON-RPC. Each method puts its arguments in a
 * params object under their own names, sends it under its method name through JsonStub::Call, and
 * reads the reply. Records and lists are read with UserInfoJson::Read, AddUser uses ReadNewId, and
 * the auto-login URL uses ReadValue. Single-id params come from UserParams, and every user list
 * goes through ReadUserList.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/UserJson.h"

using JsonSerialization::WriteMember;

namespace {

// Params holding one integer member under the given key; GetUserInfo adds the name and password to
// it.
Json::Value UserParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// Shared by the four listing calls, so they all read their elements with UserInfoJson::Read.
std::unique_ptr<IForwardIterator<UserInfo>> ReadUserList(const Json::Value& result) {
    return JsonStub::ReadList<UserInfo>(result, &UserInfoJson::Read);
}

}  // namespace

UserInfo JsonManagementServiceSession::GetUserInfo(int32_t partnerId, const std::string& nameOrEmail,
                                                   const std::string& password) {
    Json::Value params = UserParams("partnerId", partnerId);
    WriteMember(nameOrEmail, "nameOrEmail", params);
    // The password is written as a plain string member of the params, beside partnerId and
    // nameOrEmail.
    WriteMember(password, "password", params);
    return JsonStub::ReadRecord<UserInfo>(JsonStub::Call(*this, "GetUserInfo", params), &UserInfoJson::Read);
}

int32_t JsonManagementServiceSession::AddUser(const UserInfo& userInfo) {
    Json::Value params;
    UserInfoJson::Write(userInfo, params["userInfo"]);
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddUser", params));
}

void JsonManagementServiceSession::ModifyUser(const UserInfo& userInfo) {
    Json::Value params;
    UserInfoJson::Write(userInfo, params["userInfo"]);
    JsonStub::Call(*this, "ModifyUser", params);
}

void JsonManagementServiceSession::RemoveUser(int32_t userId) {
    JsonStub::Call(*this, "RemoveUser", UserParams("userId", userId));
}

std::unique_ptr<IForwardIterator<UserInfo>> JsonManagementServiceSession::EnumerateUsers(
    const std::set<int32_t>& partnerIds) {
    Json::Value params;
    Json::Value& ids = params["partnerIds"];
    // Ids from the set arrive ascending and unique; an empty set leaves "partnerIds" null rather
    // than an empty array.
    for (int32_t id : partnerIds) ids.append(id);
    return ReadUserList(JsonStub::Call(*this, "EnumerateUsers", params));
}

std::unique_ptr<IForwardIterator<UserInfo>> JsonManagementServiceSession::EnumerateUsersByFilter(
    const UserLookupKey& filter) {
    Json::Value params;
    Json::Value& key = params["filter"];
    // The filter is written field by field under "filter", with member names spelled like the
    // struct's fields; PartnerId goes through WriteOptionalIntMember.
    WriteMember(filter.NameOrEmail, "NameOrEmail", key);
    JsonSerialization::WriteOptionalIntMember(filter.PartnerId, "PartnerId", key);
    return ReadUserList(JsonStub::Call(*this, "EnumerateUsersByFilter", params));
}

UserInfo JsonManagementServiceSession::GetUserInfoById(int32_t userId) {
    return JsonStub::ReadRecord<UserInfo>(JsonStub::Call(*this, "GetUserInfoById", UserParams("userId", userId)),
                                          &UserInfoJson::Read);
}

std::unique_ptr<IForwardIterator<UserInfo>> JsonManagementServiceSession::EnumerateUsersWithPassword(
    int32_t partnerId) {
    return ReadUserList(JsonStub::Call(*this, "EnumerateUsersWithPassword", UserParams("partnerId", partnerId)));
}

std::unique_ptr<IForwardIterator<UserInfo>> JsonManagementServiceSession::EnumerateUsersWithSecurityOfficerFlag(
    int32_t partnerId) {
    return ReadUserList(
        JsonStub::Call(*this, "EnumerateUsersWithSecurityOfficerFlag", UserParams("partnerId", partnerId)));
}

std::string JsonManagementServiceSession::GetAutoLoginUrl(int32_t partnerId) {
    return JsonStub::ReadValue<std::string>(
        JsonStub::Call(*this, "GetAutoLoginUrl", UserParams("partnerId", partnerId)));
}
