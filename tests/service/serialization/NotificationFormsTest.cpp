/*
 * Covers notification rules, templates, transports and inactive rules. A rule writes every member
 * in alphabetical key order with its defaults spelled out, and the default rule's text must
 * survive a read and a re-write unchanged. Reading a rule without Revision or Flags asserts once
 * for each and leaves them not present. Flag and predicate names follow the shared rules for
 * Undefined, Count and renamed values.
 */
#include <gtest/gtest.h>

#include "service/serialization/NotificationJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

// The text a default NotificationRule writes. Flags is null because the default flag set sends
// nothing.
const char kDefaultRuleText[] =
    R"({"Enabled":true,"Entity":"Undefined","Expression":null,"Flags":null,"Id":0,"Name":null,"PartnerId":0,)"
    R"("Predicate":"Undefined","Recipients":null,"Revision":0,"Schedule":null,"StatType":"Undefined",)"
    R"("TemplateId":0,"TransportType":"Undefined"})";

// Position 0 of a default rule has no meaning: it is never sent, and a
// rule read back holds only what the service named.
TEST(NotificationFormsTest, DefaultRuleSendsNoFlags) {
    EXPECT_EQ(Written(NotificationRule(), NotificationRuleJson::Write), kDefaultRuleText);
    NotificationRule back;
    NotificationRuleJson::Read(Parse(kDefaultRuleText), back);
    // A null Flags is read as present but empty, and that state writes back to the same null.
    EXPECT_TRUE(back.Flags.IsPresent());
    EXPECT_TRUE(back.Flags.Value().None());
    EXPECT_EQ(Written(back, NotificationRuleJson::Write), kDefaultRuleText);
}

TEST(NotificationFormsTest, FullRuleRoundTrips) {
    NotificationRule rule;
    rule.Id = 5;
    rule.Name = "n";
    rule.Entity = NotificationRuleEntity::PartnerWithAccounts;
    rule.PartnerId = 6;
    rule.Expression = "a > 1";
    rule.Predicate = NotificationRulePredicate::Deleted;
    rule.Schedule = "daily";
    rule.TransportType = NotificationTransportType::AmazonSes;
    rule.TemplateId = 7;
    rule.Recipients = "x@y";
    rule.Revision = 3;
    rule.Enabled = false;
    // The flags are set in one order but written in the other, SelectedForRegistration first, so
    // output order does not follow the Set calls.
    rule.Flags = RuleFlagSet().Set(RuleFlags::EventBased).Set(RuleFlags::SelectedForRegistration);
    rule.StatType = StatisticsType::Restore;
    const std::string text = Written(rule, NotificationRuleJson::Write);
    // The Deleted predicate is written as Deleted_Deprecated.
    EXPECT_EQ(text,
              R"({"Enabled":false,"Entity":"PartnerWithAccounts","Expression":"a > 1",)"
              R"("Flags":["SelectedForRegistration","EventBased"],"Id":5,"Name":"n","PartnerId":6,)"
              R"("Predicate":"Deleted_Deprecated","Recipients":"x@y","Revision":3,"Schedule":"daily",)"
              R"("StatType":"Restore","TemplateId":7,"TransportType":"AmazonSes"})");
    NotificationRule back;
    NotificationRuleJson::Read(Parse(text), back);
    EXPECT_EQ(back, rule);
}

TEST(NotificationFormsTest, AbsentRevisionAndFlagsReset) {
    testsupport::AssertionRecorder recorder;
    NotificationRule rule;
    // The missing Revision and Flags each raise the !native.IsSpecified() assertion once, yet the
    // read goes on: Id is set and Enabled keeps its default of true.
    EXPECT_EQ(
        testsupport::AssertionsOf(recorder, [&] { NotificationRuleJson::Read(Parse(R"({"Id":5})"), rule); }),
        (std::vector<std::string>{"!native.IsSpecified()", "!native.IsSpecified()"}));
    EXPECT_EQ(rule.Id, 5);
    EXPECT_TRUE(rule.Enabled);
    EXPECT_FALSE(rule.Revision.IsPresent());
    EXPECT_FALSE(rule.Flags.IsPresent());
}

TEST(NotificationFormsTest, FlagsAndPredicates) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        const char* text;
        uint32_t flags;
        int32_t predicate;
        size_t assertions;
    };
    // Revision is present in every case, so only Flags and Predicate can assert. Two flags give
    // raw 6, and Undefined asserts once. Plain Deleted is not a known name, so it asserts and
    // leaves 0. Deleted_Deprecated reads as 2 and Count as 8.
    const Case cases[] = {
        {R"({"Revision":1,"Flags":["EventBased","SelectedForRegistration"]})", 6, 0, 0},
        {R"({"Revision":1,"Flags":["Undefined"]})", 0, 0, 1},
        {R"({"Revision":1,"Flags":[],"Predicate":"Deleted"})", 0, 0, 1},
        {R"({"Revision":1,"Flags":[],"Predicate":"Deleted_Deprecated"})", 0, 2, 0},
        {R"({"Revision":1,"Flags":[],"Predicate":"Count"})", 0, 8, 0},
    };
    for (const Case& c : cases) {
        // A default rule: its position 0 does not survive a present "Flags".
        NotificationRule rule;
        EXPECT_EQ(
            testsupport::AssertionsOf(recorder, [&] { NotificationRuleJson::Read(Parse(c.text), rule); })
                .size(),
            c.assertions)
            << c.text;
        EXPECT_EQ(rule.Flags.Value().ToRaw(), c.flags) << c.text;
        EXPECT_EQ(rule.Predicate, c.predicate) << c.text;
    }
    NotificationRule rule;
    EXPECT_EQ(
        testsupport::ErrorText([&] { NotificationRuleJson::Read(Parse(R"({"Flags":["Count"]})"), rule); }),
        R"(JsonRpc: Key "Flags" was not parsed: invalid bitset<N> position)");
    EXPECT_EQ(
        testsupport::ErrorText([&] { NotificationRuleJson::Read(Parse(R"({"Enabled":"yes"})"), rule); }),
        R"(JsonRpc: Key "Enabled" was not parsed: JsonRpc: Bool value is expected)");
    // A single string where an array is expected throws instead of being taken as one flag.
    EXPECT_EQ(
        testsupport::ErrorText([&] { NotificationRuleJson::Read(Parse(R"({"Flags":"EventBased"})"), rule); }),
        R"(JsonRpc: Key "Flags" was not parsed: JsonRpc: Array value is expected.)");
}

TEST(NotificationFormsTest, TemplatesTransportsAndInactiveRules) {
    NotificationTemplate empty;
    // An empty template writes null for its unset Body and Name but 0 for its numeric members.
    EXPECT_EQ(Written(empty, NotificationTemplateJson::Write),
              R"({"Body":null,"Id":0,"Name":null,"PartnerId":0,"TemplateId":0})");
    NotificationTemplate filled{1, 2, "t", 3, "body"};
    const std::string text = Written(filled, NotificationTemplateJson::Write);
    NotificationTemplate back;
    NotificationTemplateJson::Read(Parse(text), back);
    EXPECT_EQ(back, filled);
    // A second read with an empty Body leaves Body unspecified, while Name keeps "t" from the
    // earlier read, so members missing from the form are left as they were.
    NotificationTemplateJson::Read(Parse(R"({"Body":""})"), back);
    EXPECT_FALSE(back.Body.IsSpecified());
    EXPECT_EQ(back.Name.Get(), "t");

    // A transport writes an empty Parameters as "" rather than null.
    NotificationTransport transport{4, 5, NotificationTransportType::AmazonSes, ""};
    EXPECT_EQ(Written(transport, NotificationTransportJson::Write),
              R"({"Id":4,"Parameters":"","PartnerId":5,"Type":"AmazonSes"})");
    NotificationTransport readTransport;
    NotificationTransportJson::Read(Parse(R"({"Type":"Smtp","Parameters":"host=a"})"), readTransport);
    // Id and PartnerId, absent from the form, stay at zero.
    EXPECT_EQ(readTransport, (NotificationTransport{0, 0, NotificationTransportType::Smtp, "host=a"}));

    NotificationInactiveRule inactive;
    NotificationInactiveRuleJson::Read(Parse(R"({"RuleId":8,"PartnerId":9})"), inactive);
    // The first member, absent from the form, stays 0.
    EXPECT_EQ(inactive, (NotificationInactiveRule{0, 8, 9}));

    Json::Value parameter;
    JsonSerialization::WriteNotificationTransportType(NotificationTransportType::Smtp, parameter);
    EXPECT_EQ(parameter.asString(), "Smtp");
}

}  // namespace
