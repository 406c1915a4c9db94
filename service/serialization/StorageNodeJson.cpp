/*
 * Converts storage-node records and their parts between JSON and model structs.
 * StorageNodeInfoJson is the top of the tree: it reads and writes the node's own optional keys and
 * delegates "CommonInfo", "StateInfo" and "ModeInfo" to the access, state and mode converters. The
 * access converter in turn delegates "CertificateInfo" to the certificate converter. Enum and flag
 * members use the name tables defined here, which are built once and shared by readers and
 * writers. Certificate dates go through a pair of local helpers that carry them as signed second
 * counts.
 */
#include "service/serialization/StorageNodeJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"

using namespace JsonSerialization;

namespace {

// Certificate dates travel as signed second counts.
void ReadCertificateDate(const Json::Value& json, const char* key, OptionalValue<UnixTime>& date) {
    // Reads an optional key as a 64-bit integer and turns it into a UnixTime. A negative count
    // such as -60 passes through as -60 seconds.
    ReadOptionalMemberWith(json, key, date, [](const Json::Value& member, UnixTime& time) {
        int64_t seconds = 0;
        ReadInt64(member, seconds);
        time = UnixTime::FromSeconds(seconds);
    });
}

void WriteCertificateDate(const OptionalValue<UnixTime>& date, const char* key, Json::Value& json) {
    // Writes nothing when the date is absent, so a missing date round-trips as a missing key
    // rather than as 0.
    if (date.IsPresent()) WriteInt64(date.Value().Seconds(), json[key]);
}

}  // namespace

// Flag table for the node state set. "Undefined" sits at -1, so "Online" takes 0 and "Count" (3)
// closes the table.
const EnumNameMap& StorageNodeStateFlagNames() {
    static const EnumNameMap names(-1, {{-1, "Undefined"}, {0, "Online"}, {1, "Full"}, {2, "Migrated"}, {3, "Count"}});
    return names;
}

// The mode and intention tables put "Undefined" at 0, unlike the flag tables, so their real values
// start at 1.
const EnumNameMap& StorageNodeModeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Operable"}, {2, "OutOfService"}, {3, "Count"}});
    return names;
}

const EnumNameMap& StorageNodeIntentionNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "InstallStarted"},
                                       {2, "InstallSucceeded"},
                                       {3, "InstallFailed"},
                                       {4, "UpdateStarted"},
                                       {5, "UpdateSucceeded"},
                                       {6, "UpdateFailed"},
                                       {7, "AutoupdateStarted"},
                                       {8, "AutoupdateSucceeded"},
                                       {9, "AutoupdateFailed"},
                                       {10, "Count"}});
    return names;
}

namespace StorageNodeEnvironmentInfoJson {

// Only the timestamp is optional. The intention is always written by name, so an intention of 0
// goes out as "Undefined".
void Write(const StorageNodeEnvironmentInfo& info, Json::Value& json) {
    WriteMember(info.StorageNodeId, "StorageNodeId", json);
    WriteMember(info.StorageNodeVersion, "StorageNodeVersion", json);
    WriteEnumMember(info.Intention, "Intention", StorageNodeIntentionNames(), json);
    WriteOptionalMember(info.Timestamp, "Timestamp", json);
}

}  // namespace StorageNodeEnvironmentInfoJson

namespace StorageNodeStateInfoJson {

void Read(const Json::Value& json, StorageNodeStateInfo& info) {
    // State is decoded from a list of names into the flag set, using the same table as the writer.
    ReadOptionalMemberWith(json, "State", info.State, [](const Json::Value& member, StorageNodeStateSet& state) {
        ReadFlagSet(member, StorageNodeStateFlagNames(), state);
    });
    ReadOptionalMember(json, "UsedStorage", info.UsedStorage);
    ReadOptionalMember(json, "TotalStorage", info.TotalStorage);
    ReadOptionalMember(json, "PrivilegedStorage", info.PrivilegedStorage);
}

void Write(const StorageNodeStateInfo& info, Json::Value& json) {
    WriteOptionalFlagsMember(info.State, "State", StorageNodeStateFlagNames(), json);
    WriteOptionalMember(info.UsedStorage, "UsedStorage", json);
    WriteOptionalMember(info.TotalStorage, "TotalStorage", json);
    WriteOptionalMember(info.PrivilegedStorage, "PrivilegedStorage", json);
}

}  // namespace StorageNodeStateInfoJson

namespace StorageNodeModeInfoJson {

void Read(const Json::Value& json, StorageNodeModeInfo& info) {
    // The lambda decodes the member by name through the mode table into the optional mode.
    ReadOptionalMemberWith(json, "Mode", info.Mode, [](const Json::Value& member, StorageNodeMode::Enum& mode) {
        ReadEnumValue(member, StorageNodeModeNames(), mode);
    });
    ReadOptionalMember(json, "Message", info.Message);
}

void Write(const StorageNodeModeInfo& info, Json::Value& json) {
    // Unwraps the optional so that WriteEnumMember gets a plain mode; with no mode, the key is
    // left out.
    if (info.Mode.IsPresent()) WriteEnumMember(info.Mode.Value(), "Mode", StorageNodeModeNames(), json);
    WriteOptionalMember(info.Message, "Message", json);
}

}  // namespace StorageNodeModeInfoJson

namespace StorageNodeCertificateInfoJson {

void Read(const Json::Value& json, StorageNodeCertificateInfo& info) {
    // The two dates go through the signed-seconds helpers; the certificate and its pin are
    // ordinary optional members.
    ReadOptionalMember(json, "Certificate", info.Certificate);
    ReadCertificateDate(json, "StartDate", info.StartDate);
    ReadCertificateDate(json, "EndDate", info.EndDate);
    ReadOptionalMember(json, "CertificatePin", info.CertificatePin);
}

void Write(const StorageNodeCertificateInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Certificate, "Certificate", json);
    WriteCertificateDate(info.StartDate, "StartDate", json);
    WriteCertificateDate(info.EndDate, "EndDate", json);
    WriteOptionalMember(info.CertificatePin, "CertificatePin", json);
}

}  // namespace StorageNodeCertificateInfoJson

namespace StorageNodeAccessInfoJson {

void Read(const Json::Value& json, StorageNodeAccessInfo& info) {
    ReadOptionalMember(json, "StorageId", info.StorageId);
    ReadMember(json, "Name", info.Name);
    ReadMember(json, "Family", info.Family);
    ReadMember(json, "User", info.User);
    ReadMember(json, "Password", info.Password);
    ReadMember(json, "Host", info.Host);
    ReadOptionalMember(json, "Path", info.Path);
    ReadOptionalMember(json, "GatewayHost", info.GatewayHost);
    ReadOptionalMember(json, "HttpGatewayHost", info.HttpGatewayHost);
    // The certificate info is a nested object, read in place into info.CertificateInfo.
    ReadMemberWith(json, "CertificateInfo", [&](const Json::Value& member) {
        StorageNodeCertificateInfoJson::Read(member, info.CertificateInfo);
    });
}

void Write(const StorageNodeAccessInfo& info, Json::Value& json) {
    WriteOptionalMember(info.StorageId, "StorageId", json);
    WriteMember(info.Name, "Name", json);
    WriteMember(info.Family, "Family", json);
    WriteMember(info.User, "User", json);
    WriteMember(info.Password, "Password", json);
    WriteMember(info.Host, "Host", json);
    WriteOptionalMember(info.Path, "Path", json);
    WriteOptionalMember(info.GatewayHost, "GatewayHost", json);
    WriteOptionalMember(info.HttpGatewayHost, "HttpGatewayHost", json);
    // json["CertificateInfo"] creates the member before the writer runs, so the key is always
    // present; if no certificate field is set, it stays a JSON null.
    StorageNodeCertificateInfoJson::Write(info.CertificateInfo, json["CertificateInfo"]);
}

}  // namespace StorageNodeAccessInfoJson

namespace StorageNodeInfoJson {

void Read(const Json::Value& json, StorageNodeInfo& info) {
    // The node's own keys are optional; the three parts follow as nested objects.
    ReadOptionalMember(json, "Id", info.Id);
    ReadOptionalMember(json, "LocationId", info.LocationId);
    ReadOptionalMember(json, "ActiveAccounts", info.ActiveAccounts);
    ReadOptionalMember(json, "TotalAccounts", info.TotalAccounts);
    ReadMemberWith(json, "CommonInfo",
                   [&](const Json::Value& member) { StorageNodeAccessInfoJson::Read(member, info.CommonInfo); });
    ReadMemberWith(json, "StateInfo",
                   [&](const Json::Value& member) { StorageNodeStateInfoJson::Read(member, info.StateInfo); });
    ReadMemberWith(json, "ModeInfo",
                   [&](const Json::Value& member) { StorageNodeModeInfoJson::Read(member, info.ModeInfo); });
}

void Write(const StorageNodeInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteOptionalMember(info.LocationId, "LocationId", json);
    WriteOptionalMember(info.ActiveAccounts, "ActiveAccounts", json);
    WriteOptionalMember(info.TotalAccounts, "TotalAccounts", json);
    // Each part is written into its own sub-value created by operator[], so all three keys appear
    // even when a part has nothing to write.
    StorageNodeAccessInfoJson::Write(info.CommonInfo, json["CommonInfo"]);
    StorageNodeStateInfoJson::Write(info.StateInfo, json["StateInfo"]);
    StorageNodeModeInfoJson::Write(info.ModeInfo, json["ModeInfo"]);
}

}  // namespace StorageNodeInfoJson
