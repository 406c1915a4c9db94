/*
 * Partner management calls over JSON: each method builds a params object, sends it with
 * JsonStub::Call under the matching method name, and decodes the reply as a record, a list, a new
 * id or a single value. Small anonymous helpers build the shapes that several calls share: one id
 * under a chosen key, a partner to create, and a start/end period. Methods with out parameters or
 * enum results unpack the reply inside ReadWith.
 */
#include "model/json/EnumNameMap.h"
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/PartnerJson.h"
#include "service/serialization/PartnerListingJson.h"

using JsonSerialization::WriteMember;

namespace {

// Builds a one-member object with the id under the given key. Callers that need more members, such
// as ChangePartnerState or EnumeratePartnersAtTime, add them to the returned object.
Json::Value PartnerParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// Used by both AddPartner and AddPartnerEx, so the two requests carry the same members.
Json::Value PartnerCreation(const PartnerInfo& partnerInfo, bool createDefaultAccount) {
    Json::Value params;
    PartnerInfoJson::Write(partnerInfo, params["partnerInfo"]);
    WriteMember(createDefaultAccount, "createDefaultAccount", params);
    return params;
}

// Both bounds go out as signed seconds from Seconds(), whereas EnumerateRemovedPartners writes its
// bounds with WriteUInt64Member on the UnixTime itself.
Json::Value PartnerPeriod(UnixTime startTime, UnixTime endTime) {
    Json::Value params;
    JsonSerialization::WriteInt64Member(startTime.Seconds(), "startTime", params);
    JsonSerialization::WriteInt64Member(endTime.Seconds(), "endTime", params);
    return params;
}

}  // namespace

std::string JsonManagementServiceSession::GetRootPartnerName() {
    // There are no arguments, so a default Json::Value, which is null, goes out as params.
    return JsonStub::ReadValue<std::string>(JsonStub::Call(*this, "GetRootPartnerName", Json::Value()));
}

PartnerInfo JsonManagementServiceSession::GetPartnerInfo(const std::string& name) {
    Json::Value params;
    WriteMember(name, "name", params);
    return JsonStub::ReadRecord<PartnerInfo>(JsonStub::Call(*this, "GetPartnerInfo", params), &PartnerInfoJson::Read);
}

PartnerInfo JsonManagementServiceSession::GetPartnerInfoById(int32_t partnerId) {
    return JsonStub::ReadRecord<PartnerInfo>(
        JsonStub::Call(*this, "GetPartnerInfoById", PartnerParams("partnerId", partnerId)), &PartnerInfoJson::Read);
}

PartnerInfo JsonManagementServiceSession::GetPartnerInfoByUid(const std::string& partnerUid) {
    Json::Value params;
    WriteMember(partnerUid, "partnerUid", params);
    return JsonStub::ReadRecord<PartnerInfo>(JsonStub::Call(*this, "GetPartnerInfoByUid", params),
                                             &PartnerInfoJson::Read);
}

int32_t JsonManagementServiceSession::AddPartner(const PartnerInfo& partnerInfo, bool createDefaultAccount) {
    // The new partner's id is taken from the reply by ReadNewId; the created record itself is not
    // read back.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddPartner", PartnerCreation(partnerInfo, createDefaultAccount)));
}

int32_t JsonManagementServiceSession::AddPartnerEx(const PartnerInfo& partnerInfo, bool createDefaultAccount,
                                                   std::string& resetPasswordUrl) {
    const JsonStub::Reply reply =
        JsonStub::Call(*this, "AddPartnerEx", PartnerCreation(partnerInfo, createDefaultAccount));
    // The caller's text is the server's alone: empty when none was sent.
    std::string url;
    // The url is read before the id, from the same result, and both are taken within one ReadWith
    // pass over the reply.
    const int32_t id = reply.ReadWith([&](const Json::Value& result) {
        JsonSerialization::ReadStringMember(result, "resetPasswordUrl", url);
        return JsonStub::ReadNewId(result);
    });
    // Reached only after ReadWith returns, so if reading the reply throws, the caller's
    // resetPasswordUrl keeps its old value.
    resetPasswordUrl = url;
    return id;
}

void JsonManagementServiceSession::ModifyPartner(const PartnerInfo& partnerInfo,
                                                 bool forceRemoveCustomColumnValuesInOldScope) {
    Json::Value params;
    PartnerInfoJson::Write(partnerInfo, params["partnerInfo"]);
    // The flag is sent as given, and the reply is not read.
    WriteMember(forceRemoveCustomColumnValuesInOldScope, "forceRemoveCustomColumnValuesInOldScope", params);
    JsonStub::Call(*this, "ModifyPartner", params);
}

void JsonManagementServiceSession::RemovePartner(int32_t partnerId) {
    JsonStub::Call(*this, "RemovePartner", PartnerParams("partnerId", partnerId));
}

int32_t JsonManagementServiceSession::ChangePartnerState(int32_t partnerId, PartnerAction::Enum action,
                                                         const std::string& reason) {
    Json::Value params = PartnerParams("partnerId", partnerId);
    // The action goes out as its name from PartnerActionNames. The reply's state comes back as a
    // name, mapped through PartnerStateNames to the int32_t returned.
    JsonSerialization::WriteEnumMember(action, "action", PartnerActionNames(), params);
    WriteMember(reason, "reason", params);
    return JsonStub::Call(*this, "ChangePartnerState", params).ReadWith([](const Json::Value& result) {
        // No answer leaves the state undefined, never a made-up one.
        int32_t state = PartnerStateNames().Undefined();
        JsonSerialization::ReadEnumMember(result, "result", PartnerStateNames(), state);
        return state;
    });
}

// Uses the same period params as EnumerateUniquePartnerStatesByPeriod; only the method name sent
// differs, so any difference in the rows comes from the server.
std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>>
JsonManagementServiceSession::EnumeratePartnerStatesByPeriod(UnixTime startTime, UnixTime endTime) {
    return JsonStub::ReadList<PartnerStateChangeRecord>(
        JsonStub::Call(*this, "EnumeratePartnerStatesByPeriod", PartnerPeriod(startTime, endTime)),
        &PartnerStateChangeRecordJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>>
JsonManagementServiceSession::EnumerateUniquePartnerStatesByPeriod(UnixTime startTime, UnixTime endTime) {
    return JsonStub::ReadList<PartnerStateChangeRecord>(
        JsonStub::Call(*this, "EnumerateUniquePartnerStatesByPeriod", PartnerPeriod(startTime, endTime)),
        &PartnerStateChangeRecordJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerInfo>> JsonManagementServiceSession::EnumerateAncestorPartners(
    int32_t partnerId) {
    return JsonStub::ReadList<PartnerInfo>(
        JsonStub::Call(*this, "EnumerateAncestorPartners", PartnerParams("partnerId", partnerId)),
        &PartnerInfoJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerInfo>> JsonManagementServiceSession::EnumeratePartnersAtTime(
    int32_t parentPartnerId, bool fetchRecursively, UnixTime time) {
    // The parent id, the recursion flag and the moment are sent together; time goes out through
    // WriteUInt64Member rather than as signed seconds.
    Json::Value params = PartnerParams("parentPartnerId", parentPartnerId);
    WriteMember(fetchRecursively, "fetchRecursively", params);
    JsonSerialization::WriteUInt64Member(time, "time", params);
    return JsonStub::ReadList<PartnerInfo>(JsonStub::Call(*this, "EnumeratePartnersAtTime", params),
                                           &PartnerInfoJson::Read);
}

void JsonManagementServiceSession::ResetFeaturesRestrictions(int32_t partnerId) {
    JsonStub::Call(*this, "ResetFeaturesRestrictions", PartnerParams("partnerId", partnerId));
}

void JsonManagementServiceSession::RegisterExternalPartnerProperty(const RegisterPartnerProperty& partnerProperty) {
    Json::Value params;
    // The property is sent as a two-element array, Name first and Key second, not as an object
    // with named members, so the order of the appends is part of the request format.
    Json::Value& pair = params["partnerProperty"] = Json::Value(Json::arrayValue);
    pair.append(partnerProperty.Name);
    pair.append(partnerProperty.Key);
    JsonStub::Call(*this, "RegisterExternalPartnerProperty", params);
}

std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> JsonManagementServiceSession::EnumerateRemovedPartners(
    int32_t parentPartnerId, UnixTime startTime, UnixTime endTime) {
    // Starts from the parent id object and adds both bounds as unsigned values written from the
    // UnixTime directly.
    Json::Value params = PartnerParams("parentPartnerId", parentPartnerId);
    JsonSerialization::WriteUInt64Member(startTime, "startTime", params);
    JsonSerialization::WriteUInt64Member(endTime, "endTime", params);
    return JsonStub::ReadList<RemovedPartnerInfo>(JsonStub::Call(*this, "EnumerateRemovedPartners", params),
                                                  &RemovedPartnerInfoJson::Read);
}

std::string JsonManagementServiceSession::RegeneratePartnerUid(int32_t partnerId) {
    // The reply's value is the new uid as a string.
    return JsonStub::ReadValue<std::string>(
        JsonStub::Call(*this, "RegeneratePartnerUid", PartnerParams("partnerId", partnerId)));
}

bool JsonManagementServiceSession::IsDoubleCheckAvailable(int32_t partnerId) {
    // Both yes/no checks send the partner id alone and read the reply as a bool.
    return JsonStub::ReadValue<bool>(
        JsonStub::Call(*this, "IsDoubleCheckAvailable", PartnerParams("partnerId", partnerId)));
}

bool JsonManagementServiceSession::IsDirectDebtorPartner(int32_t partnerId) {
    return JsonStub::ReadValue<bool>(
        JsonStub::Call(*this, "IsDirectDebtorPartner", PartnerParams("partnerId", partnerId)));
}
