/*
 * Converts contact persons and contact notes between model structs and JSON, using four name
 * tables built here for person types, contact types, planning statuses and partner depths. Persons
 * and notes write only their present members. A detailed note wraps a note under "ContactNote".
 * The last-notes reply is an array of [partnerId, note] pairs gathered into one container.
 */
#include "service/serialization/ContactJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/OptionalFormMembers.h"

using namespace JsonSerialization;

// This table also names the flags of a person's Types, both in ContactPersonInfo and in
// WriteContactPersonTypes.
const EnumNameMap& ContactPersonTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "AuthorizedSigner"},
                                       {2, "Administrative"},
                                       {3, "Technical"},
                                       {4, "Sales"},
                                       {5, "Count"}});
    return names;
}

const EnumNameMap& ContactTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Phone"},
                                       {2, "Email"},
                                       {3, "PersonalContact"},
                                       {4, "InstantMessenger"},
                                       {5, "Contactless"},
                                       {6, "Count"}});
    return names;
}

const EnumNameMap& PlanningStatusNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Planned"}, {2, "Done"}, {3, "Count"}});
    return names;
}

// Rows are matched by name as written, so "ImmediateChilrenOnly" is part of the wire form.
const EnumNameMap& PartnerDepthNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "FullyRecursive"}, {2, "ImmediateChilrenOnly"}, {3, "Count"}});
    return names;
}

namespace ContactPersonInfoJson {

// Every key goes through an optional reader, and Write below mirrors each one.
void Read(const Json::Value& json, ContactPersonInfo& info) {
    ReadOptionalMember(json, "Id", info.Id);
    ReadOptionalMember(json, "PartnerId", info.PartnerId);
    ReadOptionalFlagsMember(json, "Types", ContactPersonTypeNames(), info.Types);
    ReadOptionalMember(json, "Title", info.Title);
    ReadOptionalMember(json, "FirstName", info.FirstName);
    ReadOptionalMember(json, "LastName", info.LastName);
    ReadOptionalMember(json, "Position", info.Position);
    ReadOptionalMember(json, "EmailAddress", info.EmailAddress);
    ReadOptionalMember(json, "PhoneNumber", info.PhoneNumber);
}

void Write(const ContactPersonInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteOptionalMember(info.PartnerId, "PartnerId", json);
    // Presence is checked here because no optional flag writer is used; an absent Types writes no
    // key.
    if (info.Types.IsPresent()) WriteFlagsMember(info.Types.Value(), "Types", ContactPersonTypeNames(), json);
    WriteOptionalMember(info.Title, "Title", json);
    WriteOptionalMember(info.FirstName, "FirstName", json);
    WriteOptionalMember(info.LastName, "LastName", json);
    WriteOptionalMember(info.Position, "Position", json);
    WriteOptionalMember(info.EmailAddress, "EmailAddress", json);
    WriteOptionalMember(info.PhoneNumber, "PhoneNumber", json);
}

}  // namespace ContactPersonInfoJson

void WriteContactPersonTypes(const ContactPersonTypeSet& types, Json::Value& json) {
    // Resets the target to null first, so whatever it held is replaced rather than merged with the
    // flags.
    json = Json::Value();
    WriteFlagSet(types, ContactPersonTypeNames(), json);
}

namespace ContactNoteInfoJson {

void Read(const Json::Value& json, ContactNoteInfo& info) {
    ReadOptionalMember(json, "Id", info.Id);
    ReadOptionalMember(json, "PartnerId", info.PartnerId);
    ReadOptionalMember(json, "UserId", info.UserId);
    // The note time uses the signed-time form, as the account times do, and Write uses its twin.
    ReadOptionalSignedTimeMember(json, "DateTime", info.DateTime);
    ReadOptionalMember(json, "ContactPersonId", info.ContactPersonId);
    // Contact type and planning status travel as names from their tables.
    ReadOptionalEnumMember(json, "TypeOfContact", ContactTypeNames(), info.TypeOfContact);
    ReadOptionalMember(json, "Details", info.Details);
    ReadOptionalEnumMember(json, "StatusOfPlanning", PlanningStatusNames(), info.StatusOfPlanning);
}

void Write(const ContactNoteInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteOptionalMember(info.PartnerId, "PartnerId", json);
    WriteOptionalMember(info.UserId, "UserId", json);
    WriteOptionalSignedTimeMember(info.DateTime, "DateTime", json);
    WriteOptionalMember(info.ContactPersonId, "ContactPersonId", json);
    WriteOptionalEnumMember(info.TypeOfContact, "TypeOfContact", ContactTypeNames(), json);
    WriteOptionalMember(info.Details, "Details", json);
    WriteOptionalEnumMember(info.StatusOfPlanning, "StatusOfPlanning", PlanningStatusNames(), json);
}

}  // namespace ContactNoteInfoJson

namespace DetailedContactNoteInfoJson {

void Read(const Json::Value& json, DetailedContactNoteInfo& info) {
    // The note itself is nested under "ContactNote"; the author fields beside it go through the
    // plain reader.
    ReadMemberWith(json, "ContactNote",
                   [&](const Json::Value& member) { ContactNoteInfoJson::Read(member, info.Note); });
    ReadMember(json, "AuthorUserName", info.AuthorUserName);
    ReadMember(json, "AuthorPartnerId", info.AuthorPartnerId);
    ReadMember(json, "AuthorPartnerName", info.AuthorPartnerName);
}

}  // namespace DetailedContactNoteInfoJson

namespace LastContactNotesJson {

void Read(const Json::Value& json, LastContactNotes& notes) {
    // The reply is an array of pairs, each [partnerId, note].
    RequireArray(json);
    // Filled in a local and moved over at the end, so notes is replaced, not merged, and a read
    // that stops partway leaves it unchanged.
    LastContactNotes read;
    for (const Json::Value& element : json) {
        RequireArraySize(element, 2);
        int32_t partnerId = 0;
        ReadInt(element[0], partnerId);
        ContactNoteInfo note;
        ContactNoteInfoJson::Read(element[1], note);
        read.emplace(partnerId, std::move(note));
    }
    notes = std::move(read);
}

}  // namespace LastContactNotesJson
