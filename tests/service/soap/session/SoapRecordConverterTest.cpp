// The converters of partners to add, users, contact persons, partner
// properties and notifications: wire records to ours and back, with the
// range checks on wire values no reply parser would let through.
#include <gtest/gtest.h>

#include <cstring>
#include <system_error>

#include "core/config/BrandingConfig.h"
#include "core/logging/AssertionHook.h"
#include "core/util/Base64Codec.h"
#include "service/soap/SoapContactConverters.h"
#include "service/soap/SoapNotificationConverters.h"
#include "service/soap/SoapPartnerPropertyConverters.h"
#include "service/soap/SoapPartnerWriteConverters.h"
#include "service/soap/SoapUserConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// A gSOAP context for the members the converters allocate.
class RecordConverterTest : public ::testing::Test {
protected:
    // Each test gets a fresh context, so allocations from one test never reach the next.
    RecordConverterTest() { soap_init(&m_context); }
    // Teardown follows gSOAP's order: the managed C++ objects first, then the remaining
    // allocations, then the context itself.
    ~RecordConverterTest() override {
        soap_destroy(&m_context);
        soap_end(&m_context);
        soap_done(&m_context);
    }

    // Wire records that converters fill from this context point into its memory, so they are valid
    // only until the test ends.
    soap m_context;
};

// A wire enumeration holding any number its bits can represent (beyond
// those the sanitizer stops the test itself).
template <typename WireEnum>
WireEnum RecordConverterWireEnum(int32_t number) {
    // Copying the int's bytes gives the enum values the converters must range-check. This requires
    // the enum to be at least four bytes wide.
    WireEnum value{};
    std::memcpy(&value, &number, sizeof number);
    return value;
}

// The branding parameter of the default branding file, restored afterwards.
class RecordConverterBranding {
public:
    explicit RecordConverterBranding(const std::string* advancedProperties) {
        // Forgetting the file and then reloading it drops any parameter a previous case stored, so
        // each case starts from the file's own values.
        BrandingConfig::Forget(m_path);
        BrandingConfig::Load(m_path, BrandingConfig::kLoadQuietly);
        // A null pointer leaves parameter 52 as the file has it; a string overrides it for this
        // object's lifetime only.
        if (advancedProperties != nullptr) BrandingConfig::Store(m_path, 52, *advancedProperties);
    }
    ~RecordConverterBranding() { BrandingConfig::Forget(m_path); }

private:
    // Initialised before the constructor body runs, so the path is ready for Forget and Load.
    std::string m_path = BrandingConfig::GetDefaultBrandingFilePath();
};

TEST_F(RecordConverterTest, PartnerToAddSendsPresentMembersAndTheFixedOnes) {
    PartnerInfo partner;
    partner.Name = OptionalNonEmptyString("Acme");
    partner.ParentId = 1;
    partner.Level = PartnerLevel::EndCustomer;
    partner.State = PartnerState::InTrial;
    partner.ChildServiceTypes =
        PartnerServiceTypeSet().Set(PartnerServiceType::SoftwareOnly).Set(PartnerServiceType::Undefined);
    partner.Flags = PartnerFlagSet().Set(PartnerFlag::CanInvoiceOthers).Set(PartnerFlag::HasCustomBranding);
    partner.Company.PostAddress.City = std::string("Bern");
    partner.FeaturesRestrictions = FeatureMap{{ProductFeature::AdvancedScheduling, "1"}};
    partner.RegistrationOrigin = PartnerRegistrationOrigin::IntegrationApi;
    // Discount has no wire counterpart, so nothing on the result checks it.
    partner.Discount = 20;  // not a wire member

    const RecordConverterBranding branding(nullptr);
    const mansvc_16_9_0__PartnerInfo wire = PartnerInfoToSoap(partner, &m_context);
    ASSERT_NE(nullptr, wire.name);
    EXPECT_EQ("Acme", *wire.name);
    EXPECT_EQ(1, *wire.parentId);
    EXPECT_EQ(mansvc_16_9_0__PartnerLevel__EndCustomer, *wire.level);
    EXPECT_EQ(mansvc__PartnerState__InTrial, *wire.state);
    EXPECT_EQ(nullptr, wire.id);
    EXPECT_EQ(nullptr, wire.privilege);
    // Undefined is dropped from the child service types on the way out; only SoftwareOnly is sent.
    EXPECT_EQ(std::set<mansvc__PartnerServiceType>{mansvc__PartnerServiceType__SoftwareOnly},
              wire.childServiceTypes->string);
    EXPECT_EQ((std::set<mansvc_16_3_1__PartnerFlag>{mansvc_16_3_1__PartnerFlag__HasCustomBranding,
                                                    mansvc_16_3_1__PartnerFlag__CanInvoiceOthers}),
              wire.flags->string);
    EXPECT_EQ("Bern", *wire.company.postAddress.city);
    EXPECT_EQ(nullptr, wire.company.postAddress.country);
    ASSERT_NE(nullptr, wire.comment);
    // The comment is never set on the partner, yet it goes out as a present empty string.
    EXPECT_EQ("", *wire.comment);
    ASSERT_EQ(1u, wire.featuresRestrictions->pair.size());
    EXPECT_EQ("AdvancedScheduling", wire.featuresRestrictions->pair[0].first);
    // The registration origin is sent as the text of its enumerator's name.
    EXPECT_EQ("IntegrationApi", *wire.registrationOrigin);
    // Nothing set in the external properties: they stay out.
    EXPECT_EQ(nullptr, wire.externalPartnerProperties);
    EXPECT_EQ(nullptr, wire.advancedPartnerProperties);

    // The properties are given with "b" first; the wire list is checked to start with "a".
    partner.ExternalPartnerProperties.Properties = PropertyMap{{"b", "2"}, {"a", "1"}};
    partner.FeaturesRestrictions = FeatureMap{};
    const mansvc_16_9_0__PartnerInfo external = PartnerInfoToSoap(partner, &m_context);
    ASSERT_NE(nullptr, external.externalPartnerProperties);
    ASSERT_EQ(2u, external.externalPartnerProperties->partnerProperty.size());
    EXPECT_EQ("a", external.externalPartnerProperties->partnerProperty[0].name);
    // An empty feature map sends no member at all, not an empty list.
    EXPECT_EQ(nullptr, external.featuresRestrictions);
}

TEST_F(RecordConverterTest, AdvancedPropertiesFollowBrandingParameter52) {
    PartnerInfo partner;
    AdvancedPartnerPropertiesInfo advanced;
    advanced.RegionId = 4;
    partner.AdvancedPartnerProperties = advanced;
    const std::string one = "1";
    const std::string zero = "0";
    const std::string other = "yes";
    struct Case {
        const std::string* parameter;
        bool sent;
    };
    // An absent parameter or "1" sends the advanced properties; "0" and any other text, such as
    // "yes", leave them out.
    for (const Case& c : {Case{nullptr, true}, Case{&one, true}, Case{&zero, false}, Case{&other, false}}) {
        SCOPED_TRACE(c.parameter == nullptr ? "(absent)" : *c.parameter);
        const RecordConverterBranding branding(c.parameter);
        const mansvc_16_9_0__PartnerInfo wire = PartnerInfoToSoap(partner, &m_context);
        ASSERT_EQ(c.sent, wire.advancedPartnerProperties != nullptr);
        if (c.sent) {
            EXPECT_EQ(4, wire.advancedPartnerProperties->regionId);
            // Unset goes out as 0.
            EXPECT_EQ(0, wire.advancedPartnerProperties->responsibleUserId);
        }
    }
}

// Each record carries one value the wire types lack: Undefined level, Undefined service type,
// weight 6, or origin -1.
TEST_F(RecordConverterTest, PartnerValuesTheServiceLacksAreRefused) {
    const RecordConverterBranding branding(nullptr);
    PartnerInfo level;
    level.Level = PartnerLevel::Undefined;
    PartnerInfo serviceType;
    serviceType.ServiceType = PartnerServiceType::Undefined;
    PartnerInfo weight;
    weight.Weight = static_cast<PartnerWeight::Enum>(6);
    PartnerInfo origin;
    origin.RegistrationOrigin = static_cast<PartnerRegistrationOrigin::Enum>(-1);
    for (const PartnerInfo* partner : {&level, &serviceType, &weight, &origin}) {
        // ErrorCodeAndText runs the call and gives the caught Exception's code first; each of the
        // four records must fail with 105.
        EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                           PartnerInfoToSoap(*partner, &m_context);
                       }).first);
    }
}

TEST_F(RecordConverterTest, UsersBothWays) {
    mansvc_15_0_0__UserInfo wire;
    int id = 7;
    std::string name = "anna";
    bool doubleCheck = true;
    std::string fullName = "Anna A.";
    wire.id = &id;
    wire.partnerId = 12;
    wire.name = &name;
    wire.doubleCheckedEnabled = &doubleCheck;
    wire.fullname = &fullName;
    // Wire members left null, such as password, role and e-mail, come back as absent fields.
    const UserInfo user = UserInfoFromSoap(wire);
    EXPECT_EQ(7, user.Id.Value());
    EXPECT_EQ(12, user.PartnerId.Value());
    EXPECT_TRUE(user.Name.Value() == std::string("anna"));
    EXPECT_FALSE(user.Password.IsPresent());
    EXPECT_FALSE(user.RoleId.IsPresent());
    // A true doubleCheckedEnabled is read as DoubleCheckState::Enabled, and goes back out as true.
    EXPECT_EQ(DoubleCheckState::Enabled, user.DoubleCheckStatus.Value());
    EXPECT_EQ("Anna A.", user.FullName.Value());
    EXPECT_FALSE(user.EmailAddress.IsPresent());

    const mansvc_15_0_0__UserInfo back = UserInfoToSoap(user, &m_context);
    EXPECT_EQ(7, *back.id);
    EXPECT_EQ(12, back.partnerId);
    EXPECT_EQ("anna", *back.name);
    EXPECT_EQ(nullptr, back.password);
    EXPECT_TRUE(*back.doubleCheckedEnabled);
    EXPECT_EQ("Anna A.", *back.fullname);

    // An empty name fails with std::system_error, while a missing partner on the full write fails
    // with code 105.
    std::string empty;
    wire.name = &empty;
    EXPECT_THROW(UserInfoFromSoap(wire), std::system_error);
    UserInfo noPartner = user;
    noPartner.PartnerId.Reset();
    EXPECT_EQ(105,
              testsupport::ErrorCodeAndText<Exception>([&] { UserInfoToSoap(noPartner, &m_context); }).first);
    // A change may leave the partner out.
    const mansvc_16_4_1__UserInfo change = UserChangeToSoap(noPartner, &m_context);
    EXPECT_EQ(nullptr, change.partnerId);
    EXPECT_EQ("anna", *change.name);
}

TEST(RecordConverterPermissionTest, RightsBecomeTheMask) {
    struct Case {
        std::vector<int32_t> rights;
        int32_t mask;
    };
    // Each right becomes one bit, 1 shifted by its number: {0, 3} gives 1 + 8 = 9, {0, 1, 2, 3}
    // gives 15, {2} gives 4, and no rights give 0.
    for (const Case& c : {Case{{}, 0}, Case{{0, 3}, 9}, Case{{0, 1, 2, 3}, 15}, Case{{2}, 4}}) {
        mansvc__ActionPermission wire;
        // The target number passes through unchanged, 20 in and 20 out, without a range check.
        wire.entity = RecordConverterWireEnum<mansvc__ActionPermissionTarget>(20);
        for (const int32_t right : c.rights) {
            wire.rights.string.insert(RecordConverterWireEnum<mansvc__ActionPermissionAccessRight>(right));
        }
        const ActionPermission permission = ActionPermissionFromSoap(wire);
        EXPECT_EQ(20, permission.Target);
        EXPECT_EQ(c.mask, permission.Rights);
    }
}

TEST_F(RecordConverterTest, ContactPersonTypes) {
    struct Case {
        uint32_t bits;
        std::set<int32_t> sent;
    };
    const uint32_t technical = 1u << ContactPersonTypes::Technical;
    const uint32_t signer = 1u << ContactPersonTypes::AuthorizedSigner;
    // Technical with AuthorizedSigner becomes the wire set {1, 3}. Bit 0 alone sends nothing, and
    // 0x1F sends 1 to 4 with bit 0 dropped.
    for (const Case& c : {Case{technical | signer, {1, 3}}, Case{1u, {}}, Case{0u, {}}, Case{0x1Fu, {1, 2, 3, 4}}}) {
        mansvc__ArrayOfContactPersonTypes wire;
        ContactPersonTypesToSoap(ContactPersonTypeSet::FromRaw(c.bits), wire);
        std::set<int32_t> sent;
        for (const mansvc__ContactPersonType type : wire.contactPersonType) sent.insert(type);
        EXPECT_EQ(c.sent, sent) << c.bits;
    }

    mansvc_13_2_0__ContactPersonInfo wire;
    wire.partnerId = 3;
    mansvc__ArrayOfContactPersonTypes types;
    types.contactPersonType.insert(mansvc__ContactPersonType__Sales);
    wire.types = &types;
    std::string last = "Muster";
    wire.lastName = &last;
    const ContactPersonInfo person = ContactPersonInfoFromSoap(wire);
    EXPECT_EQ(3, person.PartnerId.Value());
    // A wire Sales type is read as the one Sales bit in the raw set.
    EXPECT_EQ(1u << ContactPersonTypes::Sales, person.Types.Value().ToRaw());
    EXPECT_EQ("Muster", person.LastName.Value());
    EXPECT_FALSE(person.FirstName.IsPresent());
    const mansvc_13_2_0__ContactPersonInfo back = ContactPersonInfoToSoap(person, &m_context);
    EXPECT_EQ(3, back.partnerId);
    EXPECT_EQ(types.contactPersonType, back.types->contactPersonType);
    EXPECT_EQ("Muster", *back.lastName);
    // The id is absent on the record read in, so it is sent as null.
    EXPECT_EQ(nullptr, back.id);

    // 0, 5 and 7 lie outside 1 to 4, the numbers the writer produces; reading each fails with 105.
    for (const int32_t outside : {0, 5, 7}) {
        types.contactPersonType = {RecordConverterWireEnum<mansvc__ContactPersonType>(outside)};
        EXPECT_EQ(105,
                  testsupport::ErrorCodeAndText<Exception>([&] { ContactPersonInfoFromSoap(wire); }).first)
            << outside;
    }
}

TEST(RecordConverterPropertyTest, PartnerPropertyRecords) {
    mansvc__EndCustomerPriceInfo price{};
    price.customerSize = mansvc__EndCustomerSize__Large;
    price.lowThresholdInGb = 10;
    // The high threshold exceeds the 32-bit range, so it checks that the threshold travels as a
    // 64-bit value.
    price.highThresholdInGb = 5000000000LL;
    price.pricePerGb = 0.25;
    const EndCustomerPriceInfo expectedPrice{EndCustomerSize::Large, 10, 5000000000LL, 0.25};
    EXPECT_EQ(expectedPrice, EndCustomerPriceFromSoap(price));
    price.customerSize = RecordConverterWireEnum<mansvc__EndCustomerSize>(5);
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { EndCustomerPriceFromSoap(price); }).first);

    mansvc__PartnerUrlInfo url{};
    url.urlType = RecordConverterWireEnum<mansvc__PartnerUrlType>(5);
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { PartnerUrlFromSoap(url); }).first);

    mansvc_16_3_0__PartnerUsersLoginInfo login{};
    // In this record a first login of -1 is read as 0 seconds, while the last login is kept as
    // given.
    login.firstLoginTime = -1;
    login.lastLoginTime = 1700000000;
    login.partnerId = 12;
    const PartnerUsersLoginInfo logins = PartnerUsersLoginFromSoap(login);
    EXPECT_EQ(0, logins.FirstLoginTime.Seconds());
    EXPECT_EQ(1700000000, logins.LastLoginTime.Seconds());
    EXPECT_EQ(12, logins.PartnerId);

    // One partner's login times keep -1.
    mansvc_15_11_0__PartnerUsersLoginInfo single{};
    common__DateTime never = -1;
    single.firstLoginTime = &never;
    EXPECT_EQ(-1, PartnerUsersLoginTimesFromSoap(single).FirstLoginTime.Seconds());

    // A known size survives the round trip, while an unknown size 5 is refused on the way out as
    // well as on the way in.
    const EndCustomerPriceInfo sent{EndCustomerSize::Small, 1, 2, 3.5};
    EXPECT_EQ(sent, EndCustomerPriceFromSoap(EndCustomerPriceToSoap(sent)));
    const EndCustomerPriceInfo unknownSize{static_cast<EndCustomerSize::Enum>(5), 1, 2, 3.5};
    EXPECT_EQ(105,
              testsupport::ErrorCodeAndText<Exception>([&] { EndCustomerPriceToSoap(unknownSize); }).first);

    // Zero identifiers are still present.
    mansvc__AdvancedPartnerPropertiesInfo advanced{};
    // A zero-initialised record gives identifiers that are present with value 0, not absent.
    const AdvancedPartnerPropertiesInfo properties = AdvancedPartnerPropertiesFromSoap(advanced);
    EXPECT_EQ(0, properties.RegionId.Value());
    EXPECT_EQ(0, properties.ResponsibleUserId.Value());

    // Only the id and the external properties of the caller's record change.
    mansvc_15_11_0__ExternalPartnerPropertiesInfoWithPartnerId external;
    external.partnerId = 9;
    std::string code = "X";
    external.externalPartnerProperty.advCode = &code;
    PartnerInfo partner;
    partner.Name = OptionalNonEmptyString("kept");
    partner.ExternalPartnerProperties.LocCode = std::string("dropped");
    ExternalPartnerPropertiesWithIdFromSoap(external, partner);
    EXPECT_EQ(9, partner.Id.Value());
    EXPECT_TRUE(partner.Name.Value() == std::string("kept"));
    EXPECT_EQ("X", partner.ExternalPartnerProperties.AdvCode.Value());
    // LocCode is absent on the wire and is cleared in the partner: the external properties are
    // replaced as a whole.
    EXPECT_FALSE(partner.ExternalPartnerProperties.LocCode.IsPresent());
}

TEST(RecordConverterPropertyTest, FeatureDefaultsFollowTheType) {
    struct Case {
        int32_t type;
        std::string defaultValue;
        Variant expected;
    };
    Variant none;
    // Held for the whole loop, so every case converts with assertions disabled.
    const AssertionsDisabledScope quiet;
    // Type 1 parses "42" as an integer, type 2 turns "true" into integer 0, type 3 keeps the text,
    // and type 0 gives an empty Variant.
    for (const Case& c : {Case{1, "42", Variant(int64_t{42})}, Case{2, "true", Variant(int64_t{0})},
                          Case{3, "text", Variant("text")}, Case{0, "42", none}}) {
        mansvc__FeatureInfo wire{};
        wire.name = "MaxSize";
        wire.type = RecordConverterWireEnum<mansvc__FeatureType>(c.type);
        wire.units = mansvc__FeatureUnits__Gigabytes;
        wire.group = "Security";
        wire.defaultValue = c.defaultValue;
        const FeatureInfo feature = FeatureInfoFromSoap(wire);
        EXPECT_EQ("MaxSize", feature.Name);
        EXPECT_EQ(FeatureUnits::Gigabytes, feature.Units);
        EXPECT_EQ(FeatureGroup::Security, feature.Group);
        EXPECT_EQ(c.expected, feature.DefaultValue) << c.type;
    }
}

TEST_F(RecordConverterTest, NotificationRulesBothWays) {
    NotificationRule rule;
    rule.Id = 5;
    rule.Name = OptionalNonEmptyString("quota");
    rule.Entity = NotificationRuleEntity::PartnerWithAccounts;
    rule.Expression = OptionalNonEmptyString("UsedStorage > 10");
    rule.Predicate = NotificationRulePredicate::FalseToTrue;
    rule.Schedule = OptionalNonEmptyString("daily");
    rule.TransportType = NotificationTransportType::AmazonSes;
    rule.Recipients = OptionalNonEmptyString("ops@example.com");
    rule.Revision = 3;
    // The Undefined flag is dropped on the way out; only EventBased is sent.
    rule.Flags = RuleFlagSet().Set(RuleFlags::EventBased).Set(RuleFlags::Undefined);
    rule.StatType = StatisticsType::Undefined;
    const mansvc_15_0_1__NotificationRule wire = NotificationRuleToSoap(rule, &m_context);
    // An Undefined statistics type goes out as Backup and reads back as Backup, so the expected
    // rule differs from the sent one in flags and type.
    EXPECT_EQ(mansvc_15_0_0__Backup, wire.statType);
    EXPECT_EQ(std::set<mansvc_14_1_0__RuleFlags>{mansvc_14_1_0__RuleFlags_EventBased}, wire.flags->string);
    EXPECT_EQ(3, *wire.revision);
    EXPECT_EQ("UsedStorage > 10", wire.expression);

    NotificationRule expected = rule;
    expected.Flags = RuleFlagSet().Set(RuleFlags::EventBased);
    expected.StatType = StatisticsType::Backup;
    EXPECT_EQ(expected, NotificationRuleFromSoap(wire));

    // Null flags and revision are read as absent fields, and wire statistics type 2 is read as
    // Restore.
    mansvc_15_0_1__NotificationRule bare = wire;
    bare.flags = nullptr;
    bare.revision = nullptr;
    bare.statType = RecordConverterWireEnum<mansvc_15_0_0__StatisticsType>(2);
    const NotificationRule read = NotificationRuleFromSoap(bare);
    EXPECT_FALSE(read.Flags.IsPresent());
    EXPECT_FALSE(read.Revision.IsPresent());
    EXPECT_EQ(StatisticsType::Restore, read.StatType);

    NotificationRule unnamed = rule;
    unnamed.Schedule = OptionalNonEmptyString();
    // A rule without a schedule is refused on the way out with std::system_error.
    EXPECT_THROW(NotificationRuleToSoap(unnamed, &m_context), std::system_error);
    bare.recipients.clear();
    // Empty recipients are refused on the way in.
    EXPECT_THROW(NotificationRuleFromSoap(bare), std::system_error);
    // Recipients are restored so that entity 6 is the only value left to fail, with 105.
    bare.recipients = "x";
    bare.entity = RecordConverterWireEnum<mansvc_15_0_1__NotificationRuleEntity>(6);
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { NotificationRuleFromSoap(bare); }).first);
}

TEST(RecordConverterNotificationTest, TemplateBodiesTravelInBase64) {
    NotificationTemplate notificationTemplate;
    notificationTemplate.Id = 1;
    notificationTemplate.TemplateId = 2;
    notificationTemplate.PartnerId = 3;
    notificationTemplate.Name = OptionalNonEmptyString("welcome");
    notificationTemplate.Body = OptionalNonEmptyString("Hi!");
    const mansvc__NotificationTemplate wire = NotificationTemplateToSoap(notificationTemplate);
    // The body goes out as Base64: "Hi!" is sent as "SGkh" and decoded again when read.
    EXPECT_EQ("SGkh", wire.body);
    EXPECT_EQ(notificationTemplate, NotificationTemplateFromSoap(wire));

    mansvc__NotificationTemplate plain = wire;
    plain.body = "not base64!";
    // A body that does not decode as Base64 is read back as its raw text, without an error.
    EXPECT_TRUE(NotificationTemplateFromSoap(plain).Body == std::string("not base64!"));
    NotificationTemplate bodiless = notificationTemplate;
    bodiless.Body = OptionalNonEmptyString();
    // A template without a body is refused on the way out.
    EXPECT_THROW(NotificationTemplateToSoap(bodiless), std::system_error);

    const NotificationTransport transport{4, 3, NotificationTransportType::Smtp, "host=mail"};
    EXPECT_EQ(transport, NotificationTransportFromSoap(NotificationTransportToSoap(transport)));
    mansvc__NotificationTransport odd = NotificationTransportToSoap(transport);
    // Wire transport type 3 is refused with 105 when read.
    odd.type = RecordConverterWireEnum<mansvc__NotificationTransportType>(3);
    EXPECT_EQ(105,
              testsupport::ErrorCodeAndText<Exception>([&] { NotificationTransportFromSoap(odd); }).first);
}

}  // namespace
