/*
 * Converts user, authentication and double-check records between JSON and model structs, plus the
 * filter and context objects sent with requests. Readers fill records in place and writers add
 * keys to a JSON object. The user reader and writer use the optional enum, flag and signed-time
 * helpers, so each optional member maps to a key that exists only when the member does.
 * AuthenticateResultJson ties the parts together: it reads the task through TaskIdJson and the
 * logged-in user through UserInfoJson, resetting each target first. The name tables are built
 * once, on first call, and shared by every converter that names the same enum.
 */
#include "service/serialization/UserJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/OptionalFormMembers.h"

using namespace JsonSerialization;

// Authentication stages have no "Count" entry; "Undefined" is 0.
const EnumNameMap& AuthenticationStageNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Authenticated"}, {2, "InProgress"}, {3, "Denied"}});
    return names;
}

const EnumNameMap& DoubleCheckAuthenticationStateNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Authenticated"},
                                       {2, "Pending"},
                                       {3, "Expired"},
                                       {4, "AttemptLimitExceed"},
                                       {5, "Denied"},
                                       {6, "Cancelled"},
                                       {7, "Removed"},
                                       {8, "Count"}});
    return names;
}

// "Undefined" at -1 keeps "Disabled" at 0. The table serves both a user's DoubleCheckStatus and a
// registration status's State.
const EnumNameMap& DoubleCheckStatusNames() {
    static const EnumNameMap names(
        -1, {{-1, "Undefined"}, {0, "Disabled"}, {1, "Enabled"}, {2, "WaitingDevice"}, {3, "Count"}});
    return names;
}

// Partner entity kinds. Only the context writer uses this table, under the key
// "VisiblePartnerEntityName".
const EnumNameMap& PartnerEntityKindNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Customer"}, {2, "Group"}});
    return names;
}

const EnumNameMap& UserFlagNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "TeamViewer"},
                                       {2, "AuthorizedSigner"},
                                       {3, "Administrative"},
                                       {4, "Technical"},
                                       {5, "Sales"},
                                       {6, "Billing"},
                                       {7, "SecurityOfficer"},
                                       {8, "NonInteractive"},
                                       {9, "Count"}});
    return names;
}

namespace UserInfoJson {

void Read(const Json::Value& json, UserInfo& user) {
    ReadOptionalMember(json, "Id", user.Id);
    ReadOptionalMember(json, "PartnerId", user.PartnerId);
    // Name and password are read through ReadMember, unlike the optional keys around them.
    ReadMember(json, "Name", user.Name);
    ReadMember(json, "Password", user.Password);
    ReadOptionalMember(json, "RoleId", user.RoleId);
    ReadOptionalMember(json, "ContactPersonId", user.ContactPersonId);
    ReadOptionalEnumMember(json, "DoubleCheckStatus", DoubleCheckStatusNames(), user.DoubleCheckStatus);
    ReadOptionalMember(json, "DoubleCheckedUserGuid", user.DoubleCheckedUserGuid);
    ReadOptionalMember(json, "DoubleCheckDeviceInfo", user.DoubleCheckDeviceInfo);
    ReadOptionalMember(json, "EmailAddress", user.EmailAddress);
    // Flags arrive as names and are decoded with UserFlagNames.
    ReadOptionalFlagsMember(json, "Flags", UserFlagNames(), user.Flags);
    // Login times travel as signed second counts, read and written by the signed-time helpers.
    ReadOptionalSignedTimeMember(json, "FirstLoginTime", user.FirstLoginTime);
    ReadOptionalSignedTimeMember(json, "LastLoginTime", user.LastLoginTime);
    ReadOptionalMember(json, "FirstName", user.FirstName);
    ReadOptionalMember(json, "FullName", user.FullName);
    ReadOptionalMember(json, "Title", user.Title);
    ReadOptionalMember(json, "PhoneNumber", user.PhoneNumber);
}

void Write(const UserInfo& user, Json::Value& json) {
    WriteOptionalMember(user.Id, "Id", json);
    WriteOptionalMember(user.PartnerId, "PartnerId", json);
    WriteMember(user.Name, "Name", json);
    WriteMember(user.Password, "Password", json);
    WriteOptionalMember(user.RoleId, "RoleId", json);
    WriteOptionalMember(user.ContactPersonId, "ContactPersonId", json);
    WriteOptionalEnumMember(user.DoubleCheckStatus, "DoubleCheckStatus", DoubleCheckStatusNames(), json);
    WriteOptionalMember(user.DoubleCheckedUserGuid, "DoubleCheckedUserGuid", json);
    WriteOptionalMember(user.DoubleCheckDeviceInfo, "DoubleCheckDeviceInfo", json);
    WriteOptionalMember(user.EmailAddress, "EmailAddress", json);
    // Flags are unwrapped and written only when present; a present empty set still goes through
    // WriteFlagsMember.
    if (user.Flags.IsPresent()) WriteFlagsMember(user.Flags.Value(), "Flags", UserFlagNames(), json);
    WriteOptionalSignedTimeMember(user.FirstLoginTime, "FirstLoginTime", json);
    WriteOptionalSignedTimeMember(user.LastLoginTime, "LastLoginTime", json);
    WriteOptionalMember(user.FirstName, "FirstName", json);
    WriteOptionalMember(user.FullName, "FullName", json);
    WriteOptionalMember(user.Title, "Title", json);
    WriteOptionalMember(user.PhoneNumber, "PhoneNumber", json);
}

}  // namespace UserInfoJson

namespace DoubleCheckAuthenticationStatusJson {

void Read(const Json::Value& json, DoubleCheckAuthenticationStatus& status) {
    ReadMember(json, "WasPushSent", status.WasPushSent);
    ReadEnumMember(json, "Status", DoubleCheckAuthenticationStateNames(), status.Status);
    ReadOptionalMember(json, "DenyReason", status.DenyReason);
}

}  // namespace DoubleCheckAuthenticationStatusJson

namespace AuthenticateResultJson {

void Read(const Json::Value& json, AuthenticateResult& result) {
    // "Result" is decoded by name through the stage table.
    ReadEnumMember(json, "Result", AuthenticationStageNames(), result.Result);
    ReadOptionalMemberWith(json, "Task", result.TaskId,
                           [](const Json::Value& member, std::string& taskId) {
                               // Cleared first, so a task id left from an earlier reply cannot
                               // survive if the nested read sets nothing. The task is an object
                               // whose "Id" key holds the id.
                               taskId.clear();
                               TaskIdJson::Read(member, taskId);
                           });
    // A user of an earlier reply must not leak into this one: read into a fresh record.
    ReadOptionalMemberWith(json, "LoggedInUserInfo", result.LoggedInUser,
                           [](const Json::Value& member, UserInfo& user) {
                               user = UserInfo();
                               // The nested user goes through the same reader as a stand-alone
                               // user object.
                               UserInfoJson::Read(member, user);
                           });
}

}  // namespace AuthenticateResultJson

namespace AuthenticationContextJson {

void Write(const AuthenticationContext& context, Json::Value& json) {
    WriteOptionalMember(context.PartnerId, "PartnerId", json);
    WriteOptionalMember(context.ViewMode, "ViewMode", json);
    // Labels are written as a JSON array, and only when present.
    if (context.Labels.IsPresent()) {
        // operator[] creates the key at once, so a present but empty list leaves "Labels" as null
        // rather than as an empty array.
        Json::Value& labels = json["Labels"];
        for (const std::string& label : context.Labels.Value()) labels.append(label);
    }
    WriteOptionalMember(context.Style, "Style", json);
    // Always written by name, even when the kind is "Undefined".
    WriteEnumMember(context.VisiblePartnerEntity, "VisiblePartnerEntityName", PartnerEntityKindNames(), json);
    // This key starts with a lower-case letter, unlike the other keys written here.
    WriteOptionalMember(context.DarvexVersion, "darvexVersion", json);
}

}  // namespace AuthenticationContextJson

namespace TaskIdJson {

// The task id travels wrapped in an object as its "Id" key, in both directions.
void Read(const Json::Value& json, std::string& taskId) { ReadMember(json, "Id", taskId); }

void Write(const std::string& taskId, Json::Value& json) { WriteMember(taskId, "Id", json); }

}  // namespace TaskIdJson

namespace DoubleCheckRegistrationCodeJson {

void Read(const Json::Value& json, DoubleCheckRegistrationCode& code) {
    // "IsReady" always goes through ReadMember; the code and its QR form use the optional reader.
    ReadMember(json, "IsReady", code.IsReady);
    ReadOptionalMember(json, "RegistrationCode", code.RegistrationCode);
    ReadOptionalMember(json, "RegistrationQrCode", code.RegistrationQrCode);
}

}  // namespace DoubleCheckRegistrationCodeJson

namespace DoubleCheckRegistrationStatusJson {

void Read(const Json::Value& json, DoubleCheckRegistrationStatus& status) {
    ReadMember(json, "UserId", status.UserId);
    // State uses the same table as a user's DoubleCheckStatus.
    ReadEnumMember(json, "State", DoubleCheckStatusNames(), status.State);
    ReadOptionalMember(json, "DeviceInfo", status.DeviceInfo);
}

}  // namespace DoubleCheckRegistrationStatusJson

namespace UserRoleInfoJson {

void Read(const Json::Value& json, UserRoleInfo& role) {
    ReadMember(json, "Id", role.Id);
    ReadMember(json, "Name", role.Name);
}

}  // namespace UserRoleInfoJson

namespace UserFilterJson {

void Write(const UserFilter& filter, Json::Value& json) {
    // NameOrEmail is always written; the partner id is written only when set.
    WriteMember(filter.NameOrEmail, "NameOrEmail", json);
    WriteOptionalMember(filter.PartnerId, "PartnerId", json);
}

}  // namespace UserFilterJson
