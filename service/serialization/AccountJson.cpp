/*
 * Converts account records between model structs and JSON objects, with one Read per record and a
 * Write where the record also goes out. Each Write visits the same keys in the same order as its
 * Read, plain members through ReadMember/WriteMember and the rest through the optional forms.
 * Enumerations and flag sets are spelled through the two name tables built here. Batch results
 * become sets of ids, and short links are only written.
 */
#include "service/serialization/AccountJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/OptionalFormMembers.h"

using namespace JsonSerialization;

// Built once, on the first call, as a function-local static; later calls return the same table.
// The first argument equals the value of the "Undefined" row, as in every table of this document.
const EnumNameMap& AccountTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Halvorn"}, {2, "CloudToCloud"}, {3, "Count"}});
    return names;
}

// Unlike the type table, "Undefined" is -1 here, so 0 is a real flag row.
const EnumNameMap& AccountFlagNames() {
    static const EnumNameMap names(
        -1, {{-1, "Undefined"}, {0, "Managed_Obsolete"}, {1, "Trial"}, {2, "AutoDeployed"}, {3, "Count"}});
    return names;
}

namespace AccountInfoJson {

// Only Name, NameAlias, Password and Token go through the plain reader; the other sixteen keys use
// optional forms, and Write mirrors each choice.
void Read(const Json::Value& json, AccountInfo& info) {
    ReadOptionalMember(json, "Id", info.Id);
    ReadMember(json, "Name", info.Name);
    ReadMember(json, "NameAlias", info.NameAlias);
    ReadMember(json, "Password", info.Password);
    ReadMember(json, "Token", info.Token);
    ReadOptionalEnumMember(json, "Type", AccountTypeNames(), info.Type);
    ReadOptionalMember(json, "PartnerId", info.PartnerId);
    ReadOptionalMember(json, "ProductId", info.ProductId);
    ReadOptionalMember(json, "LocationId", info.LocationId);
    // The two times use the signed-time reader while RemovalTime below uses the plain optional
    // one; Write pairs them the same way, so a change on one side has to be made on both.
    ReadOptionalSignedTimeMember(json, "CreationTime", info.CreationTime);
    ReadOptionalSignedTimeMember(json, "ExpirationTime", info.ExpirationTime);
    ReadOptionalMember(json, "ExpectedBackupSize", info.ExpectedBackupSize);
    ReadOptionalFlagsMember(json, "Flags", AccountFlagNames(), info.Flags);
    ReadOptionalMember(json, "Features", info.Features);
    ReadOptionalMember(json, "StorageLocationId", info.StorageLocationId);
    ReadOptionalMember(json, "RemovalTime", info.RemovalTime);
    ReadOptionalMember(json, "AccountGroupId", info.AccountGroupId);
    ReadOptionalMember(json, "OwnUserId", info.OwnUserId);
    ReadOptionalMember(json, "StorageId", info.StorageId);
    ReadOptionalMember(json, "ProfileId", info.ProfileId);
}

void Write(const AccountInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteMember(info.Name, "Name", json);
    WriteMember(info.NameAlias, "NameAlias", json);
    WriteMember(info.Password, "Password", json);
    WriteMember(info.Token, "Token", json);
    WriteOptionalEnumMember(info.Type, "Type", AccountTypeNames(), json);
    WriteOptionalMember(info.PartnerId, "PartnerId", json);
    WriteOptionalMember(info.ProductId, "ProductId", json);
    WriteOptionalMember(info.LocationId, "LocationId", json);
    WriteOptionalSignedTimeMember(info.CreationTime, "CreationTime", json);
    WriteOptionalSignedTimeMember(info.ExpirationTime, "ExpirationTime", json);
    WriteOptionalMember(info.ExpectedBackupSize, "ExpectedBackupSize", json);
    // No optional flag writer is used, so presence is checked here; an absent Flags writes no key.
    if (info.Flags.IsPresent()) WriteFlagsMember(info.Flags.Value(), "Flags", AccountFlagNames(), json);
    WriteOptionalMember(info.Features, "Features", json);
    WriteOptionalMember(info.StorageLocationId, "StorageLocationId", json);
    WriteOptionalMember(info.RemovalTime, "RemovalTime", json);
    WriteOptionalMember(info.AccountGroupId, "AccountGroupId", json);
    WriteOptionalMember(info.OwnUserId, "OwnUserId", json);
    WriteOptionalMember(info.StorageId, "StorageId", json);
    WriteOptionalMember(info.ProfileId, "ProfileId", json);
}

}  // namespace AccountInfoJson

namespace AccountGroupInfoJson {

void Read(const Json::Value& json, AccountGroupInfo& info) {
    ReadOptionalMember(json, "Id", info.Id);
    ReadMember(json, "Name", info.Name);
    ReadOptionalMember(json, "PartnerId", info.PartnerId);
}

void Write(const AccountGroupInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteMember(info.Name, "Name", json);
    WriteOptionalMember(info.PartnerId, "PartnerId", json);
}

}  // namespace AccountGroupInfoJson

namespace AddAccountInfoJson {

// Unlike AccountInfo, Id goes through the plain reader; only Verb and VerbPin are optional, and
// this record has no Write.
void Read(const Json::Value& json, AddAccountInfo& info) {
    ReadMember(json, "Id", info.Id);
    ReadMember(json, "Name", info.Name);
    ReadMember(json, "Password", info.Password);
    ReadMember(json, "Token", info.Token);
    ReadOptionalMember(json, "Verb", info.Verb);
    ReadOptionalMember(json, "VerbPin", info.VerbPin);
}

}  // namespace AddAccountInfoJson

namespace AccountStorageInfoJson {

// All four node ids are optional; there is no Write for this record.
void Read(const Json::Value& json, AccountStorageInfo& info) {
    ReadOptionalMember(json, "CabinetAccountNodeId", info.CabinetAccountNodeId);
    ReadOptionalMember(json, "HomeAccountNodeId", info.HomeAccountNodeId);
    ReadOptionalMember(json, "CabinetStorageNodeId", info.CabinetStorageNodeId);
    ReadOptionalMember(json, "HomeStorageNodeId", info.HomeStorageNodeId);
}

}  // namespace AccountStorageInfoJson

namespace AccountsBatchResultJson {

namespace {

// Adds to the set without clearing it, so ids already there stay and an id listed twice is kept
// once. Example: a set holding {7} and a member [3, 3, 5] give {3, 5, 7}.
void ReadIdSet(const Json::Value& json, const std::string& key, std::set<int32_t>& ids) {
    ReadMemberWith(json, key, [&](const Json::Value& member) {
        std::vector<int32_t> list;
        ReadList(member, list);
        ids.insert(list.begin(), list.end());
    });
}

}  // namespace

void Read(const Json::Value& json, AccountsBatchResult& result) {
    // The key is spelled "SucceedAccounts" while the field is SucceededAccounts; the key is
    // matched exactly as written.
    ReadIdSet(json, "SucceedAccounts", result.SucceededAccounts);
    ReadIdSet(json, "FailedAccounts", result.FailedAccounts);
}

}  // namespace AccountsBatchResultJson

namespace ShortLinkInfoJson {

void Write(const ShortLinkInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteOptionalMember(info.Value, "Value", json);
    WriteOptionalMember(info.AccountId, "AccountId", json);
    WriteOptionalMember(info.OsName, "OsName", json);
    WriteOptionalMember(info.OsType, "OsType", json);
    // Timestamp has no optional writer in use; it goes out as whole seconds, and only when
    // present.
    if (info.Timestamp.IsPresent()) WriteInt64(info.Timestamp.Value().Seconds(), json["Timestamp"]);
    WriteOptionalMember(info.Pin, "Pin", json);
    WriteOptionalMember(info.Banned, "Banned", json);
}

}  // namespace ShortLinkInfoJson
