#include "model/PartnerEnumerations.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/AssertionRecorder.h"

namespace {

// One two-way partner enumeration under test.
struct TwoWayTable {
    const char* assertion;
    std::function<std::string(int32_t)> toText;
    std::function<int32_t(const std::string&)> fromText;
    std::vector<std::string> names;  // index = value; names[0] is "Undefined"
};

std::vector<TwoWayTable> Tables() {
    return {
        {"!\"Unknown partner level\"",
         [](int32_t v) { return PartnerLevelToString(static_cast<PartnerLevel::Enum>(v)); },
         [](const std::string& t) { return static_cast<int32_t>(PartnerLevelFromString(t)); },
         {"Undefined", "Root", "SubRoot", "Distributor", "SubDistributor", "Reseller",
          "EndCustomer", "Site"}},
        {"!\"Unknown partner state\"",
         [](int32_t v) { return PartnerStateToString(static_cast<PartnerState::Enum>(v)); },
         [](const std::string& t) { return static_cast<int32_t>(PartnerStateFromString(t)); },
         {"Undefined", "Registered", "InProduction", "Rejected", "InTrial", "NotActive",
          "WaitingForProduction", "Expired"}},
        {"!\"Unknown partner origin\"",
         [](int32_t v) {
             return PartnerOriginToString(static_cast<PartnerRegistrationOrigin::Enum>(v));
         },
         [](const std::string& t) { return static_cast<int32_t>(PartnerOriginFromString(t)); },
         {"Undefined", "Domestic", "ExternalWeb", "IntegrationApi"}},
    };
}

TEST(PartnerEnumerationsTest, EveryValueRoundTripsWithoutAssertion) {
    testsupport::AssertionRecorder recorder;
    for (const TwoWayTable& table : Tables()) {
        for (std::size_t value = 0; value < table.names.size(); ++value) {
            EXPECT_EQ(table.toText(static_cast<int32_t>(value)), table.names[value]);
            EXPECT_EQ(table.fromText(table.names[value]), static_cast<int32_t>(value));
        }
    }
    EXPECT_TRUE(recorder.Expressions().empty());
}

TEST(PartnerEnumerationsTest, ValuesOutsideTheTableAssertOnceAndGiveUndefined) {
    testsupport::AssertionRecorder recorder;
    for (const TwoWayTable& table : Tables()) {
        const std::vector<std::string> once{table.assertion};
        for (const int32_t value : {static_cast<int32_t>(table.names.size()), -1, 1000}) {
            std::string text;
            EXPECT_EQ(testsupport::AssertionsOf(recorder, [&] { text = table.toText(value); }), once)
                << value;
            EXPECT_EQ(text, "Undefined");
        }
    }
}

TEST(PartnerEnumerationsTest, UnknownTextsAssertOnceAndGiveZero) {
    testsupport::AssertionRecorder recorder;
    for (const TwoWayTable& table : Tables()) {
        const std::vector<std::string> once{table.assertion};
        std::string lower = table.names[1];
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& text : {lower, std::string(), table.names[1] + " ",
                                        std::string("undefined")}) {
            int32_t value = -5;
            EXPECT_EQ(testsupport::AssertionsOf(recorder, [&] { value = table.fromText(text); }), once)
                << "'" << text << "'";
            EXPECT_EQ(value, 0) << text;
        }
    }
}

TEST(PartnerFieldTypeTest, NamesAndValuesOutside) {
    testsupport::AssertionRecorder recorder;
    EXPECT_EQ(PartnerFieldTypeToString(PartnerFieldType::Name), "Name");
    EXPECT_EQ(PartnerFieldTypeToString(PartnerFieldType::Memo), "Memo");
    EXPECT_EQ(PartnerFieldTypeToString(static_cast<PartnerFieldType::Enum>(18)), "Memo");
    EXPECT_EQ(PartnerFieldTypeToString(PartnerFieldType::Uid), "Uid");
    EXPECT_TRUE(recorder.Expressions().empty());
    for (const int value : {22, -1}) {
        std::string text;
        EXPECT_EQ(testsupport::AssertionsOf(
                      recorder,
                      [&] { text = PartnerFieldTypeToString(static_cast<PartnerFieldType::Enum>(value)); }),
                  std::vector<std::string>{"!\"Unknown partner field type\""});
        EXPECT_EQ(text, "Undefined");
    }
}

TEST(PartnerSetsTest, WidthsFollowTheEnumerations) {
    PartnerFieldSet fields;
    fields.Set(PartnerFieldType::Name).Set(PartnerFieldType::Uid);
    EXPECT_EQ(fields.ToRaw(), 1u | (1u << 21));
    EXPECT_THROW(fields.Set(PartnerFieldType::Count), std::out_of_range);
    EXPECT_THROW(PartnerServiceTypeSet().Set(PartnerServiceType::Count), std::out_of_range);
    EXPECT_THROW(PartnerFlagSet().Set(PartnerFlag::Count), std::out_of_range);
    EXPECT_NO_THROW(PartnerPrivateFlagSet().Set(PartnerPrivateFlag::TeamViewerCompany));
}

}  // namespace
