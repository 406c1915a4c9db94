#include "model/NotificationRule.h"

#include <gtest/gtest.h>

#include "tests/support/AssertionRecorder.h"

namespace {

TEST(NotificationRuleTest, Defaults) {
    const NotificationRule rule;
    EXPECT_TRUE(rule.Enabled);
    EXPECT_TRUE(rule.Revision.IsPresent());
    EXPECT_EQ(rule.Revision.Value(), 0);
    EXPECT_TRUE(rule.Flags.IsPresent());
    EXPECT_EQ(rule.Flags.Value().ToRaw(), 1u);
    EXPECT_FALSE(rule.Name.IsSpecified());
    EXPECT_FALSE(rule.Expression.IsSpecified());
    EXPECT_FALSE(rule.Schedule.IsSpecified());
    EXPECT_FALSE(rule.Recipients.IsSpecified());
    EXPECT_EQ(rule.StatType, StatisticsType::Undefined);
    EXPECT_EQ(NotificationTransport().Type, NotificationTransportType::Undefined);
    EXPECT_EQ(RuleFlags::SelectedForRegistrationName, "SelectedForRegistration");
    EXPECT_EQ(RuleFlags::EventBasedName, "EventBased");
}

struct TextCase {
    int32_t value;
    const char* text;
    bool asserts;
};

template <typename Enum>
void CheckTexts(std::string (*toText)(Enum), const std::vector<TextCase>& cases,
                const char* assertion) {
    testsupport::AssertionRecorder recorder;
    for (const TextCase& c : cases) {
        std::string text;
        const auto seen =
            testsupport::AssertionsOf(recorder, [&] { text = toText(static_cast<Enum>(c.value)); });
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_EQ(seen, c.asserts ? std::vector<std::string>{assertion}
                                  : std::vector<std::string>{})
            << c.value;
    }
}

TEST(NotificationTextsTest, Entity) {
    CheckTexts<NotificationRuleEntity::Enum>(
        &NotificationRuleEntityToString,
        {{0, "Undefined", false},
         {1, "Account", false},
         {2, "Partner", false},
         {3, "Storage", false},
         {4, "User", false},
         {5, "PartnerWithAccounts", false},
         {6, "Undefined", true},
         {-1, "Undefined", true}},
        "!\"Unknown notification rule entity\"");
}

TEST(NotificationTextsTest, Predicate) {
    CheckTexts<NotificationRulePredicate::Enum>(
        &NotificationRulePredicateToString,
        {{0, "Undefined", false},
         {1, "New", false},
         {2, "Deleted", false},
         {3, "True", false},
         {4, "False", false},
         {5, "Changed", false},
         {6, "TrueToFalse", false},
         {7, "FalseToTrue", false},
         {8, "Undefined", true}},
        "!\"Unknown notification rule predicate\"");
}

TEST(NotificationTextsTest, TransportType) {
    CheckTexts<NotificationTransportType::Enum>(&NotificationTransportTypeToString,
                                                {{0, "Undefined", true},
                                                 {1, "Smtp", false},
                                                 {2, "Amazon SES", false},
                                                 {3, "Undefined", true}},
                                                "false");
}

}  // namespace
