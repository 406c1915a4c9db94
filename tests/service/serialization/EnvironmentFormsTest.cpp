/*
 * Checks how EffectiveEnvironmentInfoJson and ServerInfoJson read JSON replies into their records.
 * An empty or null form keeps the defaults, a full form fills every member, and a later reply
 * replaces lists rather than appending to them. Unknown feature, billing and entity names are
 * counted through an AssertionRecorder instead of throwing. Type mismatches throw, and ErrorText
 * captures the message, which carries one prefix per enclosing key.
 */
#include <gtest/gtest.h>

#include "service/serialization/EnvironmentJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;

TEST(EnvironmentFormsTest, EmptyFormLeavesTheDefaults) {
    EffectiveEnvironmentInfo environment;
    // A null form is handled like an empty object: the record keeps its defaults and nothing
    // throws.
    EffectiveEnvironmentInfoJson::Read(Parse("{}"), environment);
    EXPECT_EQ(environment, EffectiveEnvironmentInfo());
    EffectiveEnvironmentInfoJson::Read(Parse("null"), environment);
    EXPECT_EQ(environment, EffectiveEnvironmentInfo());
}

TEST(EnvironmentFormsTest, FullFormReadsEveryMember) {
    EffectiveEnvironmentInfo environment;
    EffectiveEnvironmentInfoJson::Read(
        Parse(R"({"Permissions":[{"Entity":"Passport","Rights":9},{"Entity":"LastSOAPSupportedEntity","Rights":1}],)"
              R"("Columns":[{"ShortName":"I78","Name":"Size","ValueType":"Size"}],)"
              R"("Users":[{"Id":1,"Name":"ann"},{"Id":2}],"Regions":[{"Id":4,"Name":"EU"}],)"
              R"("RootPartnerInfo":{"Id":10},"RootParentPartnerInfo":{"Id":11},"IsDirectDebtorPartner":"True",)"
              R"("BillingType":"Nominal","CurrentUser":{"Id":1},"FeaturesEnabled":["CloudToCloud"]})"),
        environment);
    // Entity names are read into numeric targets: the expected values show Passport read as 24 and
    // LastSOAPSupportedEntity as 19, while Rights pass through unchanged.
    EXPECT_EQ(environment.Permissions, (std::vector<ActionPermission>{{24, 9}, {19, 1}}));
    ASSERT_EQ(environment.Columns.size(), 1u);
    EXPECT_EQ(environment.Columns[0].ValueType, StatisticsFieldType::Size);
    ASSERT_EQ(environment.Users.size(), 2u);
    // The second user has no Name but is still appended, so both entries are kept in reply order.
    EXPECT_EQ(environment.Users[0].Name.Value().Get(), "ann");
    EXPECT_EQ(environment.Users[1].Id.Value(), 2);
    ASSERT_EQ(environment.Regions.size(), 1u);
    EXPECT_EQ(environment.Regions[0].Name.Value(), "EU");
    EXPECT_EQ(environment.RootPartnerInfo.Id.Value(), 10);
    EXPECT_EQ(environment.RootParentPartnerInfo.Id.Value(), 11);
    // The string "True" is accepted here as a true boolean.
    EXPECT_TRUE(environment.IsDirectDebtorPartner);
    EXPECT_EQ(environment.BillingType, BillingType::Nominal);
    EXPECT_EQ(environment.CurrentUser.Id.Value(), 1);
    // FeaturesEnabled is a bit set; naming only CloudToCloud gives raw value 2.
    EXPECT_EQ(environment.FeaturesEnabled.ToRaw(), 2u);

    // A second reply replaces the lists; nothing of the first survives.
    EffectiveEnvironmentInfoJson::Read(Parse(R"({"Permissions":null,"Users":[]})"), environment);
    // An explicit null clears Permissions just as an empty array clears Users.
    EXPECT_TRUE(environment.Permissions.empty());
    EXPECT_TRUE(environment.Users.empty());
}

TEST(EnvironmentFormsTest, NamesFeaturesAndBillingTypes) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        const char* text;
        uint32_t features;
        int32_t billing;
        size_t assertions;
    };
    // Each case lists the expected raw feature bits, billing value and assertion count. A
    // duplicated feature name sets its bit once without asserting. The unknown or empty names each
    // assert once and leave zero.
    const Case cases[] = {
        {R"({"FeaturesEnabled":["ViewDelivery","ViewDelivery"]})", 1, 0, 0},
        {R"({"FeaturesEnabled":["Undefined"]})", 0, 0, 1},
        {R"({"BillingType":"Count"})", 0, 4, 0},
        {R"({"BillingType":""})", 0, 0, 1},
    };
    // Each case reads into a fresh record so one case's values cannot leak into the next.
    for (const Case& c : cases) {
        EffectiveEnvironmentInfo environment;
        // AssertionsOf runs the read under the recorder and returns the failed expressions, so an
        // unknown name is reported without stopping the read.
        EXPECT_EQ(testsupport::AssertionsOf(
                      recorder, [&] { EffectiveEnvironmentInfoJson::Read(Parse(c.text), environment); })
                      .size(),
                  c.assertions)
            << c.text;
        EXPECT_EQ(environment.FeaturesEnabled.ToRaw(), c.features) << c.text;
        EXPECT_EQ(environment.BillingType, c.billing) << c.text;
    }
    // A value with two names is written with the first; both read.
    recorder.Clear();
    EXPECT_EQ(ActionPermissionTargetNames().ToString(19), "AutoDeploymentPartnerSettings");
    EXPECT_EQ(ActionPermissionTargetNames().FromString("AutoDeploymentPartnerSettings"), 19);
    // Count is accepted as a name and reads as 25 without asserting, as the empty recorder below
    // confirms.
    EXPECT_EQ(ActionPermissionTargetNames().FromString("Count"), 25);
    EXPECT_TRUE(recorder.Expressions().empty());

    // Starts from nonzero members so the test can see the read reset them: an empty permission
    // form asserts once and zeroes both Entity and Rights.
    ActionPermission permission{5, 5};
    EXPECT_EQ(
        testsupport::AssertionsOf(recorder, [&] { ActionPermissionJson::Read(Parse("{}"), permission); })
            .size(),
        1u);
    EXPECT_EQ(permission, (ActionPermission{0, 0}));
}

TEST(EnvironmentFormsTest, FailuresNameTheEnclosingKey) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        const char* text;
        const char* prefix;
    };
    // Each prefix pins the outer key first and then the inner cause. The bitset text shows that
    // Count, though accepted as a name, lies outside the feature set. A top-level array fails at
    // Permissions, the first key read.
    const Case cases[] = {
        {R"({"Permissions":[{"Rights":"1"}]})", R"(JsonRpc: Key "Permissions" was not parsed: )"},
        {R"({"Permissions":[7]})", R"(JsonRpc: Key "Permissions" was not parsed: JsonRpc: )"},
        {R"({"Permissions":{}})", R"(JsonRpc: Key "Permissions" was not parsed: JsonRpc: Array value is expected.)"},
        {R"({"FeaturesEnabled":["Count"]})",
         R"(JsonRpc: Key "FeaturesEnabled" was not parsed: invalid bitset<N> position)"},
        {R"({"IsDirectDebtorPartner":null})",
         R"(JsonRpc: Key "IsDirectDebtorPartner" was not parsed: JsonRpc: Bool value is expected)"},
        {R"({"CurrentUser":{"Flags":1}})",
         R"(JsonRpc: Key "CurrentUser" was not parsed: JsonRpc: Key "Flags" was not parsed: )"},
        {"[]", R"(JsonRpc: Key "Permissions" was not parsed: json is not an object)"},
    };
    for (const Case& c : cases) {
        EffectiveEnvironmentInfo environment;
        // rfind(prefix, 0) returns 0 only when the message starts with the prefix, so this is a
        // starts-with check that allows any detail after it.
        EXPECT_EQ(testsupport::ErrorText([&] {
                      EffectiveEnvironmentInfoJson::Read(Parse(c.text), environment);
                  }).rfind(c.prefix, 0),
                  0u)
            << c.text;
    }
}

TEST(EnvironmentFormsTest, ServerVersion) {
    std::string version;
    // A missing Version leaves the string empty, and a numeric Version throws instead of being
    // converted.
    ServerInfoJson::Read(Parse("{}"), version);
    EXPECT_EQ(version, "");
    ServerInfoJson::Read(Parse(R"({"Version":"17.5.0"})"), version);
    EXPECT_EQ(version, "17.5.0");
    EXPECT_EQ(testsupport::ErrorText([&] {
                  ServerInfoJson::Read(Parse(R"({"Version":17})"), version);
              }).rfind(R"(JsonRpc: Key "Version" was not parsed: )", 0),
              0u);
}

}  // namespace
