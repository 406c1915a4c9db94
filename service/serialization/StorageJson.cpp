/*
 * Converts storage, account-node, statistics and endpoint records between JSON values and model
 * structs, with name tables that let enum and flag members travel as strings. Each namespace has a
 * Read that fills an existing record key by key, and some also have a Write that adds the same
 * keys to a JSON object. Nested objects are handed to the readers of their parts: an account's
 * storage-node list goes through StorageNodeInfoJson::Read, and an update info's endpoint goes
 * through StorageNodeEndpointJson::Read, which reads its address in turn. The name tables are
 * built once, on first call, and readers and writers share them, so a name that is read matches
 * the name that was written.
 */
#include "service/serialization/StorageJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/StorageNodeJson.h"

using namespace JsonSerialization;

namespace {

// Fallback TLS check for an endpoint. It is the value paired with "VerifyPeer" in
// SslVerifyOptionNames, and it serves both as the preset before reading and as the replacement for
// any out-of-range result.
constexpr int32_t kSslVerifyPeer = 1;

}  // namespace

// A function-local static, so the table is built once, on first use, and every call returns the
// same object. The first argument is the value listed as "Undefined".
const EnumNameMap& NodeRoleNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "Home"}, {2, "Cabs"}, {3, "Reserve"}, {4, "Temporary"}, {5, "Count"}});
    return names;
}

// Here "Undefined" is -1, so the first real flag, "Locked", sits at 0.
const EnumNameMap& AccountNodeFlagNames() {
    static const EnumNameMap names(-1, {{-1, "Undefined"}, {0, "Locked"}, {1, "Count"}});
    return names;
}

// Values 0 to 4 are the real options. The endpoint reader maps the ends, -1 "Undefined" and 5
// "Count", back to VerifyPeer.
const EnumNameMap& SslVerifyOptionNames() {
    static const EnumNameMap names(-1, {{-1, "Undefined"},
                                        {0, "NotVerify"},
                                        {1, "VerifyPeer"},
                                        {2, "VerifyClient"},
                                        {3, "VerifyBoth"},
                                        {4, "PinServerCertificate"},
                                        {5, "Count"}});
    return names;
}

namespace StorageInfoJson {

// Only "Name" goes through ReadMember; every other key uses the optional reader, and Write emits
// the same keys in the same order.
void Read(const Json::Value& json, StorageInfo& info) {
    ReadOptionalMember(json, "Id", info.Id);
    ReadMember(json, "Name", info.Name);
    ReadOptionalMember(json, "PartnerId", info.PartnerId);
    ReadOptionalMember(json, "LocationId", info.LocationId);
    ReadOptionalMember(json, "NodeFullTrigger", info.NodeFullTrigger);
    ReadOptionalMember(json, "NodeEmptierTrigger", info.NodeEmptierTrigger);
}

void Write(const StorageInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteMember(info.Name, "Name", json);
    WriteOptionalMember(info.PartnerId, "PartnerId", json);
    WriteOptionalMember(info.LocationId, "LocationId", json);
    WriteOptionalMember(info.NodeFullTrigger, "NodeFullTrigger", json);
    WriteOptionalMember(info.NodeEmptierTrigger, "NodeEmptierTrigger", json);
}

}  // namespace StorageInfoJson

namespace AccountNodeInfoJson {

void Read(const Json::Value& json, AccountNodeInfo& info) {
    ReadOptionalMember(json, "Id", info.Id);
    ReadMember(json, "AccountId", info.AccountId);
    ReadMember(json, "StorageNodeId", info.StorageNodeId);
    ReadMember(json, "StorageNodeGuid", info.StorageNodeGuid);
    RequireObject(json, "NodeRole");
    // Resets the role before the enum read when the key is absent, so a record reused for a second
    // reply ends as Undefined instead of keeping the first reply's role.
    if (FindMember(json, "NodeRole") == nullptr) info.NodeRole = StorageNodeRole::Undefined;
    ReadEnumMember(json, "NodeRole", NodeRoleNames(), info.NodeRole);
    // Flags arrive as names from AccountNodeFlagNames, and ReadFlagSet decodes them into the
    // optional set.
    ReadOptionalMemberWith(json, "Flags", info.Flags, [](const Json::Value& member, AccountNodeFlagSet& flags) {
        ReadFlagSet(member, AccountNodeFlagNames(), flags);
    });
    ReadOptionalMember(json, "Priority", info.Priority);
    ReadOptionalMember(json, "ReservedStorage_Obsolete", info.ReservedStorage_Obsolete);
}

void Write(const AccountNodeInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteMember(info.AccountId, "AccountId", json);
    WriteMember(info.StorageNodeId, "StorageNodeId", json);
    WriteMember(info.StorageNodeGuid, "StorageNodeGuid", json);
    WriteEnumMember(info.NodeRole, "NodeRole", NodeRoleNames(), json);
    // Flags are written only when present, using the same name table as the reader.
    WriteOptionalFlagsMember(info.Flags, "Flags", AccountNodeFlagNames(), json);
    WriteOptionalMember(info.Priority, "Priority", json);
    WriteOptionalMember(info.ReservedStorage_Obsolete, "ReservedStorage_Obsolete", json);
}

}  // namespace AccountNodeInfoJson

namespace AccountStorageNodeInfoJson {

void Read(const Json::Value& json, AccountStorageNodeInfo& info) {
    ReadOptionalMember(json, "AccountId", info.AccountId);
    ReadOptionalMember(json, "CurrentStorageNodeId", info.CurrentStorageNodeId);
    // Each element of the storage-node list is read through StorageNodeInfoJson::Read, so every
    // entry gets the full node form, including its access, state and mode parts.
    ReadMemberWith(json, "StorageNodes", [&](const Json::Value& member) {
        ReadListWith(member, info.StorageNodes, &StorageNodeInfoJson::Read);
    });
}

}  // namespace AccountStorageNodeInfoJson

namespace StorageStatisticsInfoJson {

// All seven counters go through ReadMember; none of them uses an optional form here.
void Read(const Json::Value& json, StorageStatisticsInfo& info) {
    ReadMember(json, "LocationId", info.LocationId);
    ReadMember(json, "TotalStorageNodeCount", info.TotalStorageNodeCount);
    ReadMember(json, "OnlineStorageNodeCount", info.OnlineStorageNodeCount);
    ReadMember(json, "TotalStorageInMb", info.TotalStorageInMb);
    ReadMember(json, "UsedStorageInMb", info.UsedStorageInMb);
    ReadMember(json, "TotalOnlineStorageInMb", info.TotalOnlineStorageInMb);
    ReadMember(json, "UsedOnlineStorageInMb", info.UsedOnlineStorageInMb);
}

}  // namespace StorageStatisticsInfoJson

namespace NetworkAddressJson {

void Read(const Json::Value& json, NetworkAddress& address) {
    ReadMember(json, "Host", address.Host);
    ReadMember(json, "Port", address.Port);
    ReadMember(json, "IsVerified", address.Picked);
}

}  // namespace NetworkAddressJson

namespace StorageNodeEndpointJson {

void Read(const Json::Value& json, StorageNodeEndpoint& endpoint) {
    ReadMember(json, "Family", endpoint.Family);
    // The address is a nested object with "Host", "Port" and "IsVerified", handed to
    // NetworkAddressJson::Read.
    ReadMemberWith(json, "Address",
                   [&](const Json::Value& member) { NetworkAddressJson::Read(member, endpoint.Address); });
    ReadMember(json, "Path", endpoint.Path);
    ReadMember(json, "User", endpoint.User);
    ReadMember(json, "Password", endpoint.Password);
    ReadMember(json, "Guid", endpoint.Guid);
    ReadMember(json, "IsLegacy", endpoint.IsLegacy);
    ReadMember(json, "IsOperable", endpoint.IsOperable);
    ReadMember(json, "Role", endpoint.Role);
    ReadMember(json, "ModeMessage", endpoint.ModeMessage);
    ReadMember(json, "AddressList", endpoint.AddressList);
    ReadMember(json, "SslCertificatePin", endpoint.CertificatePin);
    // Preset to VerifyPeer, so the value stays 1 if ReadEnumMember leaves it untouched.
    int32_t verify = kSslVerifyPeer;
    ReadEnumMember(json, "SslVerifyOption", SslVerifyOptionNames(), verify);
    // Anything outside 0..4 falls back to 1. "Undefined" (-1) gives 1 and "Count" (5) gives 1,
    // while "VerifyBoth" (3) is kept as 3. The result is stored as a plain value, not as a bit.
    endpoint.OptionBits = verify < 0 || verify >= 5 ? kSslVerifyPeer : verify;
}

}  // namespace StorageNodeEndpointJson

namespace StorageNodeUpdateInfoJson {

void Read(const Json::Value& json, StorageNodeUpdateInfo& info) {
    // The endpoint is nested under "Endpoint" and gets the same TLS fallback as any other
    // endpoint.
    ReadMemberWith(json, "Endpoint",
                   [&](const Json::Value& member) { StorageNodeEndpointJson::Read(member, info.UpdateEndpoint); });
    ReadMember(json, "MaxAllowedVersion", info.MaxAllowedVersion);
}

}  // namespace StorageNodeUpdateInfoJson
