/*
 * Checks the JSON forms of partner records. PartnerInfoJson and its nested company, property and
 * advanced-property forms are written with formtest::Written and read back from formtest::Parse
 * text. The tests pin exact written text, in which keys are sorted and some keys always appear,
 * possibly as null. They also check round trips that must compare equal, lenient reading of
 * unknown names, empty strings and duplicate pairs, and error texts that carry a prefix for each
 * enclosing key.
 */
#include <gtest/gtest.h>

#include "service/serialization/PartnerJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

// An empty PartnerInfo still writes Company (with a null PostAddress), ExternalPartnerProperties
// and Name, so these keys are always present; reading {} must give a value equal to the default.
TEST(PartnerFormsTest, AnEmptyPartnerWritesOnlyItsAlwaysPresentKeys) {
    EXPECT_EQ(Written(PartnerInfo(), PartnerInfoJson::Write),
              R"({"Company":{"PostAddress":null},"ExternalPartnerProperties":null,"Name":null})");
    PartnerInfo read;
    PartnerInfoJson::Read(Parse("{}"), read);
    EXPECT_EQ(read, PartnerInfo());
}

// Fills every kind of field: enumeration sets, flag sets, the nested company, a negative time, a
// value beyond 32 bits, an advanced-properties object and maps given out of key order.
TEST(PartnerFormsTest, AFullPartnerRoundTrips) {
    PartnerInfo partner;
    partner.Id = 5;
    partner.ParentId = 1;
    partner.Name = OptionalNonEmptyString("Acme");
    partner.Level = PartnerLevel::Reseller;
    partner.ChildServiceTypes = PartnerServiceTypeSet().Set(PartnerServiceType::SoftwareOnly);
    partner.State = PartnerState::Expired;
    partner.Flags = PartnerFlagSet().Set(PartnerFlag::CanInvoiceOthers).Set(PartnerFlag::HasCustomBranding);
    partner.Company.PostAddress.City = std::string("Oslo");
    partner.Company.BillingContactPersonId = 9;
    partner.TrialExpirationTime = int64_t{-5};
    partner.MinimalBillAmount = int64_t{5000000000};
    // A default AdvancedPartnerPropertiesInfo writes as null, yet the round trip below must still
    // compare equal, so reading that null yields a present default object.
    partner.AdvancedPartnerProperties = AdvancedPartnerPropertiesInfo();
    // Given as b before a, the pairs are written as a then b, in the map's own order.
    partner.ExternalPartnerProperties.Properties = PropertyMap{{"b", "2"}, {"a", "1"}};
    partner.FeaturesRestrictions = FeatureMap{{ProductFeature::MaximumUsedStorage, "100"}};
    partner.RegistrationOrigin = PartnerRegistrationOrigin::IntegrationApi;
    partner.CreationTime = UnixTime::FromSeconds(1600000000);
    partner.TakeoverGuid = std::string("g");
    const std::string text = Written(partner, PartnerInfoJson::Write);
    // Keys come out alphabetically; flags follow the set's own order, not the order of the Set
    // calls.
    EXPECT_EQ(text,
              R"({"AdvancedPartnerProperties":null,"ChildServiceTypes":["SoftwareOnly"],)"
              R"("Company":{"BillingContactPersonId":9,"PostAddress":{"City":"Oslo"}},"CreationTime":1600000000,)"
              R"("ExternalPartnerProperties":{"Properties":[["a","1"],["b","2"]]},)"
              R"("FeaturesRestrictions":[["MaximumUsedStorage","100"]],"Flags":["HasCustomBranding","CanInvoiceOthers"],)"
              R"("Id":5,"Level":"Reseller","MinimalBillAmount":5000000000,"Name":"Acme","ParentId":1,)"
              R"("RegistrationOrigin":"IntegrationApi","State":"Expired","TakeoverGuid":"g","TrialExpirationTime":-5})");
    PartnerInfo read;
    PartnerInfoJson::Read(Parse(text), read);
    EXPECT_EQ(read, partner);
}

// Reading is lenient. An empty, null or unknown-only flag list gives a present empty set, an
// unknown state gives a present Undefined, an empty or null name stays absent, and duplicate keys
// in pair lists keep the first value.
TEST(PartnerFormsTest, ReadingEnumerationsFlagsAndNames) {
    // Records the assertions that reading unknown names may raise; this test does not inspect
    // them.
    testsupport::AssertionRecorder assertions;
    struct Case {
        const char* json;
        std::function<bool(const PartnerInfo&)> check;
    };
    const Case cases[] = {
        {R"({"Flags":[]})", [](const PartnerInfo& p) { return p.Flags.IsPresent() && p.Flags.Value().None(); }},
        {R"({"Flags":null})", [](const PartnerInfo& p) { return p.Flags.IsPresent() && p.Flags.Value().None(); }},
        {R"({"Flags":["Undefined","Nope"]})",
         [](const PartnerInfo& p) { return p.Flags.IsPresent() && p.Flags.Value().None(); }},
        {R"({"State":"Expired"})", [](const PartnerInfo& p) { return p.State.Value() == PartnerState::Expired; }},
        {R"({"State":"Nope"})",
         [](const PartnerInfo& p) { return p.State.IsPresent() && p.State.Value() == PartnerState::Undefined; }},
        {R"({"Name":""})", [](const PartnerInfo& p) { return !p.Name.IsPresent(); }},
        {R"({"Name":null})", [](const PartnerInfo& p) { return !p.Name.IsPresent(); }},
        {R"({"AdvancedPartnerProperties":{"RegionId":3}})",
         [](const PartnerInfo& p) { return p.AdvancedPartnerProperties.Value().RegionId.Value() == 3; }},
        {R"({"FeaturesRestrictions":[["DemoDays","30"],["DemoDays","60"]]})",
         [](const PartnerInfo& p) {
             // 34 is the value the name "DemoDays" reads to (kDemoDays in the product tests); of
             // the two duplicate pairs, the first, "30", is kept.
             return p.FeaturesRestrictions.Value().at(static_cast<ProductFeature::Enum>(34)) == "30";
         }},
        {R"({"ExternalPartnerProperties":{"Properties":[["k","1"],["k","2"]]}})",
         [](const PartnerInfo& p) { return p.ExternalPartnerProperties.Properties.Value().at("k") == "1"; }},
    };
    // Each case reads into a fresh default partner, so no case sees another's fields.
    for (const Case& c : cases) {
        PartnerInfo partner;
        PartnerInfoJson::Read(Parse(c.json), partner);
        EXPECT_TRUE(c.check(partner)) << c.json;
    }
}

// Each enclosing key adds a "Key ... was not parsed" prefix, outermost first. A top-level array
// fails at "Id", the first key read. Only the start of the error text is compared.
TEST(PartnerFormsTest, FailuresNameEveryKeyOnTheWay) {
    struct Case {
        const char* json;
        const char* text;
    };
    // "Count" is rejected in both enumeration sets, unlike other unknown names, which read as
    // Undefined or are dropped.
    const Case cases[] = {
        {R"([])", R"(JsonRpc: Key "Id" was not parsed: json is not an object)"},
        {R"({"Flags":"x"})", R"(JsonRpc: Key "Flags" was not parsed: JsonRpc: Array value is expected.)"},
        {R"({"ChildServiceTypes":["Count"]})", R"(JsonRpc: Key "ChildServiceTypes" was not parsed: )"},
        {R"({"Flags":["Count"]})", R"(JsonRpc: Key "Flags" was not parsed: )"},
        {R"({"FeaturesRestrictions":[["Demo"]]})",
         R"(JsonRpc: Key "FeaturesRestrictions" was not parsed: JsonRpc: Wrong array size)"},
        {R"({"Company":"x"})",
         R"(JsonRpc: Key "Company" was not parsed: JsonRpc: Key "PostAddress" was not parsed: json is not an object)"},
        {R"({"ExternalPartnerProperties":{"Properties":[null]}})",
         R"(JsonRpc: Key "ExternalPartnerProperties" was not parsed: JsonRpc: Key "Properties" was not parsed: )"
         R"(JsonRpc: Wrong array size)"},
    };
    // rfind(text, 0) is 0 only when the error text starts with c.text.
    for (const Case& c : cases) {
        PartnerInfo partner;
        EXPECT_EQ(
            testsupport::ErrorText([&] { PartnerInfoJson::Read(Parse(c.json), partner); }).rfind(c.text, 0),
            0u)
            << c.json;
    }
    // ReadMember reads the object under the given key and adds that key as the outermost prefix of
    // any error.
    PartnerInfo nested;
    EXPECT_EQ(testsupport::ErrorText([&] {
                  PartnerInfoJson::ReadMember(Parse(R"({"result":{"Id":"x"}})"), "result", nested);
              }).rfind(R"(JsonRpc: Key "result" was not parsed: JsonRpc: Key "Id" was not parsed: )", 0),
              0u);
}

// A default company writes only its null PostAddress. An empty PropertyMap writes as null, and
// reading that null gives a present empty map.
TEST(PartnerFormsTest, PropertyForms) {
    PartnerCompanyInfo company;
    EXPECT_EQ(Written(company, PartnerCompanyInfoJson::Write), R"({"PostAddress":null})");
    ExternalPartnerPropertiesInfo external;
    external.Properties = PropertyMap();
    const std::string text = Written(external, ExternalPartnerPropertiesInfoJson::Write);
    EXPECT_EQ(text, R"({"Properties":null})");
    ExternalPartnerPropertiesInfo back;
    // The stale entry shows that reading replaces the map instead of merging into it.
    back.Properties = PropertyMap{{"stale", "1"}};
    ExternalPartnerPropertiesInfoJson::Read(Parse(text), back);
    EXPECT_TRUE(back.Properties.IsPresent());
    EXPECT_TRUE(back.Properties.Value().empty());

    // A default advanced-properties object writes as a bare null, not as an empty object.
    EXPECT_EQ(Written(AdvancedPartnerPropertiesInfo(), AdvancedPartnerPropertiesInfoJson::Write), "null");
    AdvancedPartnerPropertiesInfoWithId entry;
    // The JSON key "Id" fills PartnerId in this form.
    AdvancedPartnerPropertiesInfoWithIdJson::Read(Parse(R"({"Id":7})"), entry);
    EXPECT_EQ(entry.PartnerId.Value(), 7);
    EXPECT_FALSE(entry.RegionId.IsPresent());
    // Reads into the same entry again; ResponsibleUserId comes from the nested "AdvancedInfo"
    // object.
    AdvancedPartnerPropertiesInfoWithIdJson::Read(Parse(R"({"AdvancedInfo":{"ResponsibleUserId":4},"Id":8})"), entry);
    EXPECT_EQ(entry.ResponsibleUserId.Value(), 4);

    PartnerPropertyDefinition definition;
    PartnerPropertyDefinitionJson::Read(Parse(R"({"Id":1,"Name":"Tax","Key":"tax"})"), definition);
    EXPECT_EQ(definition.Key.Value(), "tax");
    PartnerProperty property;
    PartnerPropertyJson::Read(Parse(R"({"Name":"Tax","Value":"21"})"), property);
    EXPECT_EQ(property, (PartnerProperty{"Tax", "21"}));
}

}  // namespace
