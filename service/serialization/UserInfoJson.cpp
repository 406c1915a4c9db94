/*
 * Converts user records and double-check authentication status between JSON and model structs. The
 * user reader handles name and password through a local helper with its own rule, reads login
 * times as signed seconds through another helper, and decodes the double-check state and flags
 * through the name tables here. The writer emits the same keys and leaves the optional ones out
 * when unset. The tables are built on first call and shared by readers and writers.
 */
#include "service/serialization/UserInfoJson.h"

#include "persistency/schema/JsonEnums.h"
#include "persistency/schema/JsonMembers.h"

using namespace JsonSerialization;

namespace {

// A name or password is set only from a non-empty text; a missing key
// leaves it as it was.
void ReadUserText(const Json::Value& json, const char* key, NameText& text) {
    // The whole member is read as a string first and only then judged, so the empty test sees the
    // text as sent.
    ReadMemberWith(json, key, [&](const Json::Value& member) {
        std::string value;
        ReadString(member, value);
        if (value.empty()) {
            // An empty text clears the member: "Name": "" leaves Name unset, while "Name": "admin"
            // sets it.
            text.Reset();
        } else {
            text = OptionalNonEmptyString(value);
        }
    });
}

void ReadUserTime(const Json::Value& json, const char* key, OptionalValue<UnixTime>& time) {
    // Login times arrive as signed 64-bit second counts and become UnixTime values through
    // FromSeconds.
    ReadOptionalMemberWith(json, key, time, [](const Json::Value& member, UnixTime& value) {
        int64_t seconds = 0;
        ReadInt64(member, seconds);
        value = UnixTime::FromSeconds(seconds);
    });
}

void WriteUserTime(const OptionalValue<UnixTime>& time, const char* key, Json::Value& json) {
    // An absent time writes no key, which ReadUserTime turns back into an absent time.
    if (time.IsPresent()) WriteInt64(time.Value().Seconds(), json[key]);
}

}  // namespace

// Flag table with "Undefined" at 0 and "Count" at 9 closing it.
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

// "Undefined" is -1 here, so "Disabled" is 0. The reader and the writer of DoubleCheckStatus both
// use this table.
const EnumNameMap& DoubleCheckStatusNames() {
    static const EnumNameMap names(
        -1, {{-1, "Undefined"}, {0, "Disabled"}, {1, "Enabled"}, {2, "WaitingDevice"}, {3, "Count"}});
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

namespace UserInfoJson {

void Read(const Json::Value& json, UserInfo& user) {
    ReadOptionalMember(json, "Id", user.Id);
    ReadOptionalMember(json, "PartnerId", user.PartnerId);
    ReadUserText(json, "Name", user.Name);
    ReadUserText(json, "Password", user.Password);
    ReadOptionalMember(json, "RoleId", user.RoleId);
    ReadOptionalMember(json, "ContactPersonId", user.ContactPersonId);
    // The lambda decodes the double-check state by name through DoubleCheckStatusNames into the
    // optional member.
    ReadOptionalMemberWith(json, "DoubleCheckStatus", user.DoubleCheckStatus,
                           [](const Json::Value& member, DoubleCheckState::Enum& state) {
                               ReadEnumValue(member, DoubleCheckStatusNames(), state);
                           });
    ReadOptionalMember(json, "DoubleCheckedUserGuid", user.DoubleCheckedUserGuid);
    ReadOptionalMember(json, "DoubleCheckDeviceInfo", user.DoubleCheckDeviceInfo);
    ReadOptionalMember(json, "EmailAddress", user.EmailAddress);
    // Flags are a list of names, decoded into the set through UserFlagNames.
    ReadOptionalMemberWith(json, "Flags", user.Flags, [](const Json::Value& member, UserFlagSet& flags) {
        ReadFlagSet(member, UserFlagNames(), flags);
    });
    ReadUserTime(json, "FirstLoginTime", user.FirstLoginTime);
    ReadUserTime(json, "LastLoginTime", user.LastLoginTime);
    ReadOptionalMember(json, "FirstName", user.FirstName);
    ReadOptionalMember(json, "FullName", user.FullName);
    ReadOptionalMember(json, "Title", user.Title);
    ReadOptionalMember(json, "PhoneNumber", user.PhoneNumber);
}

void Write(const UserInfo& user, Json::Value& json) {
    WriteOptionalMember(user.Id, "Id", json);
    WriteOptionalMember(user.PartnerId, "PartnerId", json);
    // Name and password go through WriteMember rather than the optional writer, so their keys are
    // emitted every time.
    WriteMember(user.Name, "Name", json);
    WriteMember(user.Password, "Password", json);
    WriteOptionalMember(user.RoleId, "RoleId", json);
    WriteOptionalMember(user.ContactPersonId, "ContactPersonId", json);
    // Unwrapped before writing so that the enum writer gets a plain state; with no status, there
    // is no key.
    if (user.DoubleCheckStatus.IsPresent()) {
        WriteEnumMember(user.DoubleCheckStatus.Value(), "DoubleCheckStatus", DoubleCheckStatusNames(), json);
    }
    WriteOptionalMember(user.DoubleCheckedUserGuid, "DoubleCheckedUserGuid", json);
    WriteOptionalMember(user.DoubleCheckDeviceInfo, "DoubleCheckDeviceInfo", json);
    WriteOptionalMember(user.EmailAddress, "EmailAddress", json);
    WriteOptionalFlagsMember(user.Flags, "Flags", UserFlagNames(), json);
    WriteUserTime(user.FirstLoginTime, "FirstLoginTime", json);
    WriteUserTime(user.LastLoginTime, "LastLoginTime", json);
    WriteOptionalMember(user.FirstName, "FirstName", json);
    WriteOptionalMember(user.FullName, "FullName", json);
    WriteOptionalMember(user.Title, "Title", json);
    WriteOptionalMember(user.PhoneNumber, "PhoneNumber", json);
}

}  // namespace UserInfoJson

namespace DoubleCheckAuthenticationStatusJson {

void Read(const Json::Value& json, DoubleCheckAuthenticationStatus& status) {
    // "Status" goes through the non-optional enum reader by name, while "DenyReason" uses the
    // optional reader.
    ReadMember(json, "WasPushSent", status.WasPushSent);
    ReadEnumMember(json, "Status", DoubleCheckAuthenticationStateNames(), status.Status);
    ReadOptionalMember(json, "DenyReason", status.DenyReason);
}

}  // namespace DoubleCheckAuthenticationStatusJson
