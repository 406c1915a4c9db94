/*
 * Maps the storage, storage node and account node calls of the management session onto JSON-RPC.
 * Every method builds a params object whose member names match its argument names, sends it under
 * the method's own name through JsonStub::Call on this session, and turns the reply into its
 * return value: ReadNewId for Add calls, ReadRecord with a record reader for Get calls, ReadList
 * with an element reader for Enumerate calls. Remove, Modify, Update, Relocate, Reserve and Report
 * calls drop the reply. Helpers in the anonymous namespace build the common params shapes.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/StorageJson.h"
#include "service/serialization/StorageNodeJson.h"

using JsonSerialization::WriteMember;

namespace {

// Params holding a single integer member, such as {"storageId": 7}; callers may add further
// members to the returned object before sending it.
Json::Value StorageParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// Params for moving an account between storage nodes. The first member is given as a ready
// Json::Value, so both an integer account id and a string token can go through it; the two node
// ids follow.
Json::Value StorageNodeTransfer(const char* firstKey, const Json::Value& first, int32_t fromStorageNodeId,
                                int32_t toStorageNodeId) {
    Json::Value params;
    params[firstKey] = first;
    WriteMember(fromStorageNodeId, "fromStorageNodeId", params);
    WriteMember(toStorageNodeId, "toStorageNodeId", params);
    return params;
}

// Element reader for EnumerateEverHostedAccounts: it reads one reply element as an integer into id
// and also returns it, so it can be passed to ReadList in place of a record reader.
int32_t ReadEverHostedAccount(const Json::Value& json, int32_t& id) {
    JsonSerialization::ReadInt(json, id);
    return id;
}

}  // namespace

int32_t JsonManagementServiceSession::AddStorage(const StorageInfo& addStorageInfo) {
    Json::Value params;
    StorageInfoJson::Write(addStorageInfo, params["addStorageInfo"]);
    // The returned id is read from the reply by ReadNewId, as in the other Add calls.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddStorage", params));
}

void JsonManagementServiceSession::RemoveStorage(int32_t storageId) {
    JsonStub::Call(*this, "RemoveStorage", StorageParams("storageId", storageId));
}

void JsonManagementServiceSession::ModifyStorage(int32_t storageId, const StorageInfo& storageInfo) {
    // The id member goes in first and the record is added beside it, so the service gets
    // {"storageId": ..., "storageInfo": {...}} in one object.
    Json::Value params = StorageParams("storageId", storageId);
    StorageInfoJson::Write(storageInfo, params["storageInfo"]);
    JsonStub::Call(*this, "ModifyStorage", params);
}

StorageInfo JsonManagementServiceSession::GetStorageInfo(int32_t storageId) {
    return JsonStub::ReadRecord<StorageInfo>(
        JsonStub::Call(*this, "GetStorageInfo", StorageParams("storageId", storageId)), &StorageInfoJson::Read);
}

StorageInfo JsonManagementServiceSession::GetStorageInfoByName(int32_t partnerId, const std::string& name) {
    // Both partnerId and name are sent in one object; the name is never sent alone.
    Json::Value params = StorageParams("partnerId", partnerId);
    WriteMember(name, "name", params);
    return JsonStub::ReadRecord<StorageInfo>(JsonStub::Call(*this, "GetStorageInfoByName", params),
                                             &StorageInfoJson::Read);
}

std::unique_ptr<IForwardIterator<StorageInfo>> JsonManagementServiceSession::EnumerateStorages(int32_t partnerId) {
    return JsonStub::ReadList<StorageInfo>(
        JsonStub::Call(*this, "EnumerateStorages", StorageParams("partnerId", partnerId)), &StorageInfoJson::Read);
}

std::unique_ptr<IForwardIterator<StorageInfo>>
JsonManagementServiceSession::EnumerateSoftwareOnlyAncestralPartnersStorages(int32_t partnerId) {
    return JsonStub::ReadList<StorageInfo>(
        JsonStub::Call(*this, "EnumerateSoftwareOnlyAncestralPartnersStorages", StorageParams("partnerId", partnerId)),
        &StorageInfoJson::Read);
}

int32_t JsonManagementServiceSession::AddStorageNode(const StorageNodeAccessInfo& storageNodeInfo) {
    Json::Value params;
    StorageNodeAccessInfoJson::Write(storageNodeInfo, params["storageNodeInfo"]);
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddStorageNode", params));
}

void JsonManagementServiceSession::RemoveStorageNode(int32_t storageNodeId) {
    JsonStub::Call(*this, "RemoveStorageNode", StorageParams("storageNodeId", storageNodeId));
}

std::unique_ptr<IForwardIterator<StorageNodeInfo>> JsonManagementServiceSession::EnumerateStorageNodes(
    int32_t storageId) {
    return JsonStub::ReadList<StorageNodeInfo>(
        JsonStub::Call(*this, "EnumerateStorageNodes", StorageParams("storageId", storageId)),
        &StorageNodeInfoJson::Read);
}

std::unique_ptr<IForwardIterator<AccountStorageNodeInfo>>
JsonManagementServiceSession::EnumerateStorageNodesByAccountId(const std::set<int32_t>& accounts) {
    Json::Value params;
    Json::Value& ids = params["accounts"];
    // A std::set yields the ids in ascending order without repeats. For an empty set, operator[]
    // has left "accounts" as null, so the service gets null rather than an empty array.
    for (int32_t id : accounts) ids.append(id);
    return JsonStub::ReadList<AccountStorageNodeInfo>(JsonStub::Call(*this, "EnumerateStorageNodesByAccountId", params),
                                                      &AccountStorageNodeInfoJson::Read);
}

std::unique_ptr<IForwardIterator<StorageNodeInfo>> JsonManagementServiceSession::EnumerateAllStorageNodes() {
    // This call takes no arguments, so a null value is sent as params.
    return JsonStub::ReadList<StorageNodeInfo>(JsonStub::Call(*this, "EnumerateAllStorageNodes", Json::Value()),
                                               &StorageNodeInfoJson::Read);
}

StorageNodeInfo JsonManagementServiceSession::GetStorageNodeInfo(int32_t storageNodeId) {
    return JsonStub::ReadRecord<StorageNodeInfo>(
        JsonStub::Call(*this, "GetStorageNodeInfo", StorageParams("storageNodeId", storageNodeId)),
        &StorageNodeInfoJson::Read);
}

StorageNodeInfo JsonManagementServiceSession::GetStorageNodeInfoByName(int32_t storageId, const std::string& name) {
    // Same params shape as GetStorageInfoByName, keyed by storageId instead of partnerId.
    Json::Value params = StorageParams("storageId", storageId);
    WriteMember(name, "name", params);
    return JsonStub::ReadRecord<StorageNodeInfo>(JsonStub::Call(*this, "GetStorageNodeInfoByName", params),
                                                 &StorageNodeInfoJson::Read);
}

std::unique_ptr<IForwardIterator<int32_t>> JsonManagementServiceSession::EnumerateEverHostedAccounts(
    int32_t storageNodeId) {
    // The reply is a list of plain account ids, so the local integer reader stands in for a record
    // reader.
    return JsonStub::ReadList<int32_t>(
        JsonStub::Call(*this, "EnumerateEverHostedAccounts", StorageParams("storageNodeId", storageNodeId)),
        &ReadEverHostedAccount);
}

int32_t JsonManagementServiceSession::AddAccountNode(const AccountNodeInfo& accountNodeInfo) {
    Json::Value params;
    AccountNodeInfoJson::Write(accountNodeInfo, params["accountNodeInfo"]);
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddAccountNode", params));
}

void JsonManagementServiceSession::RemoveAccountNode(int32_t accountNodeId) {
    JsonStub::Call(*this, "RemoveAccountNode", StorageParams("accountNodeId", accountNodeId));
}

AccountNodeInfo JsonManagementServiceSession::GetAccountNodeInfo(int32_t accountNodeId) {
    return JsonStub::ReadRecord<AccountNodeInfo>(
        JsonStub::Call(*this, "GetAccountNodeInfo", StorageParams("accountNodeId", accountNodeId)),
        &AccountNodeInfoJson::Read);
}

AccountNodeInfo JsonManagementServiceSession::GetAccountNodeInfoByGuid(const std::string& nodeGuid) {
    Json::Value params;
    WriteMember(nodeGuid, "nodeGuid", params);
    return JsonStub::ReadRecord<AccountNodeInfo>(JsonStub::Call(*this, "GetAccountNodeInfoByGuid", params),
                                                 &AccountNodeInfoJson::Read);
}

void JsonManagementServiceSession::ReserveStorageOnAccountNode(const std::string& nodeGuid, int64_t reservedSize) {
    Json::Value params;
    WriteMember(nodeGuid, "nodeGuid", params);
    // reservedSize is 64-bit and written as such; the node is named by its GUID string, not by an
    // integer id.
    WriteMember(reservedSize, "reservedSize", params);
    JsonStub::Call(*this, "ReserveStorageOnAccountNode", params);
}

std::unique_ptr<IForwardIterator<AccountNodeInfo>> JsonManagementServiceSession::EnumerateAccountNodesByAccountId(
    int32_t accountId) {
    return JsonStub::ReadList<AccountNodeInfo>(
        JsonStub::Call(*this, "EnumerateAccountNodesByAccountId", StorageParams("accountId", accountId)),
        &AccountNodeInfoJson::Read);
}

void JsonManagementServiceSession::UpdateStorageNode(int32_t storageNodeId, const StorageNodeAccessInfo& updateWith) {
    Json::Value params = StorageParams("storageNodeId", storageNodeId);
    // The new access info goes under "updateWith" beside the node id. UpdateStorageNodeState and
    // UpdateStorageNodeMode below use the same id-plus-record shape, each with its own member
    // name.
    StorageNodeAccessInfoJson::Write(updateWith, params["updateWith"]);
    JsonStub::Call(*this, "UpdateStorageNode", params);
}

void JsonManagementServiceSession::UpdateStorageNodeState(int32_t storageNodeId,
                                                          const StorageNodeStateInfo& storageNodeStateInfo) {
    Json::Value params = StorageParams("storageNodeId", storageNodeId);
    StorageNodeStateInfoJson::Write(storageNodeStateInfo, params["storageNodeStateInfo"]);
    JsonStub::Call(*this, "UpdateStorageNodeState", params);
}

void JsonManagementServiceSession::UpdateStorageNodeMode(int32_t storageNodeId,
                                                         const StorageNodeModeInfo& storageNodeModeInfo) {
    Json::Value params = StorageParams("storageNodeId", storageNodeId);
    StorageNodeModeInfoJson::Write(storageNodeModeInfo, params["storageNodeModeInfo"]);
    JsonStub::Call(*this, "UpdateStorageNodeMode", params);
}

std::unique_ptr<IForwardIterator<StorageStatisticsInfo>> JsonManagementServiceSession::EnumerateStorageStatistics(
    int32_t partnerId) {
    return JsonStub::ReadList<StorageStatisticsInfo>(
        JsonStub::Call(*this, "EnumerateStorageStatistics", StorageParams("partnerId", partnerId)),
        &StorageStatisticsInfoJson::Read);
}

void JsonManagementServiceSession::RelocateAccountNode(int32_t accountId, int32_t fromStorageNodeId,
                                                       int32_t toStorageNodeId) {
    // accountId is wrapped in a Json::Value to fit the shared transfer helper; the object sent is
    // {"accountId": ..., "fromStorageNodeId": ..., "toStorageNodeId": ...}.
    JsonStub::Call(*this, "RelocateAccountNode",
                   StorageNodeTransfer("accountId", Json::Value(accountId), fromStorageNodeId, toStorageNodeId));
}

void JsonManagementServiceSession::RelocateAccountNodeByToken(const std::string& token, int32_t fromStorageNodeId,
                                                              int32_t toStorageNodeId) {
    // Same transfer shape as RelocateAccountNode, with the account named by a token string under
    // "token".
    JsonStub::Call(*this, "RelocateAccountNodeByToken",
                   StorageNodeTransfer("token", Json::Value(token), fromStorageNodeId, toStorageNodeId));
}

StorageNodeUpdateInfo JsonManagementServiceSession::GetStorageNodeUpdateInfo(int32_t partnerId) {
    return JsonStub::ReadRecord<StorageNodeUpdateInfo>(
        JsonStub::Call(*this, "GetStorageNodeUpdateInfo", StorageParams("partnerId", partnerId)),
        &StorageNodeUpdateInfoJson::Read);
}

void JsonManagementServiceSession::ReportStorageNodeEnvironment(
    const StorageNodeEnvironmentInfo& storageNodeEnvironmentInfo) {
    Json::Value params;
    // The record is the only member sent; no separate node id is added.
    StorageNodeEnvironmentInfoJson::Write(storageNodeEnvironmentInfo, params["storageNodeEnvironmentInfo"]);
    JsonStub::Call(*this, "ReportStorageNodeEnvironment", params);
}
