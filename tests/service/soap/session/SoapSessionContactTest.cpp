// The contact-person and contact-note operations, each against a canned
// reply of the fake: the request that went out and the records that came
// back.
#include <gtest/gtest.h>

#include <cstring>

#include "service/soap/SoapContactNoteConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Runs the contact-person and contact-note operations of a session against replies registered with
// the fixture. It checks returned ids, parsed records and that each expected request fragment went
// out exactly once. ReadContactRecords drains the forward iterators the enumerating calls return,
// and ContactReply wraps a reply body in a versioned namespace prefix. Further tests check that
// undefined enumeration values are refused with code 105 before any request. They also check that
// ContactNoteInfoFromSoap refuses out-of-range wire enumeration numbers only when it actually
// reads them.
class SoapSessionContactTest : public SoapSessionFixture {};

// Calls Next until it returns false, copying the one reused record into the vector each time.
// Records come out in iterator order, and an empty reply gives an empty vector.
template <typename Record>
std::vector<Record> ReadContactRecords(std::unique_ptr<IForwardIterator<Record>> iterator) {
    std::vector<Record> records;
    Record record;
    while (iterator->Next(record)) records.push_back(record);
    return records;
}

// Always versioned: "13-2-0" gives prefix "mansvc-13-2-0" bound to a URI ending in "13.2.0".
// Unversioned replies in this file are written out by hand with "mansvc:".
std::string ContactReply(const std::string& version, const std::string& element, const std::string& body) {
    const std::string prefix = "mansvc-" + version;
    std::string dotted = version;
    for (char& c : dotted) c = c == '-' ? '.' : c;
    return "<" + prefix + ":" + element + " xmlns:" + prefix + "=\"urn:zorv-com:cloud:mansvc:" + dotted + "\">" +
           body + "</" + prefix + ":" + element + ">";
}

// One technical contact person, shared by the three enumeration replies so each must parse to
// expected.
const char kContactPersons[] =
    "<contactPersons><contactPersonInfo><id>4</id><partnerId>12</partnerId><types>"
    "<contactPersonType>Technical</contactPersonType></types><lastName>Muster</lastName>"
    "</contactPersonInfo></contactPersons>";

TEST_F(SoapSessionContactTest, ContactPersonsEachOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    ContactPersonInfo expected;
    expected.Id = 4;
    expected.PartnerId = 12;
    expected.Types = ContactPersonTypeSet().Set(ContactPersonTypes::Technical);
    expected.LastName = std::string("Muster");

    CannedReply("GetContactPersonInfoById",
                ContactReply("13-2-0", "GetContactPersonInfoByIdResponse",
                             "<contactPersonInfo><id>4</id><partnerId>12</partnerId><types><contactPersonType>"
                             "Technical</contactPersonType></types><lastName>Muster</lastName></contactPersonInfo>"));
    EXPECT_EQ(expected, session->GetContactPersonInfoById(4));

    // Unversioned reply; AddContactPerson returns the id 5 it carries.
    CannedReply("AddContactPerson",
                "<mansvc:AddContactPersonResponse><contactPersonId>5</contactPersonId>"
                "</mansvc:AddContactPersonResponse>");
    // With Id reset, the expected fragment begins at partnerId, so no id element goes out. Sales
    // was set before AuthorizedSigner, yet AuthorizedSigner is listed first on the wire.
    ContactPersonInfo added = expected;
    added.Id.Reset();
    added.Types = ContactPersonTypeSet().Set(ContactPersonTypes::Sales).Set(ContactPersonTypes::AuthorizedSigner);
    EXPECT_EQ(5, session->AddContactPerson(added));

    CannedReply("EnumerateContactPersons", ContactReply("13-2-0", "EnumerateContactPersonsResponse", kContactPersons));
    // The ids are passed as 12, 3, and the request must list 3 then 12.
    EXPECT_EQ(std::vector<ContactPersonInfo>{expected}, ReadContactRecords(session->EnumerateContactPersons({12, 3})));
    CannedReply("EnumerateBillingContactPersons",
                ContactReply("13-2-0", "EnumerateBillingContactPersonsResponse", kContactPersons));
    EXPECT_EQ(std::vector<ContactPersonInfo>{expected},
              ReadContactRecords(session->EnumerateBillingContactPersons(1, PartnerDepth::ImmediateChildrenOnly)));
    CannedReply("EnumerateAllContactPersons",
                ContactReply("13-5-0", "EnumerateAllContactPersonsResponse", kContactPersons));
    const ContactPersonTypeSet technicalAndSigner =
        ContactPersonTypeSet().Set(ContactPersonTypes::Technical).Set(ContactPersonTypes::AuthorizedSigner);
    EXPECT_EQ(std::vector<ContactPersonInfo>{expected},
              ReadContactRecords(session->EnumerateAllContactPersons(1, technicalAndSigner, true)));
    // The same operation is registered again, and the next call receives this empty list instead
    // of the earlier reply.
    CannedReply("EnumerateAllContactPersons",
                ContactReply("13-5-0", "EnumerateAllContactPersonsResponse", "<contactPersons/>"));
    // A set holding only Undefined sends an empty types element, with the mailing option false.
    EXPECT_TRUE(ReadContactRecords(session->EnumerateAllContactPersons(
                                       1, ContactPersonTypeSet().Set(ContactPersonTypes::Undefined), false))
                    .empty());

    // Each fragment must appear in exactly one of the requests made above.
    const std::vector<std::string> requests = Requests();
    for (const std::string& expectedRequest : {
             std::string("<request><contactPersonId>4</contactPersonId></request>"),
             std::string("<contactPersonInfo><partnerId>12</partnerId><types><contactPersonType>AuthorizedSigner"
                         "</contactPersonType><contactPersonType>Sales</contactPersonType></types>"),
             std::string("<request><partnerId>3</partnerId><partnerId>12</partnerId></request>"),
             std::string("<parentPartnerId>1</parentPartnerId><depth>ImmediateChilrenOnly</depth>"),
             std::string("<types><contactPersonType>AuthorizedSigner</contactPersonType><contactPersonType>Technical"
                         "</contactPersonType></types><applyMaillingOption>true</applyMaillingOption>"),
             // Only the undefined bit: an empty list.
             std::string("<types></types><applyMaillingOption>false</applyMaillingOption>"),
         }) {
        EXPECT_EQ(1u, CountWith(requests, expectedRequest)) << expectedRequest;
    }
}

TEST_F(SoapSessionContactTest, ContactNotesEachOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("GetContactNoteInfo",
                "<mansvc:GetContactNoteInfoResponse><contactNoteInfo><id>6</id><partnerId>12</partnerId>"
                "<dateTime>1969-12-31T23:59:59Z</dateTime><typeOfContact>Email</typeOfContact><details>called"
                "</details><statusOfPlanning>Done</statusOfPlanning></contactNoteInfo>"
                "</mansvc:GetContactNoteInfoResponse>");
    const ContactNoteInfo read = session->GetContactNoteInfo(6);
    EXPECT_EQ(6, read.Id.Value());
    // This timestamp, one second before the epoch, reads as 0 here, whereas login times in the
    // change tests keep -1.
    EXPECT_EQ(0, read.DateTime.Value().Seconds());
    // No contact person: the type of contact is not read.
    EXPECT_FALSE(read.TypeOfContact.IsPresent());
    EXPECT_EQ("called", read.Details.Value());
    EXPECT_EQ(PlanningStatus::Done, read.StatusOfPlanning.Value());

    CannedReply("AddContactNote", "<mansvc:AddContactNoteResponse><contactNoteId>7</contactNoteId>"
                                  "</mansvc:AddContactNoteResponse>");
    ContactNoteInfo note;
    note.PartnerId = 12;
    note.UserId = 0;
    note.ContactPersonId = 0;
    note.TypeOfContact = ContactType::Phone;
    note.Details = std::string("visit");
    // AddContactNote returns the id 7 from the reply.
    EXPECT_EQ(7, session->AddContactNote(note));

    CannedReply("EnumerateContactNotes",
                ContactReply("13-2-1", "EnumerateContactNotesResponse",
                             "<contactNotes><detailedContactNoteInfo><contactNote><partnerId>12</partnerId>"
                             "<contactPersonId>4</contactPersonId><typeOfContact>Phone</typeOfContact></contactNote>"
                             "<authorUserName>anna</authorUserName><authorPartnerId>1</authorPartnerId>"
                             "<authorPartnerName>Root</authorPartnerName></detailedContactNoteInfo></contactNotes>"));
    // The note's fields come from the nested contactNote element, while the author fields sit on
    // the outer record.
    const std::vector<DetailedContactNoteInfo> detailed = ReadContactRecords(session->EnumerateContactNotes(12));
    ASSERT_EQ(1u, detailed.size());
    EXPECT_EQ(ContactType::Phone, detailed[0].Note.TypeOfContact.Value());
    EXPECT_EQ(4, detailed[0].Note.ContactPersonId.Value());
    EXPECT_EQ("anna", detailed[0].AuthorUserName);
    EXPECT_EQ(1, detailed[0].AuthorPartnerId);
    EXPECT_EQ("Root", detailed[0].AuthorPartnerName);

    CannedReply("EnumerateLastContactNotes",
                "<mansvc:EnumerateLastContactNotesResponse><contactNotes>"
                "<contactNoteInfo><id>1</id><partnerId>12</partnerId></contactNoteInfo>"
                "<contactNoteInfo><id>2</id><partnerId>12</partnerId></contactNoteInfo>"
                "<contactNoteInfo><id>3</id><partnerId>5</partnerId></contactNoteInfo>"
                "</contactNotes></mansvc:EnumerateLastContactNotesResponse>");
    // Three notes arrive, two for partner 12, and the result keys one note per partner. Partner 12
    // maps to the first, id 1; id 2 is not kept.
    const LastContactNotes last = session->EnumerateLastContactNotes({12, 5});
    ASSERT_EQ(2u, last.size());
    EXPECT_EQ(1, last.at(12).Id.Value());
    EXPECT_EQ(3, last.at(5).Id.Value());

    // The partners passed as 12, 5 must go out as 5 then 12.
    const std::vector<std::string> requests = Requests();
    for (const std::string& expectedRequest : {
             // Neither user 0 nor contact person 0 (with its type) goes out.
             std::string("<contactNoteInfo><partnerId>12</partnerId><details>visit</details></contactNoteInfo>"),
             std::string("<partnerSet><partners>5</partners><partners>12</partners></partnerSet>"),
         }) {
        EXPECT_EQ(1u, CountWith(requests, expectedRequest)) << expectedRequest;
    }
}

// An Undefined contact type with a contact person set, and an Undefined depth, are each refused
// with 105, and nothing is sent.
TEST_F(SoapSessionContactTest, ValuesTheServiceLacksAreRefusedBeforeSending) {
    auto session = NewSession(5, 0, PlainUrl());
    ContactNoteInfo note;
    note.ContactPersonId = 4;
    note.TypeOfContact = ContactType::Undefined;
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { session->AddContactNote(note); }).first);
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       session->EnumerateBillingContactPersons(1, PartnerDepth::Undefined);
                   }).first);
    EXPECT_TRUE(Requests().empty());
}

// Wire enumerations may hold numbers no reply parser lets through.
TEST(SoapContactNoteConverterTest, TypesOutsideOursAreRefused) {
    // Built by hand so the converter sees values that no reply parser would let through.
    mansvc__ContactNoteInfo wire;
    int contactPerson = 4;
    mansvc__ContactType type{};
    // memcpy writes the raw number into the enum object, bypassing the enum's own values.
    const int32_t outside = 5;
    std::memcpy(&type, &outside, sizeof outside);
    wire.typeOfContact = &type;
    // Without a contact person the type is not even looked at.
    EXPECT_FALSE(ContactNoteInfoFromSoap(wire).TypeOfContact.IsPresent());
    // Once a contact person is present, the same out-of-range type is refused with 105.
    wire.contactPersonId = &contactPerson;
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { ContactNoteInfoFromSoap(wire); }).first);
    // With the type cleared, only the planning status value 3 can cause the next refusal.
    wire.typeOfContact = nullptr;
    mansvc__PlanningStatus status{};
    const int32_t three = 3;
    std::memcpy(&status, &three, sizeof three);
    wire.statusOfPlanning = &status;
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { ContactNoteInfoFromSoap(wire); }).first);
}

}  // namespace
