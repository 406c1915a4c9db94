/*
 * Checks reading of update package versions and remote installation locations, and writing of
 * partner field selections. A version read replaces the whole record, so parts missing from the
 * form become zero instead of keeping stale values. Errors name the key that failed.
 */
#include <gtest/gtest.h>

#include "service/serialization/PackageAndInstallationJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

TEST(PackageAndInstallationFormsTest, UpdatePackageVersionsReplaceTheRecord) {
    struct Case {
        const char* text;
        Version expected;
    };
    // Every case starts from a stale version. The first case shows that a missing Minor, Build and
    // Private become 0, and null gives a default Version.
    const Case cases[] = {
        {R"({"Platform":"Win-x64","Major":7})", Version("Win-x64", 7, 0, 0, 0)},
        {"null", Version()},
        {R"({"Platform":"Linux","Major":24,"Minor":3,"Build":1,"Private":12345})", Version("Linux", 24, 3, 1, 12345)},
    };
    for (const Case& c : cases) {
        Version version("stale", 9, 9, 9, 9);
        UpdatePackageVersionJson::Read(Parse(c.text), version);
        EXPECT_EQ(version, c.expected) << c.text;
    }
    Version version;
    EXPECT_EQ(testsupport::ErrorText([&] {
                  UpdatePackageVersionJson::Read(Parse(R"({"Major":"7"})"), version);
              }).rfind(R"(JsonRpc: Key "Major" was not parsed: )", 0),
              0u);
    // A non-object form fails at Platform, the first key read.
    EXPECT_EQ(testsupport::ErrorText([&] { UpdatePackageVersionJson::Read(Parse("[1]"), version); }),
              R"(JsonRpc: Key "Platform" was not parsed: json is not an object)");
}

TEST(PackageAndInstallationFormsTest, PartnerFieldSelections) {
    // An empty field set is written as null. Set fields are written as numbers in ascending order,
    // not as names.
    EXPECT_EQ(Written(PartnerFieldSet(), JsonSerialization::WritePartnerFieldSet), "null");
    EXPECT_EQ(Written(PartnerFieldSet().Set(PartnerFieldType::CreationTime).Set(PartnerFieldType::Level),
                      JsonSerialization::WritePartnerFieldSet),
              "[1,20]");
    EXPECT_EQ(Written(PartnerFieldSet()
                          .Set(PartnerFieldType::Uid)
                          .Set(PartnerFieldType::Name)
                          .Set(PartnerFieldType::State),
                      JsonSerialization::WritePartnerFieldSet),
              "[0,5,21]");
}

TEST(PackageAndInstallationFormsTest, RemoteInstallationLocations) {
    RemoteInstallationLocationInfo info;
    RemoteInstallationLocationInfoJson::Read(
        Parse(R"({"Id":1,"MasterDeviceId":2,"PuppetDeviceId":3,"LastScanTimestamp":-1})"), info);
    // An absent PuppetLocation reads as empty, and a LastScanTimestamp of -1 passes through
    // unchanged.
    EXPECT_EQ(info, (RemoteInstallationLocationInfo{1, 2, 3, "", -1}));
    // This second read changes only the keys it names and keeps Id and both device ids. A
    // timestamp of 5000000000 exceeds 32 bits, so the member holds 64-bit values.
    RemoteInstallationLocationInfoJson::Read(Parse(R"({"PuppetLocation":"C:\\x","LastScanTimestamp":5000000000})"),
                                             info);
    EXPECT_EQ(info, (RemoteInstallationLocationInfo{1, 2, 3, "C:\\x", 5000000000}));
    EXPECT_EQ(testsupport::ErrorText([&] {
                  RemoteInstallationLocationInfoJson::Read(Parse(R"({"PuppetLocation":5})"), info);
              }).rfind(R"(JsonRpc: Key "PuppetLocation" was not parsed: )", 0),
              0u);
}

}  // namespace
