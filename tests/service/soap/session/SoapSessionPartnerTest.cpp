// The partner operations against canned replies, and the partner converters'
// range checks on wire values that no reply parser would let through.
#include <gtest/gtest.h>

#include <cstring>

#include "service/soap/SoapPartnerConverters.h"
#include "service/soap/SoapPartnerInfoConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture; it only gives these partner tests their own suite name.
class SoapSessionPartnerTest : public SoapSessionFixture {};

// Drains a partner listing by calling Next until it returns false. One Record is reused, and each
// push_back stores a copy of its current contents, so an empty listing yields an empty vector.
template <typename Record>
std::vector<Record> ReadPartnerRecords(IForwardIterator<Record>& iterator) {
    std::vector<Record> records;
    Record record;
    while (iterator.Next(record)) records.push_back(record);
    return records;
}

TEST_F(SoapSessionPartnerTest, EachOperationOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    // The state returned comes from the reply's newPartnerState element, not from the action that
    // was passed in.
    CannedReply("ChangePartnerState", "<mansvc:ChangePartnerStateResponse><newPartnerState>Expired</newPartnerState>"
                                      "</mansvc:ChangePartnerStateResponse>");
    EXPECT_EQ(PartnerState::Expired, session->ChangePartnerState(12, PartnerAction::Expire, "unpaid"));

    CannedReply("EnumeratePartnerStateTransitions",
                "<mansvc:EnumeratePartnerStateTransitionsResponse><partnerStateTransitions>"
                "<stateTransitionInfo><oldState>InTrial</oldState><action>ApproveForProduction</action>"
                "<newState>InProduction</newState></stateTransitionInfo>"
                "<stateTransitionInfo><oldState>Registered</oldState><action>Reject</action>"
                "<newState>Rejected</newState></stateTransitionInfo>"
                "</partnerStateTransitions></mansvc:EnumeratePartnerStateTransitionsResponse>");
    // The two stateTransitionInfo elements become two records in reply order, and each member is
    // an optional read through Value().
    const std::vector<PartnerStateTransitionInfo> transitions = ReadPartnerRecords(*session->EnumeratePartnerStateTransitions());
    ASSERT_EQ(2u, transitions.size());
    EXPECT_EQ(PartnerState::InTrial, transitions[0].OldState.Value());
    EXPECT_EQ(PartnerAction::ApproveForProduction, transitions[0].Action.Value());
    EXPECT_EQ(PartnerState::InProduction, transitions[0].NewState.Value());
    EXPECT_EQ(PartnerAction::Reject, transitions[1].Action.Value());

    CannedReply("EnumeratePartnerStatesByPeriod",
                "<mansvc-13-2-0:EnumeratePartnerStatesByPeriodResponse xmlns:mansvc-13-2-0="
                "\"urn:zorv-com:cloud:mansvc:13.2.0\"><partnersStates><stateRecord>"
                "<timestamp>2023-11-14T22:13:20Z</timestamp><partnerId>12</partnerId><userId>4</userId>"
                "<reason>paid</reason><oldState>InTrial</oldState><newState>InProduction</newState>"
                "</stateRecord></partnersStates></mansvc-13-2-0:EnumeratePartnerStatesByPeriodResponse>");
    // The reply's timestamp 2023-11-14T22:13:20Z reads back as 1700000000 seconds, the same
    // instant as the end time passed in.
    const std::vector<PartnerStateChangeRecord> changes = ReadPartnerRecords(
        *session->EnumeratePartnerStatesByPeriod(UnixTime::FromSeconds(1600000000), UnixTime::FromSeconds(1700000000)));
    ASSERT_EQ(1u, changes.size());
    // Equality compares the whole record, so the timestamp 1700000000, partner 12, both states and
    // the reason must all match.
    const PartnerStateChangeRecord expected{1700000000, 12, PartnerState::InTrial, PartnerState::InProduction, "paid"};
    EXPECT_EQ(expected, changes[0]);

    // An empty listing yields nothing at all.
    CannedReply("EnumerateUniquePartnerStatesByPeriod",
                "<mansvc-13-5-0:EnumerateUniquePartnerStatesByPeriodResponse xmlns:mansvc-13-5-0="
                "\"urn:zorv-com:cloud:mansvc:13.5.0\"><partnersStates></partnersStates>"
                "</mansvc-13-5-0:EnumerateUniquePartnerStatesByPeriodResponse>");
    EXPECT_TRUE(ReadPartnerRecords(*session->EnumerateUniquePartnerStatesByPeriod(UnixTime::FromSeconds(0),
                                                                                  UnixTime::FromSeconds(1700000000)))
                    .empty());

    // The state change carries partner, action and reason in that order. Start 1600000000 and end
    // 1700000000 go out as 2020-09-13T12:26:40Z and 2023-11-14T22:13:20Z.
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(1u, CountWith(requests, "<partnerId>12</partnerId><action>Expire</action><reason>unpaid</reason>"));
    EXPECT_EQ(1u, CountWith(requests, "<startTime>2020-09-13T12:26:40Z</startTime>"
                                      "<endTime>2023-11-14T22:13:20Z</endTime>"));
    // Start time 0 from the unique-states call is sent as the epoch itself.
    EXPECT_EQ(1u, CountWith(requests, "<startTime>1970-01-01T00:00:00Z</startTime>"));
}

TEST_F(SoapSessionPartnerTest, RefusalsSendNothing) {
    auto session = NewSession(5, 0, PlainUrl());
    // EnumerateAncestorPartners is refused outright with code 1200, and the method's qualified
    // name is the text.
    const std::pair<int32_t, std::string> ancestors =
        testsupport::ErrorCodeAndText<Exception>([&] { session->EnumerateAncestorPartners(3); });
    EXPECT_EQ(1200, ancestors.first);
    EXPECT_EQ("SoapManagementServiceSession::EnumerateAncestorPartners", ancestors.second);
    // Undefined and Count both lie outside the actions the wire accepts, and each is refused with
    // code 105. Streaming the action names the failing one in the test output.
    for (const PartnerAction::Enum action : {PartnerAction::Undefined, PartnerAction::Count}) {
        EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                           session->ChangePartnerState(12, action, "");
                       }).first)
            << action;
    }
    // No ChangePartnerState request reached the fake, so the action is checked before anything is
    // sent.
    EXPECT_EQ(0u, CountWith(Requests(), "ChangePartnerState"));
}

// Replies wrap partner listings in the namespace of their version.
std::string PartnerListing(const std::string& operation, const std::string& partners) {
    // For operation EnumeratePartners this builds an EnumeratePartnersResponse element in the
    // 16.9.0 namespace, whose partners element wraps the given partnerInfo text unchanged.
    return "<mansvc-16-9-0:" + operation + "Response xmlns:mansvc-16-9-0=\"urn:zorv-com:cloud:mansvc:16.9.0\">"
           "<partners>" + partners + "</partners></mansvc-16-9-0:" + operation + "Response>";
}

TEST_F(SoapSessionPartnerTest, ListingsConvertEveryMember) {
    auto session = NewSession(5, 0, PlainUrl());
    // The first partnerInfo fills nearly every member. The second holds only an empty company and
    // serves as the bare record checked below.
    CannedReply("EnumeratePartners",
                PartnerListing("EnumeratePartners",
                               "<partnerInfo><id>12</id><parentId>1</parentId><name>Acme</name><level>Site</level>"
                               "<privilege>Charity</privilege><childServiceTypes><string>AllInclusive</string>"
                               "<string>SoftwareOnly</string></childServiceTypes><state>InTrial</state>"
                               "<weight>Gold</weight><flags><string>CanInvoiceOthers</string></flags>"
                               "<company><postAddress><city>Bern</city></postAddress><vatNumber>CHE-1</vatNumber>"
                               "<billingContactPersonId>8</billingContactPersonId></company>"
                               "<minimalBillAmount>250</minimalBillAmount>"
                               "<trialExpirationTime>1969-12-31T23:59:59Z</trialExpirationTime>"
                               "<advancedPartnerProperties><regionId>3</regionId><responsibleUserId>4"
                               "</responsibleUserId></advancedPartnerProperties><externalPartnerProperties>"
                               "<advCode>A1</advCode><partnerProperty><name>k</name><value>first</value>"
                               "</partnerProperty><partnerProperty><name>k</name><value>second</value>"
                               "</partnerProperty></externalPartnerProperties><featuresRestrictions><pair>"
                               "<first>AdvancedScheduling</first><second>0</second></pair><pair><first>"
                               "AdvancedScheduling</first><second>1</second></pair></featuresRestrictions>"
                               "<mailingOption>ExcludeAll</mailingOption><registrationOrigin>ExternalWeb"
                               "</registrationOrigin></partnerInfo><partnerInfo><company><postAddress/></company></partnerInfo>"));
    PartnerFieldSet nameAndAdvanced;
    // Set returns the set itself, so calls chain. The order of setting does not decide the order
    // on the wire, as the request check further down shows.
    nameAndAdvanced.Set(PartnerFieldType::AdvancedPartnerProperties).Set(PartnerFieldType::Name);
    // Both partnerInfo elements are converted in full even though the field set names only two
    // fields, so the set shapes the request, not the conversion.
    const std::vector<PartnerInfo> partners = ReadPartnerRecords(*session->EnumeratePartners(1, true, nameAndAdvanced));
    ASSERT_EQ(2u, partners.size());
    const PartnerInfo& acme = partners[0];
    EXPECT_EQ(12, acme.Id.Value());
    EXPECT_EQ(1, acme.ParentId.Value());
    EXPECT_TRUE(acme.Name.Value() == std::string("Acme"));
    EXPECT_EQ(PartnerLevel::Site, acme.Level.Value());
    EXPECT_EQ(PartnerPrivilege::Charity, acme.Privilege.Value());
    // Each service type in childServiceTypes sets the bit at its enumerator's position in the raw
    // value.
    EXPECT_EQ((1u << PartnerServiceType::AllInclusive) | (1u << PartnerServiceType::SoftwareOnly),
              acme.ChildServiceTypes.Value().ToRaw());
    EXPECT_EQ(PartnerState::InTrial, acme.State.Value());
    EXPECT_EQ(PartnerWeight::Gold, acme.Weight.Value());
    EXPECT_EQ(1u << PartnerFlag::CanInvoiceOthers, acme.Flags.Value().ToRaw());
    EXPECT_EQ("Bern", acme.Company.PostAddress.City.Value());
    // Country is missing from the reply's postAddress, so it stays not present rather than empty.
    EXPECT_FALSE(acme.Company.PostAddress.Country.IsPresent());
    EXPECT_EQ("CHE-1", acme.Company.VatNumber.Value());
    EXPECT_EQ(8, acme.Company.BillingContactPersonId.Value());
    EXPECT_EQ(250, acme.MinimalBillAmount.Value());
    // The reply's 1969-12-31T23:59:59Z, one second before the epoch, reads back as 0.
    EXPECT_EQ(0, acme.TrialExpirationTime.Value());
    EXPECT_FALSE(acme.TrialRegistrationTime.IsPresent());
    EXPECT_EQ(3, acme.AdvancedPartnerProperties.Value().RegionId.Value());
    EXPECT_EQ(4, acme.AdvancedPartnerProperties.Value().ResponsibleUserId.Value());
    EXPECT_EQ("A1", acme.ExternalPartnerProperties.AdvCode.Value());
    // Two properties share the name k, and the first value, "first", is the one kept.
    EXPECT_EQ((PropertyMap{{"k", "first"}}), acme.ExternalPartnerProperties.Properties.Value());
    // Two restrictions share AdvancedScheduling, and the later value, "1", is kept. This is the
    // reverse of the property rule above.
    EXPECT_EQ((FeatureMap{{ProductFeature::AdvancedScheduling, "1"}}), acme.FeaturesRestrictions.Value());
    EXPECT_EQ(PartnerMailingOption::ExcludeAll, acme.MailingOption.Value());
    EXPECT_EQ(PartnerRegistrationOrigin::ExternalWeb, acme.RegistrationOrigin.Value());
    // A partnerInfo holding only an empty company converts to a default PartnerInfo.
    EXPECT_EQ(PartnerInfo(), partners[1]);

    // An empty partners element gives an empty listing.
    CannedReply("EnumeratePartnersAtTime", PartnerListing("EnumeratePartnersAtTime", ""));
    EXPECT_TRUE(
        ReadPartnerRecords(*session->EnumeratePartnersAtTime(2, false, UnixTime::FromSeconds(1700000000))).empty());

    // Removed partners nest a partnerInfo inside each outer partnerInfo, next to removalTime and
    // isReal.
    CannedReply("EnumerateRemovedPartners",
                PartnerListing("EnumerateRemovedPartners",
                               "<partnerInfo><partnerInfo><id>9</id><company><postAddress/></company></partnerInfo>"
                               "<removalTime>1969-12-31T23:59:59Z</removalTime><isReal>true</isReal></partnerInfo>"));
    const std::vector<RemovedPartnerInfo> removed = ReadPartnerRecords(
        *session->EnumerateRemovedPartners(1, UnixTime::FromSeconds(0), UnixTime::FromSeconds(1700000000)));
    ASSERT_EQ(1u, removed.size());
    EXPECT_EQ(9, removed[0].Info.Id.Value());
    // This removal time also lies before the epoch and likewise reads back as 0 seconds.
    EXPECT_EQ(0, removed[0].RemovalTimestamp.Seconds());
    EXPECT_TRUE(removed[0].IsReal);

    // All fields and none.
    CannedReply("EnumeratePartners", PartnerListing("EnumeratePartners", ""));
    // kMask sets every field bit. The replies are empty, so only the requests these two calls send
    // matter.
    session->EnumeratePartners(1, false, PartnerFieldSet::FromRaw(PartnerFieldSet::kMask));
    CannedReply("EnumeratePartners", PartnerListing("EnumeratePartners", ""));
    session->EnumeratePartners(1, false, PartnerFieldSet());

    const std::vector<std::string> requests = Requests();
    // Name is listed before AdvancedPartnerProperties, although the set was built in the other
    // order.
    EXPECT_EQ(1u, CountWith(requests, "<fields><partnerFields>Name</partnerFields>"
                                      "<partnerFields>AdvancedPartnerProperties</partnerFields></fields>"));
    // An absent list would go out empty, as for no field: all fields are named.
    EXPECT_EQ(1u, CountWith(requests, "<fields><partnerFields>Name</partnerFields><partnerFields>Level"));
    // The full set ends with CreationTime followed by Uid.
    EXPECT_EQ(1u, CountWith(requests, "<partnerFields>CreationTime</partnerFields><partnerFields>Uid</partnerFields>"
                                      "</fields>"));
    // The empty field set still sends an empty fields element.
    EXPECT_EQ(1u, CountWith(requests, "<fields></fields>"));
    // The EnumeratePartnersAtTime time of 1700000000 goes out as this timestamp.
    EXPECT_EQ(1u, CountWith(requests, "<time>2023-11-14T22:13:20Z</time>"));
}

// A wire enumeration may hold any number. The state a change reports is
// passed on as it is; a state inside a record must be one of ours.
TEST(SoapPartnerConverterTest, StateNumbersOutsideTheKnownOnes) {
    // The enum starts from a valid enumerator, and its bytes are then overwritten with 99, a
    // number no enumerator holds.
    mansvc__PartnerState wireState = mansvc__PartnerState__Expired;
    const int32_t outside = 99;
    std::memcpy(&wireState, &outside, sizeof outside);
    // The number-returning converter passes 99 through unchanged, while the enum converter refuses
    // it with code 105.
    EXPECT_EQ(99, PartnerStateNumberFromSoap(wireState));
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { PartnerStateFromSoap(wireState); }).first);

    // The record is zero-initialised, and only its two states matter for these checks.
    mansvc_13_2_0__partnerStateChangeRecord record{};
    record.oldState = mansvc__PartnerState__InTrial;
    // An unknown newState makes the whole record conversion fail, even though oldState is known.
    std::memcpy(&record.newState, &outside, sizeof outside);
    EXPECT_EQ(105,
              testsupport::ErrorCodeAndText<Exception>([&] { PartnerStateChangeFromSoap(record); }).first);
    record.newState = mansvc__PartnerState__Expired;
    // With a known newState, the same record converts.
    EXPECT_EQ(PartnerState::Expired, PartnerStateChangeFromSoap(record).NewState);

    // Levels, states and flags of a listed partner are checked the same way.
    mansvc_16_9_0__PartnerInfo partner{};
    // Level 8 is written in the same way and pointed to from the partner.
    mansvc_16_9_0__PartnerLevel level = mansvc_16_9_0__PartnerLevel__Site;
    const int32_t eight = 8;
    std::memcpy(&level, &eight, sizeof eight);
    partner.level = &level;
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { PartnerInfoFromSoap(partner); }).first);
    // The level is cleared so that the next failure can only come from the flags.
    partner.level = nullptr;
    mansvc_16_3_1__ArrayOfPartnerFlags flags;
    mansvc_16_3_1__PartnerFlag flag = mansvc_16_3_1__PartnerFlag__CanInvoiceOthers;
    const int32_t five = 5;
    // Flag number 5 goes into the flag set, and an unknown flag also fails the whole partner with
    // code 105.
    std::memcpy(&flag, &five, sizeof five);
    flags.string.insert(flag);
    partner.flags = &flags;
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { PartnerInfoFromSoap(partner); }).first);
}

}  // namespace
