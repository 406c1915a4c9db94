// The session's view of the cloud it is logged in to.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"

namespace {

// Adds no members; the tests use SoapSessionFixture's session, canned-reply and request helpers.
class SoapSessionEnvironmentTest : public SoapSessionFixture {};

// The reply fills every list with one entry and gives both a root partner and a root parent
// partner.
TEST_F(SoapSessionEnvironmentTest, EveryListAndTheRootPartnerAreConverted) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("GetCloudInfo",
                "<mansvc-16-9-0:GetCloudInfoResponse xmlns:mansvc-16-9-0=\"urn:zorv-com:cloud:mansvc:16.9.0\" "
                "xmlns:mansvc-16-4-1=\"urn:zorv-com:cloud:mansvc:16.4.1\"><cloudInfo>"
                "<permissions><actionPermission><entity>Partner</entity><rights><string>Read</string></rights>"
                "</actionPermission></permissions>"
                "<columns><column><shortName>I1</shortName><name>Device</name><valueType>String</valueType>"
                "</column></columns>"
                "<users><userInfo><id>7</id><name>ops</name><emailAddress>ops@example.com</emailAddress>"
                "</userInfo></users>"
                "<regions><regionInfo><id>3</id><name>North</name></regionInfo></regions>"
                "<rootPartnerInfo><id>1</id><name>Root</name><company><postAddress/></company></rootPartnerInfo>"
                "<rootParentPartnerInfo><id>99</id><company><postAddress/></company></rootParentPartnerInfo>"
                "<isDirectDebtorPartner>true</isDirectDebtorPartner>"
                "</cloudInfo></mansvc-16-9-0:GetCloudInfoResponse>");
    EffectiveEnvironmentInfo environment;
    // Four stale columns are put in first. The single column read afterwards shows that the call
    // replaces the lists instead of appending to them.
    environment.Columns.resize(4);  // stale content of a reused record goes
    session->GetEffectiveEnvironmentInfo(environment);
    ASSERT_EQ(1u, environment.Permissions.size());
    ASSERT_EQ(1u, environment.Columns.size());
    EXPECT_EQ("I1", environment.Columns[0].ShortName);
    ASSERT_EQ(1u, environment.Users.size());
    EXPECT_EQ(7, environment.Users[0].Id.Value());
    // The reply's user has no partnerId, so the field stays absent rather than becoming 0.
    EXPECT_FALSE(environment.Users[0].PartnerId.IsPresent());
    EXPECT_EQ("ops@example.com", environment.Users[0].EmailAddress.Value());
    ASSERT_EQ(1u, environment.Regions.size());
    EXPECT_EQ(3, environment.Regions[0].Id.Value());
    EXPECT_EQ(1, environment.RootPartnerInfo.Id.Value());
    // The wire gives the root parent id 99, but the result leaves it absent.
    EXPECT_FALSE(environment.RootParentPartnerInfo.Id.IsPresent());  // not converted
    EXPECT_TRUE(environment.IsDirectDebtorPartner);
    // One GetCloudInfo request serves the whole record.
    EXPECT_EQ(1u, CountWith(Requests(), "GetCloudInfo"));
}

// The reply holds only a root partner with an empty company and the flag set to false.
TEST_F(SoapSessionEnvironmentTest, AnEmptyCloudGivesEmptyLists) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("GetCloudInfo",
                "<mansvc-16-9-0:GetCloudInfoResponse xmlns:mansvc-16-9-0=\"urn:zorv-com:cloud:mansvc:16.9.0\">"
                "<cloudInfo><rootPartnerInfo><company><postAddress/></company></rootPartnerInfo><isDirectDebtorPartner>false</isDirectDebtorPartner></cloudInfo>"
                "</mansvc-16-9-0:GetCloudInfoResponse>");
    EffectiveEnvironmentInfo environment;
    // The record starts empty here, so the empty lists come from the reply's missing elements.
    session->GetEffectiveEnvironmentInfo(environment);
    EXPECT_TRUE(environment.Permissions.empty());
    EXPECT_TRUE(environment.Users.empty());
    EXPECT_FALSE(environment.IsDirectDebtorPartner);
}

}  // namespace
