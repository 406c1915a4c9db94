// Notification rules, the partners they are switched off for, and every
// older layout of both tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;
using xbase::test::RunProgram;

// Sets every stored member so the whole-rule comparisons in the first test cover each column;
// Enabled keeps its default, which has to equal what a read gives back for those comparisons to
// hold.
NotificationRule MakeRule(int32_t partnerId, const std::string& name) {
    NotificationRule rule;
    rule.Id = 40;  // ignored on add
    rule.Name = name;
    rule.Entity = NotificationRuleEntity::Account;
    rule.PartnerId = partnerId;
    rule.Expression = "Used > 10";
    rule.Predicate = NotificationRulePredicate::FalseToTrue;
    rule.Schedule = "daily";
    rule.TransportType = NotificationTransportType::Smtp;
    rule.TemplateId = 3;
    rule.Recipients = "ops@x.example";
    rule.Revision = 2;
    // StatType is set from the raw number 1, the same value every converted record in the
    // conversion tests is expected to carry.
    rule.StatType = static_cast<StatisticsType::Enum>(1);
    return rule;
}

// The store is built on the fixture's factory; the second test adds a rule without calling Open,
// so adding has to work on a store that was never opened.
class NotificationRuleTest : public FolderFixture {
protected:
    NotificationRulePersistencyCodeBase m_rules{m_factory};
};

// Ids come from the store, not from the rule: the three adds return 1, 2 and 3 in order, although
// each rule carries Id 40.
TEST_F(NotificationRuleTest, RulesRoundTripAndEnabledIsNotStored) {
    m_rules.Open(nullptr);
    EXPECT_EQ(m_rules.AddNotificationRule(MakeRule(5, "quota")), 1);
    NotificationRule unrevised = MakeRule(6, "other");
    // An absent Revision is written as 0, so rule 2 reads back with a present Revision of 0 rather
    // than an absent one.
    unrevised.Revision = OptionalValue<int32_t>();
    // Enabled is not a stored column: false goes in and true comes out.
    unrevised.Enabled = false;
    EXPECT_EQ(m_rules.AddNotificationRule(unrevised), 2);
    EXPECT_EQ(m_rules.AddNotificationRule(MakeRule(5, "second")), 3);

    NotificationRule expected = MakeRule(5, "quota");
    expected.Id = 1;
    EXPECT_EQ(m_rules.GetNotificationRule(1), expected);
    const NotificationRule other = m_rules.GetNotificationRule(2);
    EXPECT_TRUE(other.Enabled);
    EXPECT_EQ(other.Revision, OptionalValue<int32_t>(0));

    // Only Flags and Schedule differ from the stored rule; comparing the whole rule afterwards
    // shows Modify wrote them and kept every other member.
    NotificationRule change = expected;
    change.Flags = RuleFlagSet::FromRaw(5);
    change.Schedule = "hourly";
    m_rules.ModifyNotificationRule(change);
    EXPECT_EQ(m_rules.GetNotificationRule(1), change);

    // Enumerating by partner keeps record order and skips rule 2, which belongs to partner 6,
    // giving ids 1 and 3.
    std::vector<int32_t> ofFive;
    for (const auto& r : Drain(*m_rules.EnumerateNotificationRules(5))) ofFive.push_back(r.Id);
    EXPECT_EQ(ofFive, (std::vector<int32_t>{1, 3}));
    EXPECT_TRUE(Drain(*m_rules.EnumerateNotificationRules(7)).empty());
    EXPECT_EQ(Drain(*m_rules.EnumerateAllNotificationRules()).size(), 3u);

    NotificationRule missing = MakeRule(5, "x");
    missing.Id = 9;
    // Get and Modify report the same missing id with different texts: Get's has no final full
    // stop, Modify's ends with one.
    const Failure get = CatchFailure([&] { m_rules.GetNotificationRule(9); });
    const Failure modify = CatchFailure([&] { m_rules.ModifyNotificationRule(missing); });
    EXPECT_EQ(get.code, 1800);
    EXPECT_EQ(get.message, "Notification rule #9 not found in the database");
    EXPECT_EQ(modify.message, "Notification rule #9 not found in the database.");
    // An unnamed rule is refused, and the unchanged count of three shows the refused add left no
    // record behind.
    NotificationRule unnamed = MakeRule(5, "x");
    unnamed.Name = OptionalNonEmptyString();
    CatchFailure([&] { m_rules.AddNotificationRule(unnamed); }, true);
    EXPECT_EQ(Drain(*m_rules.EnumerateAllNotificationRules()).size(), 3u);
}

// Each call with false records one inactive entry per rule and partner pair; traced: (rule, 8)
// gets id 1, the repeat adds nothing, (rule, 9) gets 2, (77, 8) gets 3, and enabling (rule, 10),
// which has no entry, adds nothing, so three entries remain.
TEST_F(NotificationRuleTest, InactiveEntriesPerPartnerGoWithTheirRule) {
    const int32_t rule = m_rules.AddNotificationRule(MakeRule(5, "quota"));
    m_rules.EnableNotificationRule(rule, 8, false);
    m_rules.EnableNotificationRule(rule, 8, false);
    m_rules.EnableNotificationRule(rule, 9, false);
    m_rules.EnableNotificationRule(77, 8, false);  // no such rule: recorded all the same
    m_rules.EnableNotificationRule(rule, 10, true);
    EXPECT_EQ(Drain(*m_rules.EnumerateAllInactiveNotificationRules()).size(), 3u);
    EXPECT_TRUE(m_rules.IsNotificationRuleInactive(rule, 8));
    EXPECT_EQ(m_rules.GetInactiveNotificationRule(rule, 9), (InactiveRule{2, rule, 9}));
    // A pair without an entry is not an error here: the lookup returns a default InactiveRule.
    EXPECT_EQ(m_rules.GetInactiveNotificationRule(rule, 10), InactiveRule{});
    EXPECT_EQ(m_rules.GetInactiveNotificationRuleById(3), (InactiveRule{3, 77, 8}));
    // Lookup by id, unlike lookup by pair, fails when nothing matches, and its text ends with a
    // full stop.
    EXPECT_EQ(CatchFailure([&] { m_rules.GetInactiveNotificationRuleById(4); }).message,
              "Inactive rule #4 not found in the database.");

    // Enabling a pair that has an entry deletes that entry.
    m_rules.EnableNotificationRule(rule, 8, true);
    EXPECT_FALSE(m_rules.IsNotificationRuleInactive(rule, 8));
    // Removing a rule takes its remaining entry (rule, 9) with it, while the entry of the unknown
    // rule 77 stays.
    m_rules.RemoveNotificationRule(rule);
    EXPECT_FALSE(m_rules.IsNotificationRuleInactive(rule, 9));
    EXPECT_TRUE(m_rules.IsNotificationRuleInactive(77, 8));
    // A second removal of the same rule fails with the not-found code 1800.
    EXPECT_EQ(CatchFailure([&] { m_rules.RemoveNotificationRule(rule); }).code, 1800);
}

// The layouts of "notification_rule", oldest first.
std::unique_ptr<TableStructure> RuleLayout(int version, const char* lastName = "StatType") {
    // Version 0 is the ten base fields; each higher version appends one more Int32 from the list
    // below, in order, so version 2 has twelve fields ending in Rev and Flags; passing "Stat_Type"
    // as the last name builds the layout the rename step produces.
    std::vector<FieldInfo> fields = {
        FieldInfo("Id", FieldInfo::Int32),        FieldInfo("Name", FieldInfo::Character, 52),
        FieldInfo("Entity", FieldInfo::Int32),    FieldInfo("Expr", FieldInfo::Memo),
        FieldInfo("Pred", FieldInfo::Int32),      FieldInfo("Schedule", FieldInfo::Character, 52),
        FieldInfo("Transport", FieldInfo::Int32), FieldInfo("PartnerId", FieldInfo::Int32),
        FieldInfo("TemplateId", FieldInfo::Int32), FieldInfo("Rcpt", FieldInfo::Memo)};
    const char* later[] = {"Rev", "Flags", lastName};
    for (int i = 0; i < version; ++i) fields.emplace_back(later[i], FieldInfo::Int32);
    return MakeStructure(fields);
}

// Writes records with Ids 1 to count and leaves Entity, Pred, Transport and TemplateId unset;
// StatType gets 1 for the first convertedAlready records, 3 for the last and 0 otherwise, so count
// 3 with convertedAlready 1 writes 1, 0, 3.
void FillOldRules(CodeBaseTable& table, int version, int count, int convertedAlready = 0) {
    for (int i = 1; i <= count; ++i) {
        auto append = table.Append(TableEditOptions{});
        table.SetInt32("Id", i);
        table.SetString("Name", "rule" + std::to_string(i));
        table.SetMemoValue("Expr", "x > " + std::to_string(i));
        table.SetString("Schedule", "daily");
        table.SetMemoValue("Rcpt", "a@x.example");
        table.SetInt32("PartnerId", 4);
        if (version >= 1) table.SetInt32("Rev", 6);
        if (version >= 2) table.SetInt32("Flags", 2);
        // A cut in-place run leaves its first records converted already.
        if (version >= 3) table.SetInt32("StatType", i <= convertedAlready ? 1 : (i == count ? 3 : 0));
        append->Commit();
    }
    // Deletes the record the table is on after the loop, the last one appended, which is why every
    // conversion expects two live rules.
    table.DeleteRecord();
}

// For each of the four older layouts the file is written, reopened through the store and read
// back: missing columns get the expected values (Revision 1 before Rev existed, Flags 0 before
// Flags existed), and StatType ends as 1 in all layouts, including the 0 written into the version
// 3 layout.
TEST(NotificationRuleConversionTest, EveryOlderLayoutReachesTheCurrentOne) {
    const char* fingerprints[] = {"D148B57FFF8E526AE9E7", "7DDD5045885FF1F34C4F", "FB42B4143BA748054CFE",
                                  "C612EC3FEFF4EBD35FC1"};
    struct Expected {
        int32_t rev;
        uint32_t flags;
        int32_t statType;
    };
    const Expected expected[] = {{1, 0, 1}, {6, 0, 1}, {6, 2, 1}, {6, 2, 1}};
    for (int version = 0; version < 4; ++version) {
        SCOPED_TRACE(version);
        const auto layout = RuleLayout(version);
        // The fingerprint is checked before any file is written, so a layout built wrongly stops
        // this iteration instead of testing an unrecognized structure.
        ASSERT_EQ(ComputeTableFingerprint(*layout), fingerprints[version]);
        TempFolder folder;
        WithTable(folder.Path().string(), "notification_rule", layout.get(),
                  [&](CodeBaseTable& table) { FillOldRules(table, version, 3); });
        CodeBaseTableFactory factory(folder.Path().string());
        NotificationRulePersistencyCodeBase rules(factory);
        rules.Open(nullptr);
        // Only two of the three records come back, since enumeration skips the deleted one.
        const auto all = Drain(*rules.EnumerateAllNotificationRules());
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].Revision, OptionalValue<int32_t>(expected[version].rev));
        EXPECT_EQ(all[0].Flags.Value().ToRaw(), expected[version].flags);
        EXPECT_EQ(all[0].StatType, expected[version].statType);
        EXPECT_EQ(all[1].Name, OptionalNonEmptyString("rule2"));
        EXPECT_EQ(all[1].Expression, OptionalNonEmptyString("x > 2"));
        // The deleted third record came along: its Id stays taken.
        EXPECT_EQ(rules.AddNotificationRule(MakeRule(4, "new")), 4);
    }
}

// The rename step converts inside the file record by record; a run cut
// after any record is run again from the start by the next open.
TEST(NotificationRuleConversionTest, TheInPlaceRenameGivesOneResultWhereverItWasCut) {
    // cut counts how many leading records already hold the converted StatType of 1, from none up
    // to all three.
    const auto layout = RuleLayout(3);
    for (int cut = 0; cut <= 3; ++cut) {
        SCOPED_TRACE(cut);
        TempFolder folder;
        WithTable(folder.Path().string(), "notification_rule", layout.get(),
                  [&](CodeBaseTable& table) { FillOldRules(table, 3, 3, cut); });
        // Opening twice shows that a second open over a converted file reads the same values and
        // leaves them as they are.
        for (int open = 0; open < 2; ++open) {
            CodeBaseTableFactory factory(folder.Path().string());
            NotificationRulePersistencyCodeBase rules(factory);
            rules.Open(nullptr);
            const auto all = Drain(*rules.EnumerateAllNotificationRules());
            ASSERT_EQ(all.size(), 2u);
            EXPECT_EQ(all[0].StatType, 1);
            EXPECT_EQ(all[1].StatType, 1);
        }
        // After both opens the file carries the renamed Stat_Type column, whatever cut was.
        EXPECT_EQ(FileFingerprint(folder.Path().string(), "notification_rule"),
                  ComputeTableFingerprint(*RuleLayout(3, "Stat_Type")));
    }
}

// The old inactive file has no Id column; conversion adds one and numbers the records 1, 2, 3 in
// record order, and the second run, in a fresh folder, starts again from 1.
TEST(NotificationRuleConversionTest, OldInactiveFilesAreNumberedFromOneEachAndPythonDbfReadsThem) {
    const auto old = MakeStructure({FieldInfo("RuleId", FieldInfo::Int32), FieldInfo("PartnerId", FieldInfo::Int32)});
    ASSERT_EQ(ComputeTableFingerprint(*old), "A599D247057C0678EA06");
    for (int run = 0; run < 2; ++run) {
        TempFolder folder;
        WithTable(folder.Path().string(), "notification_inactive_rule", old.get(), [](CodeBaseTable& table) {
            for (int32_t i = 0; i < 3; ++i) {
                auto append = table.Append(TableEditOptions{});
                table.SetInt32("RuleId", 10 + i);
                table.SetInt32("PartnerId", 20 + i);
                append->Commit();
            }
        });
        {
            CodeBaseTableFactory factory(folder.Path().string());
            NotificationRulePersistencyCodeBase rules(factory);
            rules.Open(nullptr);
            const auto all = Drain(*rules.EnumerateAllInactiveNotificationRules());
            ASSERT_EQ(all.size(), 3u);
            EXPECT_EQ(all[0], (InactiveRule{1, 10, 20})) << "run " << run;
            EXPECT_EQ(all[2], (InactiveRule{3, 12, 22})) << "run " << run;
        }
        // The stored file is copied under a .dbf name before the external reader opens it.
        std::filesystem::copy_file(folder.File("notification_inactive_rule.d"), folder.File("inactive.dbf"));
        int exitCode = -1;
        // The script uses the python dbf library to print the field names and then each record's
        // three values, so the check covers the file as another reader sees it, including the
        // added id column in first place.
        const std::string output =
            RunProgram({"/usr/bin/python3", "-c",
                        "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
                        "print(','.join(t.field_names))\n"
                        "for r in t: print(r.id, r.ruleid, r.partnerid)\n",
                        folder.File("inactive.dbf")},
                       &exitCode);
        // On a failed run the script output, carrying any error from the interpreter, is printed
        // with the assertion.
        ASSERT_EQ(exitCode, 0) << output;
        EXPECT_EQ(output, "id,ruleid,partnerid\n1 10 20\n2 11 21\n3 12 22\n");
    }
}

}  // namespace
