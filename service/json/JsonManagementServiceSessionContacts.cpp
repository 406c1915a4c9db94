/*
 * Maps the contact person and contact note calls onto named JSON requests of the session.
 * Single-id calls build their params with ContactParams, while add and modify send the whole
 * record under one member. Both adds return the new id through JsonStub::ReadNewId, and
 * enumerations return forward iterators over records read from the answer. Id sets go out through
 * WriteContactIdSet, and the depth enum is written through its names table.
 */
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/ContactJson.h"

using JsonSerialization::WriteMember;

namespace {

// Wraps one integer id under the given key; for example, ContactParams("contactNoteId", 5) yields
// an object whose contactNoteId member is 5.
Json::Value ContactParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// Ascending ids; an empty set goes out as null.
void WriteContactIdSet(const std::set<int32_t>& ids, Json::Value& json) {
    // Appending turns the null member into an array, so with ids {4, 2} the member becomes [2, 4].
    for (int32_t id : ids) json.append(id);
}

}  // namespace

ContactPersonInfo JsonManagementServiceSession::GetContactPersonInfoById(int32_t contactPersonId) {
    return JsonStub::ReadRecord<ContactPersonInfo>(
        JsonStub::Call(*this, "GetContactPersonInfoById", ContactParams("contactPersonId", contactPersonId)),
        &ContactPersonInfoJson::Read);
}

int32_t JsonManagementServiceSession::AddContactPerson(const ContactPersonInfo& contactPersonInfo) {
    Json::Value params;
    ContactPersonInfoJson::Write(contactPersonInfo, params["contactPersonInfo"]);
    // The new contact person's id is taken from the answer by ReadNewId rather than read as a
    // record.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddContactPerson", params));
}

void JsonManagementServiceSession::ModifyContactPerson(const ContactPersonInfo& contactPersonInfo) {
    Json::Value params;
    ContactPersonInfoJson::Write(contactPersonInfo, params["contactPersonInfo"]);
    JsonStub::Call(*this, "ModifyContactPerson", params);
}

void JsonManagementServiceSession::RemoveContactPerson(int32_t contactPersonId) {
    JsonStub::Call(*this, "RemoveContactPerson", ContactParams("contactPersonId", contactPersonId));
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>> JsonManagementServiceSession::EnumerateContactPersons(
    const std::set<int32_t>& partnerIds) {
    Json::Value params;
    WriteContactIdSet(partnerIds, params["partnerIds"]);
    return JsonStub::ReadList<ContactPersonInfo>(JsonStub::Call(*this, "EnumerateContactPersons", params),
                                                 &ContactPersonInfoJson::Read);
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>> JsonManagementServiceSession::EnumerateBillingContactPersons(
    int32_t parentPartnerId, PartnerDepth::Enum depth) {
    Json::Value params = ContactParams("parentPartnerId", parentPartnerId);
    // The depth enum is written as its name from PartnerDepthNames, not as its integer value.
    JsonSerialization::WriteEnumMember(depth, "depth", PartnerDepthNames(), params);
    return JsonStub::ReadList<ContactPersonInfo>(JsonStub::Call(*this, "EnumerateBillingContactPersons", params),
                                                 &ContactPersonInfoJson::Read);
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>> JsonManagementServiceSession::EnumerateAllContactPersons(
    int32_t rootPartnerId, const ContactPersonTypeSet& contactPersonTypes, bool applyMailingOption) {
    Json::Value params = ContactParams("rootPartnerId", rootPartnerId);
    // The type set is written into the contactPersonTypes member, and applyMailingOption is sent
    // on every call, false included.
    WriteContactPersonTypes(contactPersonTypes, params["contactPersonTypes"]);
    WriteMember(applyMailingOption, "applyMailingOption", params);
    return JsonStub::ReadList<ContactPersonInfo>(JsonStub::Call(*this, "EnumerateAllContactPersons", params),
                                                 &ContactPersonInfoJson::Read);
}

ContactNoteInfo JsonManagementServiceSession::GetContactNoteInfo(int32_t contactNoteId) {
    return JsonStub::ReadRecord<ContactNoteInfo>(
        JsonStub::Call(*this, "GetContactNoteInfo", ContactParams("contactNoteId", contactNoteId)),
        &ContactNoteInfoJson::Read);
}

int32_t JsonManagementServiceSession::AddContactNote(const ContactNoteInfo& contactNoteInfo) {
    Json::Value params;
    ContactNoteInfoJson::Write(contactNoteInfo, params["contactNoteInfo"]);
    // This has the same shape as AddContactPerson: the record goes out under contactNoteInfo, and
    // the answer yields only the new id.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddContactNote", params));
}

void JsonManagementServiceSession::ModifyContactNote(const ContactNoteInfo& contactNoteInfo) {
    Json::Value params;
    ContactNoteInfoJson::Write(contactNoteInfo, params["contactNoteInfo"]);
    JsonStub::Call(*this, "ModifyContactNote", params);
}

void JsonManagementServiceSession::RemoveContactNote(int32_t contactNoteId) {
    JsonStub::Call(*this, "RemoveContactNote", ContactParams("contactNoteId", contactNoteId));
}

std::unique_ptr<IForwardIterator<DetailedContactNoteInfo>> JsonManagementServiceSession::EnumerateContactNotes(
    int32_t partnerId) {
    // Notes are listed per partner and read as the detailed record type, unlike the single-note
    // GetContactNoteInfo.
    return JsonStub::ReadList<DetailedContactNoteInfo>(
        JsonStub::Call(*this, "EnumerateContactNotes", ContactParams("partnerId", partnerId)),
        &DetailedContactNoteInfoJson::Read);
}

LastContactNotes JsonManagementServiceSession::EnumerateLastContactNotes(const std::set<int32_t>& partners) {
    Json::Value params;
    // The partner set goes out under the partners member, and the answer is read as one
    // LastContactNotes record rather than as a list.
    WriteContactIdSet(partners, params["partners"]);
    return JsonStub::ReadRecord<LastContactNotes>(JsonStub::Call(*this, "EnumerateLastContactNotes", params),
                                                  &LastContactNotesJson::Read);
}
