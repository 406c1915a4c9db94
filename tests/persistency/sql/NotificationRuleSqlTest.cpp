/*
 * Checks the SQL persistency of notification rules on each back-end: column round-trips, partial
 * modification, per-partner switching off, and removal. The fixture opens the management schema
 * and adds partners 1 to 4 before each test, because rules and inactive rows refer to partners.
 * MakeSqlRule fills every stored member so that a whole-struct comparison checks each column.
 * RuleIds drains a rule iterator into ids and checks along the way that each rule it reads is
 * enabled. Error texts are compared through the ErrorText helper, so their exact wording is part
 * of what is tested.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/NotificationRulePersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// Revision 3 and raw flags 5 are the values that the modify test expects to survive when a change
// leaves them absent.
NotificationRule MakeSqlRule(int32_t partnerId, const std::string& name) {
    NotificationRule rule;
    rule.Name = OptionalNonEmptyString(name);
    rule.Entity = NotificationRuleEntity::Account;
    rule.PartnerId = partnerId;
    rule.Expression = OptionalNonEmptyString("AN > 0");
    rule.Predicate = NotificationRulePredicate::True;
    rule.Schedule = OptionalNonEmptyString("daily");
    rule.TransportType = NotificationTransportType::Smtp;
    rule.TemplateId = 12;
    rule.Recipients = OptionalNonEmptyString("[\"ops@example.com\"]");
    rule.Revision = 3;
    rule.Flags = RuleFlagSet::FromRaw(5);
    rule.StatType = StatisticsType::Backup;
    return rule;
}

// Enabled is not stored, so every rule read back should report true.
std::vector<int32_t> RuleIds(IForwardIterator<NotificationRule>& rows) {
    std::vector<int32_t> ids;
    NotificationRule rule;
    while (rows.Next(rule)) {
        EXPECT_TRUE(rule.Enabled);
        ids.push_back(rule.Id);
    }
    return ids;
}

class NotificationRuleSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        // A skipped back-end has no connection to write to, so partner rows are only added when
        // the test really runs.
        if (IsSkipped()) return;
        for (int32_t partner : {1, 2, 3, 4}) AddPartnerRow(partner);
    }

    // Counts the per-partner switch-off rows, which are the only trace of a disabled pair.
    int64_t InactiveRows() { return QueryInt("SELECT COUNT(*) FROM NotificationInactiveRule"); }
};

TEST_P(NotificationRuleSqlTest, RulesKeepEveryColumnAndReadEnabled) {
    NotificationRulePersistencySql rules(*m_connection);
    NotificationRule rule = MakeSqlRule(1, "Quota");
    rule.Id = 600;
    rule.Enabled = false;  // no column
    // The database assigns the Id and ignores 600; since Enabled has no column, the rule is
    // expected to read back as true.
    rule.Id = rules.AddNotificationRule(rule);
    EXPECT_NE(rule.Id, 600);
    rule.Enabled = true;
    EXPECT_EQ(rules.GetNotificationRule(rule.Id), rule);
    NotificationRule kept = MakeSqlRule(2, "Kept");
    kept.Id = 70;
    // InsertWithId keeps the caller's Id 70 rather than assigning one.
    rules.InsertWithId(kept);
    EXPECT_EQ(rules.GetNotificationRule(70), kept);
    // Only the three defined flag bits are read.
    RunSqlText("UPDATE NotificationRule SET RuleFlags = 13 WHERE Id = 70");
    // 13 is 8 + 4 + 1; with only bits 1, 2 and 4 read, 13 masks to 5.
    EXPECT_EQ(rules.GetNotificationRule(70).Flags.Value().ToRaw(), 5U);
    // The recipients text is JSON that Python's own module reads back.
    EXPECT_EQ(RunPythonOverRows(PeerClientRows("SELECT Recipients FROM NotificationRule WHERE Id = 70"),
                                "import json,sys\nprint(json.loads(open(sys.argv[1]).read())[0])\n"),
              "ops@example.com\n");

    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { rules.GetNotificationRule(42); }),
              "NotificationRule #42 not found in the database.");
    // Only "Quota" belongs to partner 1; "Kept" belongs to partner 2 and is counted only by the
    // enumeration over all rules.
    EXPECT_THAT(RuleIds(*rules.EnumerateNotificationRules(1)), UnorderedElementsAre(rule.Id));
    EXPECT_TRUE(RuleIds(*rules.EnumerateNotificationRules(3)).empty());
    EXPECT_EQ(RuleIds(*rules.EnumerateAllNotificationRules()).size(), 2U);
    NotificationRule unnamed = MakeSqlRule(1, "x");
    unnamed.Name = OptionalNonEmptyString();
    // A rule without a name is refused with std::system_error.
    EXPECT_THROW(rules.AddNotificationRule(unnamed), std::system_error);
}

TEST_P(NotificationRuleSqlTest, ModifyKeepsAbsentRevisionAndFlagsAndThePartner) {
    NotificationRulePersistencySql rules(*m_connection);
    NotificationRule rule = MakeSqlRule(1, "Quota");
    rule.Id = rules.AddNotificationRule(rule);
    NotificationRule change = MakeSqlRule(1, "Renamed");
    change.Id = rule.Id;
    // Clearing Revision and Flags marks them absent, so the modify is expected to leave the stored
    // 3 and 5 in place.
    change.Revision.Reset();
    change.Flags.Reset();
    change.Predicate = NotificationRulePredicate::Changed;
    rules.ModifyNotificationRule(change);
    NotificationRule expected = change;
    expected.Revision = 3;
    expected.Flags = RuleFlagSet::FromRaw(5);
    EXPECT_EQ(rules.GetNotificationRule(rule.Id), expected);
    // A present revision is written, replacing 3 with 4.
    change.Revision = 4;
    rules.ModifyNotificationRule(change);
    EXPECT_EQ(rules.GetNotificationRule(rule.Id).Revision.Value(), 4);

    // The partner is guarded by a database trigger, so the refusal comes back as a
    // TriggerException with the trigger's text.
    change.PartnerId = 2;
    EXPECT_THAT(testsupport::ErrorText<db::TriggerException>([&] { rules.ModifyNotificationRule(change); }),
                HasSubstr("NotificationRule.PartnerId can not be changed."));
    change.Id = 4242;
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { rules.ModifyNotificationRule(change); }),
        "NotificationRule #4242 not found in the database.");
}

TEST_P(NotificationRuleSqlTest, SwitchingOffIsOneRowPerPairAndNeverSilentlyLost) {
    NotificationRulePersistencySql rules(*m_connection);
    NotificationRule rule = MakeSqlRule(1, "Quota");
    rule.Id = 7;
    rules.InsertWithId(rule);
    rules.EnableNotificationRule(7, 3, false);
    // Switching off the same rule and partner pair twice still yields one row.
    rules.EnableNotificationRule(7, 3, false);
    EXPECT_EQ(InactiveRows(), 1);
    EXPECT_TRUE(rules.IsNotificationRuleInactive(7, 3));
    EXPECT_FALSE(rules.IsNotificationRuleInactive(7, 4));
    const InactiveRule row = rules.GetInactiveNotificationRule(7, 3);
    EXPECT_EQ(rules.GetInactiveNotificationRuleById(row.Id), row);
    // A pair with no row reads back as a default-built InactiveRule instead of throwing.
    EXPECT_EQ(rules.GetInactiveNotificationRule(7, 4), InactiveRule{});
    // Switching off for one partner leaves the rule's own Enabled unchanged.
    EXPECT_TRUE(rules.GetNotificationRule(7).Enabled);
    rules.EnableNotificationRule(7, 3, true);
    // Switching on a pair that has no row is accepted without error.
    rules.EnableNotificationRule(7, 3, true);
    EXPECT_FALSE(rules.IsNotificationRuleInactive(7, 3));
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>(
                  [&] { rules.GetInactiveNotificationRuleById(99); }),
              "NotificationInactiveRule #99 not found in the database.");

    // A missing partner or rule is refused on both back-ends, not skipped.
    EXPECT_THROW(rules.EnableNotificationRule(7, 99, false), db::ForeignKeyConstraintException);
    EXPECT_THROW(rules.EnableNotificationRule(99, 3, false), db::ForeignKeyConstraintException);
    // The pair (7, 3) was switched back on and both refused calls wrote nothing, so no row is
    // left.
    EXPECT_EQ(InactiveRows(), 0);
}

TEST_P(NotificationRuleSqlTest, RemovalTakesTheInactiveRowsAlong) {
    NotificationRulePersistencySql rules(*m_connection);
    const int32_t id = rules.AddNotificationRule(MakeSqlRule(1, "Quota"));
    // Partners 2 to 4 each get an inactive row for the new rule, all of which the removal must
    // delete.
    for (int32_t partner : {2, 3, 4}) rules.EnableNotificationRule(id, partner, false);
    rules.RemoveNotificationRule(id);
    EXPECT_EQ(InactiveRows(), 0);
    // Removing an id that is already gone throws, and the message starts with the DELETE query
    // that matched no row.
    EXPECT_THAT(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { rules.RemoveNotificationRule(id); }),
        StartsWith("Entity to delete was not found. Query: DELETE FROM NotificationRule"));
}

// Instantiates every test above once per SQL back-end.
QUINDLE_SQL_BACKENDS(NotificationRuleSqlTest);

}  // namespace
}  // namespace sqltest
