#include "model/PartnerInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <system_error>

#include "model/PartnerCompanionRecords.h"

namespace {

PropertyMap Map(std::initializer_list<std::pair<const std::string, std::string>> entries) {
    return PropertyMap(entries);
}

// A partner with every member specified, so that merges show what they copy.
PartnerInfo FullPartner() {
    PartnerInfo p;
    p.Id = 11;
    p.ParentId = 1;
    p.Name = std::string("Acme");
    p.Level = PartnerLevel::Reseller;
    p.Privilege = PartnerPrivilege::Charity;
    p.ChildServiceTypes = PartnerServiceTypeSet().Set(PartnerServiceType::SoftwareOnly);
    p.ServiceType = PartnerServiceType::AllInclusive;
    p.State = PartnerState::InTrial;
    p.Weight = PartnerWeight::Gold;
    p.Discount = 5;
    p.LocationId = 3;
    p.Flags = PartnerFlagSet().Set(PartnerFlag::CanInvoiceOthers);
    p.UpdatePackagesMaxAllowedVersion = std::string("20.1");
    p.ExternalCode = std::string("X1");
    p.Company.PostAddress.City = std::string("Utrecht");
    p.Company.VatNumber = std::string("NL1");
    p.TrialRegistrationTime = int64_t{100};
    p.TrialExpirationTime = int64_t{200};
    p.MinimalBillAmount = int64_t{50};
    p.PaymentDays = 30;
    p.MailFrom = std::string("noreply@acme.test");
    p.PrivateFlags = PartnerPrivateFlagSet().Set(PartnerPrivateFlag::ExpireAfterTrial);
    p.AdvancedPartnerProperties = AdvancedPartnerPropertiesInfo{4, 5};
    p.ExternalPartnerProperties.GreatPlainsId = 9;
    p.ExternalPartnerProperties.Properties = Map({{"a", "1"}});
    p.FeaturesRestrictions = std::map<ProductFeature::Enum, std::string>{
        {ProductFeature::BandwidthThrottling, "0"}};
    p.MailingOption = PartnerMailingOption::ExcludeAll;
    p.RegistrationOrigin = PartnerRegistrationOrigin::ExternalWeb;
    p.CreationTime = UnixTime::FromSeconds(1000);
    p.Uid = std::string("uid-1");
    p.TakeoverGuid = std::string("guid-secret");
    return p;
}

TEST(PartnerInfoTest, DefaultHasEverythingAbsent) {
    const PartnerInfo partner;
    EXPECT_FALSE(partner.Id.IsPresent());
    EXPECT_FALSE(partner.Name.IsPresent());
    EXPECT_EQ(partner.Company, PartnerCompanyInfo());
    EXPECT_FALSE(partner.Company.PostAddress.Country.IsPresent());
    EXPECT_FALSE(partner.ExternalPartnerProperties.Properties.IsPresent());
    EXPECT_TRUE(partner.ExternalPartnerProperties.Properties.Value().empty());
    EXPECT_FALSE(partner.FeaturesRestrictions.IsPresent());
    EXPECT_TRUE(partner.FeaturesRestrictions.Value().empty());
    EXPECT_FALSE(partner.AdvancedPartnerProperties.IsPresent());
}

TEST(PartnerInfoTest, NameRefusesTheEmptyText) {
    PartnerInfo partner;
    EXPECT_THROW(partner.Name = std::string(), std::system_error);
}

TEST(PartnerInfoApplyTest, OnlyNameSpecifiedChangesOnlyName) {
    PartnerInfo target = FullPartner();
    PartnerInfo source;
    source.Name = std::string("Renamed");
    PartnerInfo expected = FullPartner();
    expected.Name = std::string("Renamed");
    target.ApplySpecified(source);
    EXPECT_EQ(target, expected);
}

TEST(PartnerInfoApplyTest, EverySpecifiedMemberButFourIsCopied) {
    PartnerInfo target;
    target.Privilege = PartnerPrivilege::Regular;
    target.Weight = PartnerWeight::Dynamic;
    target.MinimalBillAmount = int64_t{7};
    const PartnerInfo source = FullPartner();
    target.ApplySpecified(source);

    PartnerInfo expected = source;
    expected.Privilege = PartnerPrivilege::Regular;
    expected.Weight = PartnerWeight::Dynamic;
    expected.MinimalBillAmount = int64_t{7};
    expected.PaymentDays.Reset();
    EXPECT_EQ(target, expected);
}

// A partner change carries the four members ApplySpecified leaves alone.
TEST(PartnerInfoApplyTest, MergeCopiesEverySpecifiedMember) {
    PartnerInfo target;
    target.Privilege = PartnerPrivilege::Regular;
    target.PaymentDays = 3;
    const PartnerInfo source = FullPartner();
    target.Merge(source);
    EXPECT_EQ(target, source);

    PartnerInfo kept = FullPartner();
    kept.Merge(PartnerInfo());
    EXPECT_EQ(kept, FullPartner());
}

TEST(PartnerInfoApplyTest, SelfApplyChangesNothing) {
    PartnerInfo partner = FullPartner();
    partner.ApplySpecified(partner);
    EXPECT_EQ(partner, FullPartner());
}

TEST(PartnerInfoApplyTest, FeatureRestrictionsAreReplacedWhole) {
    using Features = std::map<ProductFeature::Enum, std::string>;
    PartnerInfo target;
    target.FeaturesRestrictions =
        Features{{ProductFeature::BandwidthThrottling, "1"}, {ProductFeature::AdvancedScheduling, "1"}};
    PartnerInfo source;
    source.FeaturesRestrictions = Features{{ProductFeature::AdvancedScheduling, "0"}};
    target.ApplySpecified(source);
    EXPECT_EQ(target.FeaturesRestrictions.Value(),
              (Features{{ProductFeature::AdvancedScheduling, "0"}}));
}

TEST(PartnerInfoApplyTest, AdvancedPropertiesReplaceInnerPresenceToo) {
    PartnerInfo target;
    target.AdvancedPartnerProperties = AdvancedPartnerPropertiesInfo{1, 2};
    PartnerInfo source;
    AdvancedPartnerPropertiesInfo advanced;
    advanced.ResponsibleUserId = 7;
    source.AdvancedPartnerProperties = advanced;
    target.ApplySpecified(source);
    EXPECT_FALSE(target.AdvancedPartnerProperties.Value().RegionId.IsPresent());
    EXPECT_EQ(target.AdvancedPartnerProperties.Value().ResponsibleUserId, OptionalValue<int32_t>(7));
}

TEST(PropertyMapMergeTest, Cases) {
    struct Case {
        const char* name;
        OptionalValue<PropertyMap> target;
        OptionalValue<PropertyMap> source;
        OptionalValue<PropertyMap> expected;
    };
    const OptionalValue<PropertyMap> absent;
    const Case cases[] = {
        {"absent source", Map({{"x", "1"}}), absent, Map({{"x", "1"}})},
        {"absent target takes a copy", absent, Map({{"y", "2"}}), Map({{"y", "2"}})},
        {"absent target takes an empty map", absent, Map({}), Map({})},
        {"merge keeps target-only entries", Map({{"x", "t"}, {"y", "t"}}),
         Map({{"y", "s"}, {"z", "s"}}), Map({{"x", "t"}, {"y", "s"}, {"z", "s"}})},
        {"both absent", absent, absent, absent},
    };
    for (const Case& c : cases) {
        OptionalValue<PropertyMap> target = c.target;
        ApplySpecifiedPropertyMap(c.source, target);
        EXPECT_EQ(target, c.expected) << c.name;
    }
}

TEST(ExternalPartnerPropertiesTest, Equality) {
    const ExternalPartnerPropertiesInfo empty;
    EXPECT_EQ(empty, ExternalPartnerPropertiesInfo());
    ExternalPartnerPropertiesInfo specifiedEmpty;
    specifiedEmpty.Properties = PropertyMap();
    EXPECT_NE(specifiedEmpty, empty);

    ExternalPartnerPropertiesInfo a;
    a.AdvCode = std::string("A");
    a.Properties = Map({{"k", "v"}});
    ExternalPartnerPropertiesInfo b = a;
    EXPECT_EQ(a, b);
    b.Properties.Value()["k"] = "w";
    EXPECT_NE(a, b);
    b = a;
    b.AdvCode = std::string("a");
    EXPECT_NE(a, b);
    b = a;
    b.GreatPlainsId.Value() = 3;  // the value of an absent member does not count
    EXPECT_EQ(a, b);
}

TEST(PartnerInfoTest, TextFormMasksTheTakeoverToken) {
    std::ostringstream text;
    text << FullPartner();
    EXPECT_EQ(text.str().find("guid-secret"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("TakeoverGuid=***"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Name=\"Acme\""), std::string::npos) << text.str();
}

TEST(PartnerCompanionRecordsTest, Defaults) {
    const RemovedPartnerInfo removed;
    EXPECT_EQ(removed.Info, PartnerInfo());
    EXPECT_EQ(removed.RemovalTimestamp, UnixTime::Epoch());
    EXPECT_FALSE(removed.IsReal);

    const PartnerStateTransitionInfo transition;
    EXPECT_FALSE(transition.OldState.IsPresent());
    EXPECT_FALSE(transition.Action.IsPresent());
    EXPECT_FALSE(transition.NewState.IsPresent());

    const PartnerStateChangeRecord change;
    EXPECT_EQ(change.Timestamp, 0);
    EXPECT_EQ(change.OldState, PartnerState::Undefined);
    EXPECT_EQ(change.NewState, PartnerState::Undefined);
    EXPECT_TRUE(change.Reason.empty());

    const AccountLabelInfo label("vip");
    EXPECT_EQ(label.Id, 0);
    EXPECT_EQ(label.Label, "vip");

    OptionalValue<UnixTime> time;
    MakeSpecifiedEmptyTime(time);
    EXPECT_TRUE(time.IsPresent());
    EXPECT_EQ(time.Value().Seconds(), 0);
    EXPECT_TRUE(OptionalValue<UnixTime>(UnixTime::FromSeconds(5)).IsPresent());
}

}  // namespace
