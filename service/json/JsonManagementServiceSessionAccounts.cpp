/*
 * Turns each account call on the management session into one named JSON request and reads the
 * answer back into the caller's records. Each method builds a params object, hands it to
 * JsonStub::Call with the method name, then reads a single value, record or list from the result
 * through the serialization readers. Some calls also fill out-records the caller passes in: a null
 * pointer skips that member, while GetAccountFeatures and GetDownloadLinkVerb replace the caller's
 * values wholesale. Optional inputs go out either as null members or, for the profile name, not at
 * all.
 */
#include "base/Exception.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/AccountJson.h"
#include "service/serialization/ProductJson.h"
#include "service/serialization/StorageNodeJson.h"

using JsonSerialization::WriteMember;

namespace {

// Builds the params object for calls that take a single integer id, stored under the given key;
// for example, AccountParams("accountId", 7) gives an object whose accountId member holds 7.
Json::Value AccountParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// A record the caller asked for is read from its member when present; the
// caller's record is left alone otherwise.
template <typename T, typename Reader>
void ReadAccountOutRecord(const Json::Value& result, const char* key, T* record, Reader&& read) {
    // A null pointer means the caller did not ask for this record, so the member is not read at
    // all.
    if (record == nullptr) return;
    // The lambda adapts a reader that takes (json, record) to the per-member callback and writes
    // straight into the caller's record.
    JsonSerialization::ReadMemberWith(result, key, [&](const Json::Value& member) { read(member, *record); });
}

// Both reads use the same result object; the node is filled first, so it is written before the
// account record is read.
AccountInfo ReadAccountWithHomeNode(const Json::Value& result, StorageNodeInfo* homeNodeInfo) {
    ReadAccountOutRecord(result, "homeNodeInfo", homeNodeInfo, &StorageNodeInfoJson::Read);
    return JsonStub::ReadRecord<AccountInfo>(result, &AccountInfoJson::Read);
}

}  // namespace

AddAccountInfo JsonManagementServiceSession::AddAccount(const AccountInfo& accountInfo,
                                                        const StorageNodeInfo* homeNodeInfo,
                                                        const ShortLinkInfo* downloadLinkInfo) {
    Json::Value params;
    AccountInfoJson::Write(accountInfo, params["accountInfo"]);
    // Absent records go out as null members.
    Json::Value& home = params["homeNodeInfo"];
    // params["homeNodeInfo"] has already created the member as null, so a null pointer simply
    // leaves it that way; the download link below works the same way.
    if (homeNodeInfo != nullptr) StorageNodeInfoJson::Write(*homeNodeInfo, home);
    Json::Value& link = params["downloadLinkInfo"];
    if (downloadLinkInfo != nullptr) ShortLinkInfoJson::Write(*downloadLinkInfo, link);
    // The answer is read inside ReadWith, so the checks below run on the call's result before any
    // record is built.
    return JsonStub::Call(*this, "AddAccount", params).ReadWith([](const Json::Value& result) {
        // The new account is what the caller goes on with: no answer is no account.
        JsonSerialization::RequireObject(result, "result");
        // Beyond the object check, a result with no member named result is rejected with protocol
        // error 211 before AddAccountInfoJson::Read runs.
        if (JsonSerialization::FindMember(result, "result") == nullptr) {
            throw Exception("Protocol error: Malformed result", 211);
        }
        return JsonStub::ReadRecord<AddAccountInfo>(result, &AddAccountInfoJson::Read);
    });
}

std::string JsonManagementServiceSession::GetAutoDeployCommandLine(int32_t partnerId,
                                                                   const OptionalNonEmptyString& profileName) {
    // The profile name is written only when specified; unlike the null members in AddAccount, an
    // unspecified name leaves no profileName member at all.
    Json::Value params = AccountParams("partnerId", partnerId);
    if (profileName.IsSpecified()) WriteMember(profileName.Get(), "profileName", params);
    return JsonStub::ReadValue<std::string>(JsonStub::Call(*this, "GetAutoDeployCommandLine", params));
}

void JsonManagementServiceSession::ModifyAccount(const AccountInfo& accountInfo,
                                                 bool forceRemoveCustomColumnValuesInOldScope) {
    Json::Value params;
    AccountInfoJson::Write(accountInfo, params["accountInfo"]);
    // The flag is sent on every call, so false goes out as an explicit member rather than being
    // omitted.
    WriteMember(forceRemoveCustomColumnValuesInOldScope, "forceRemoveCustomColumnValuesInOldScope", params);
    JsonStub::Call(*this, "ModifyAccount", params);
}

ModifyAccountsBatchResult JsonManagementServiceSession::ModifyAccountsBatch(const std::set<int32_t>& accountIds,
                                                                            const AccountInfo& accountInfo) {
    Json::Value params;
    // The std::set yields each id once in ascending order, so {9, 3, 3} goes out as [3, 9]; with
    // no ids, the member created by operator[] stays null.
    Json::Value& ids = params["accountIds"];
    for (int32_t id : accountIds) ids.append(id);
    AccountInfoJson::Write(accountInfo, params["accountInfo"]);
    return JsonStub::ReadRecord<ModifyAccountsBatchResult>(JsonStub::Call(*this, "ModifyAccountsBatch", params),
                                                           &AccountsBatchResultJson::Read);
}

void JsonManagementServiceSession::RemoveAccount(int32_t accountId) {
    JsonStub::Call(*this, "RemoveAccount", AccountParams("accountId", accountId));
}

int32_t JsonManagementServiceSession::ReturnAccountToHomeLocation(int32_t accountId) {
    return JsonStub::ReadValue<int32_t>(
        JsonStub::Call(*this, "ReturnAccountToHomeLocation", AccountParams("accountId", accountId)));
}

AccountInfo JsonManagementServiceSession::GetAccountInfo(const std::string& name, const std::string& password,
                                                         StorageNodeInfo* homeNodeInfo) {
    Json::Value params;
    WriteMember(name, "name", params);
    WriteMember(password, "password", params);
    return ReadAccountWithHomeNode(JsonStub::Call(*this, "GetAccountInfo", params), homeNodeInfo);
}

AccountInfo JsonManagementServiceSession::GetAccountInfoById(int32_t accountId, StorageNodeInfo* homeNodeInfo) {
    return ReadAccountWithHomeNode(JsonStub::Call(*this, "GetAccountInfoById", AccountParams("accountId", accountId)),
                                   homeNodeInfo);
}

// Unlike GetAccountInfoById, this call offers no home node out-record and reads only the account
// record.
AccountInfo JsonManagementServiceSession::GetAccountInfoByIdWithRemoved(int32_t accountId) {
    return JsonStub::ReadRecord<AccountInfo>(
        JsonStub::Call(*this, "GetAccountInfoByIdWithRemoved", AccountParams("accountId", accountId)),
        &AccountInfoJson::Read);
}

AccountInfo JsonManagementServiceSession::GetAccountInfoByToken(const std::string& token,
                                                                AccountStorageInfo& accountStorageInfo) {
    Json::Value params;
    WriteMember(token, "token", params);
    // The result is kept so that the storage record and the account record are both read from the
    // one answer.
    const Json::Value result = JsonStub::Call(*this, "GetAccountInfoByToken", params);
    // accountStorageInfo is a reference, so the pointer passed here is never null and the member
    // is always looked for.
    ReadAccountOutRecord(result, "accountStorageInfo", &accountStorageInfo, &AccountStorageInfoJson::Read);
    return JsonStub::ReadRecord<AccountInfo>(result, &AccountInfoJson::Read);
}

int32_t JsonManagementServiceSession::GetAccountId(const std::string& accountName,
                                                   const std::string& accountPassword) {
    Json::Value params;
    WriteMember(accountName, "accountName", params);
    WriteMember(accountPassword, "accountPassword", params);
    return JsonStub::ReadValue<int32_t>(JsonStub::Call(*this, "GetAccountId", params));
}

void JsonManagementServiceSession::GetAccountFeatures(int32_t accountId, FeatureMap& features) {
    const Json::Value result = JsonStub::Call(*this, "GetAccountFeatures", AccountParams("accountId", accountId));
    // The server's features replace the caller's, never mix with them.
    FeatureMap read;
    // Reading into a local and moving afterwards means that an exception from the read leaves the
    // caller's map untouched.
    FeatureMapJson::ReadMember(result, "features", read);
    features = std::move(read);
}

void JsonManagementServiceSession::SetAccountFeatures(int32_t accountId, const FeatureMap& features) {
    Json::Value params = AccountParams("accountId", accountId);
    FeatureMapJson::WriteMember(features, "features", params);
    JsonStub::Call(*this, "SetAccountFeatures", params);
}

std::string JsonManagementServiceSession::GetClientSoftwareShortLink(const std::string& verb, int32_t verbPin) {
    Json::Value params;
    WriteMember(verb, "verb", params);
    WriteMember(verbPin, "verbPin", params);
    return JsonStub::ReadValue<std::string>(JsonStub::Call(*this, "GetClientSoftwareShortLink", params));
}

void JsonManagementServiceSession::GetDownloadLinkVerb(int32_t accountId, const ShortLinkInfo& downloadLinkInfo,
                                                       OptionalValue<std::string>& verb,
                                                       OptionalValue<int32_t>& verbPin) {
    Json::Value params = AccountParams("accountId", accountId);
    ShortLinkInfoJson::Write(downloadLinkInfo, params["downloadLinkInfo"]);
    const Json::Value result = JsonStub::Call(*this, "GetDownloadLinkVerb", params);
    // Only what the server sent counts: what the caller held is dropped.
    OptionalValue<std::string> readVerb;
    OptionalValue<int32_t> readPin;
    // The locals start default-constructed, so a member missing from the answer ends as a default
    // OptionalValue rather than the caller's old value. The caller's pair is assigned only after
    // both reads return.
    JsonSerialization::ReadOptionalStringMember(result, "verb", readVerb);
    JsonSerialization::ReadOptionalIntMember(result, "verbPin", readPin);
    verb = readVerb;
    verbPin = readPin;
}

std::string JsonManagementServiceSession::GetRemoteClientConnectionLocator(int32_t accountId) {
    return JsonStub::ReadValue<std::string>(
        JsonStub::Call(*this, "GetRemoteClientConnectionLocator", AccountParams("accountId", accountId)));
}

std::unique_ptr<IForwardIterator<AccountInfo>> JsonManagementServiceSession::EnumerateAccounts(int32_t partnerId) {
    // The answer is read as a list and handed back as a forward iterator over AccountInfo records,
    // each read with AccountInfoJson::Read.
    return JsonStub::ReadList<AccountInfo>(
        JsonStub::Call(*this, "EnumerateAccounts", AccountParams("partnerId", partnerId)), &AccountInfoJson::Read);
}

std::string JsonManagementServiceSession::GenerateReinstallationPassphrase(int32_t accountId) {
    return JsonStub::ReadValue<std::string>(
        JsonStub::Call(*this, "GenerateReinstallationPassphrase", AccountParams("accountId", accountId)));
}
