/*
 * Converts contact notes between the model and the wire. The two directions differ: reading checks
 * the type of contact and planning status from Undefined up, while sending allows only
 * Phone..InstantMessenger and Planned..Done and drops a user or contact person id not above 0.
 * Optional wire members are allocated in the given context.
 */
#include "service/soap/SoapContactNoteConverters.h"

#include "service/soap/SoapWireValueSupport.h"

ContactNoteInfo ContactNoteInfoFromSoap(const mansvc__ContactNoteInfo& wire) {
    ContactNoteInfo note;
    SoapWireReadValue(wire.id, note.Id);
    SoapWireReadValue(wire.partnerId, note.PartnerId);
    SoapWireReadValue(wire.userId, note.UserId);
    if (wire.dateTime != nullptr) {
        // Widened to 64 bits first; an absent time leaves DateTime absent rather than 0.
        note.DateTime = UnixTime::FromSeconds(SoapWireSecondsOrZero(static_cast<int64_t>(*wire.dateTime)));
    }
    SoapWireReadValue(wire.contactPersonId, note.ContactPersonId);
    // Without a contact person the type of contact means nothing.
    if (wire.contactPersonId != nullptr && wire.typeOfContact != nullptr) {
        note.TypeOfContact = SoapWireEnumChecked<ContactType::Enum>(*wire.typeOfContact, ContactType::Undefined,
                                                                    ContactType::Count - 1, "type of contact");
    }
    SoapWireReadText(wire.details, note.Details);
    if (wire.statusOfPlanning != nullptr) {
        note.StatusOfPlanning = SoapWireEnumChecked<PlanningStatus::Enum>(
            *wire.statusOfPlanning, PlanningStatus::Undefined, PlanningStatus::Count - 1, "planning status");
    }
    return note;
}

DetailedContactNoteInfo DetailedContactNoteInfoFromSoap(const mansvc_13_2_1__DetailedContactNoteInfo& wire) {
    DetailedContactNoteInfo detailed;
    // The detailed form reuses the plain note conversion, so its checks and exceptions apply here
    // too; the author members are copied as received.
    detailed.Note = ContactNoteInfoFromSoap(wire.contactNote);
    detailed.AuthorUserName = wire.authorUserName;
    detailed.AuthorPartnerId = wire.authorPartnerId;
    detailed.AuthorPartnerName = wire.authorPartnerName;
    return detailed;
}

mansvc__ContactNoteInfo ContactNoteInfoToSoap(const ContactNoteInfo& note, struct soap* context) {
    mansvc__ContactNoteInfo wire;
    wire.id = SoapWireOptional<common__Id>(context, note.Id);
    wire.partnerId = SoapWireOptional<common__Id>(context, note.PartnerId);
    // A user id of 0 or below stays unsent, so the wire member is null just as for an absent id.
    if (note.UserId.IsPresent() && note.UserId.Value() > 0) {
        wire.userId = SoapWireNew<common__Id>(context, note.UserId.Value());
    }
    if (note.DateTime.IsPresent()) {
        wire.dateTime = SoapWireNew<common__DateTime>(context, note.DateTime.Value().Seconds());
    }
    if (note.ContactPersonId.IsPresent() && note.ContactPersonId.Value() > 0) {
        wire.contactPersonId = SoapWireNew<common__Id>(context, note.ContactPersonId.Value());
        // Nested under the contact person check: without a person above 0 the type of contact is
        // neither sent nor range-checked.
        if (note.TypeOfContact.IsPresent()) {
            wire.typeOfContact = SoapWireNew<mansvc__ContactType>(
                context, SoapWireEnumToSoap<mansvc__ContactType>(note.TypeOfContact.Value(), ContactType::Phone,
                                                                 ContactType::InstantMessenger, "type of contact"));
        }
    }
    wire.details = SoapWireOptionalText(context, note.Details);
    if (note.StatusOfPlanning.IsPresent()) {
        wire.statusOfPlanning = SoapWireNew<mansvc__PlanningStatus>(
            context, SoapWireEnumToSoap<mansvc__PlanningStatus>(note.StatusOfPlanning.Value(), PlanningStatus::Planned,
                                                                PlanningStatus::Done, "planning status"));
    }
    return wire;
}
