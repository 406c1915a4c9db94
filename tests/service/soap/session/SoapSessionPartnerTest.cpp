// The partner operations against canned replies, and the partner converters'
// range checks on wire values that no reply parser would let through.
#include <gtest/gtest.h>

#include <cstring>

#include "service/soap/SoapPartnerConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"

namespace {

class SoapSessionPartnerTest : public SoapSessionFixture {};

template <typename Record>
std::vector<Record> ReadPartnerRecords(IForwardIterator<Record>& iterator) {
    std::vector<Record> records;
    Record record;
    while (iterator.Next(record)) records.push_back(record);
    return records;
}

TEST_F(SoapSessionPartnerTest, EachOperationOnce) {
    auto session = NewSession(5, 0, PlainUrl());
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
    const std::vector<ServiceRecordC> transitions = ReadPartnerRecords(*session->EnumeratePartnerStateTransitions());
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
    const std::vector<PartnerStateChangeRecord> changes = ReadPartnerRecords(
        *session->EnumeratePartnerStatesByPeriod(UnixTime::FromSeconds(1600000000), UnixTime::FromSeconds(1700000000)));
    ASSERT_EQ(1u, changes.size());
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

    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(1u, CountWith(requests, "<partnerId>12</partnerId><action>Expire</action><reason>unpaid</reason>"));
    EXPECT_EQ(1u, CountWith(requests, "<startTime>2020-09-13T12:26:40Z</startTime>"
                                      "<endTime>2023-11-14T22:13:20Z</endTime>"));
    EXPECT_EQ(1u, CountWith(requests, "<startTime>1970-01-01T00:00:00Z</startTime>"));
}

TEST_F(SoapSessionPartnerTest, RefusalsSendNothing) {
    auto session = NewSession(5, 0, PlainUrl());
    const std::pair<int32_t, std::string> ancestors =
        SoapSessionFailure([&] { session->EnumerateAncestorPartners(3); });
    EXPECT_EQ(1200, ancestors.first);
    EXPECT_EQ("SoapManagementServiceSession::EnumerateAncestorPartners", ancestors.second);
    for (const PartnerAction::Enum action : {PartnerAction::Undefined, PartnerAction::Count}) {
        EXPECT_EQ(105, SoapSessionFailure([&] { session->ChangePartnerState(12, action, ""); }).first) << action;
    }
    EXPECT_EQ(0u, CountWith(Requests(), "ChangePartnerState"));
}

// A wire enumeration may hold any number. The state a change reports is
// passed on as it is; a state inside a record must be one of ours.
TEST(SoapPartnerConverterTest, StateNumbersOutsideTheKnownOnes) {
    mansvc__PartnerState wireState = mansvc__PartnerState__Expired;
    const int32_t outside = 99;
    std::memcpy(&wireState, &outside, sizeof outside);
    EXPECT_EQ(99, PartnerStateNumberFromSoap(wireState));
    EXPECT_EQ(105, SoapSessionFailure([&] { PartnerStateFromSoap(wireState); }).first);

    mansvc_13_2_0__partnerStateChangeRecord record{};
    record.oldState = mansvc__PartnerState__InTrial;
    std::memcpy(&record.newState, &outside, sizeof outside);
    EXPECT_EQ(105, SoapSessionFailure([&] { PartnerStateChangeFromSoap(record); }).first);
    record.newState = mansvc__PartnerState__Expired;
    EXPECT_EQ(PartnerState::Expired, PartnerStateChangeFromSoap(record).NewState);
}

}  // namespace
