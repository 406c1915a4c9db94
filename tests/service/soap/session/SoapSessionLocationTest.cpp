// The location and region operations, each once against a canned reply.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture beyond a suite name of its own.
class SoapSessionLocationTest : public SoapSessionFixture {};

// Runs each location and region call once against a canned reply and checks the records read back,
// the refusals and the request bodies.
TEST_F(SoapSessionLocationTest, EachOperationOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    LocationInfo location;
    // The name is the only member set, so the add request carries just a name element, as the
    // first count below checks.
    location.Name = OptionalNonEmptyString("Zurich");
    CannedReply("AddLocation", "<mansvc:AddLocationResponse><locationId>5</locationId></mansvc:AddLocationResponse>");
    EXPECT_EQ(5, session->AddLocation(location));

    CannedReply("GetLocationInfoByName", "<mansvc:GetLocationInfoByNameResponse><locationInfo><id>5</id>"
                                         "<name>Zurich</name></locationInfo></mansvc:GetLocationInfoByNameResponse>");
    // A by-name lookup sends only the name inside the request, as the last count below checks.
    const LocationInfo read = session->GetLocationInfoByName("Zurich");
    EXPECT_EQ(5, read.Id.Value());
    EXPECT_TRUE(read.Name.Value() == std::string("Zurich"));
    // The reply has no flags, so Flags stays absent.
    EXPECT_FALSE(read.Flags.IsPresent());

    CannedReply("EnumerateLocations", "<mansvc:EnumerateLocationsResponse><locations><locationInfo><id>1</id>"
                                      "<name>A</name></locationInfo><locationInfo><name>B</name></locationInfo>"
                                      "</locations></mansvc:EnumerateLocationsResponse>");
    auto locations = session->EnumerateLocations();
    LocationInfo item;
    ASSERT_TRUE(locations->Next(item));
    // The second record has a name but no id, and its Id is left absent instead of being set to 0.
    ASSERT_TRUE(locations->Next(item));
    EXPECT_FALSE(item.Id.IsPresent());
    EXPECT_FALSE(locations->Next(item));

    RegionInfo region;
    region.Name = std::string("Europe");
    CannedReply("AddRegion", "<mansvc:AddRegionResponse><regionId>3</regionId></mansvc:AddRegionResponse>");
    EXPECT_EQ(3, session->AddRegion(region));
    CannedReply("EnumerateRegions", "<mansvc:EnumerateRegionsResponse><regions><regionInfo><id>3</id><name>Europe"
                                    "</name></regionInfo></regions></mansvc:EnumerateRegionsResponse>");
    auto regions = session->EnumerateRegions();
    RegionInfo readRegion;
    ASSERT_TRUE(regions->Next(readRegion));
    // The region name survives a full round trip through add and enumerate.
    EXPECT_EQ(region.Name, readRegion.Name);
    EXPECT_EQ(3, readRegion.Id.Value());

    // GetLocationInfo is refused with 1200, the same code the log-in tests expect from unsupported
    // operations.
    EXPECT_EQ(1200, testsupport::ErrorCodeAndText<Exception>([&] { session->GetLocationInfo(5); }).first);
    // An empty region or location is refused with 105.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { session->AddRegion(RegionInfo()); }).first);
    EXPECT_EQ(105,
              testsupport::ErrorCodeAndText<Exception>([&] { session->AddLocation(LocationInfo()); }).first);

    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(1u, CountWith(requests, "<locationInfo><name>Zurich</name></locationInfo>"));
    EXPECT_EQ(1u, CountWith(requests, "<regionInfo><name>Europe</name></regionInfo>"));
    EXPECT_EQ(1u, CountWith(requests, "<request><name>Zurich</name></request>"));
}

}  // namespace
