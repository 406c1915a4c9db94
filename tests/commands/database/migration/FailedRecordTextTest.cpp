// The real program names a record it cannot migrate by the record's text
// form, on the console and in the log: every table is migrated once, its
// step mark is dropped, and the rerun meets each record's key in the target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeEnvironmentPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/StoragePersistencyCodeBase.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ProgramRun.h"

namespace {

using migrationtest::MigrationProgramFolder;
using ::testing::HasSubstr;
using ::testing::Not;

// Time limit in milliseconds passed to each child program's Wait.
constexpr int kFailedRecordRunMs = 120000;

// Wraps text as the NameText type that several record fields take.
NameText FailedRecordName(const std::string& text) { return NameText(OptionalNonEmptyString(text)); }

// How a case makes its record fail.
enum class FailedRecordCause {
    // The table is migrated, its step no longer counts as done, and the
    // rerun writes the record again over its own key.
    KeyTaken,
    // The record refers to a row of a table that is not migrated.
    ReferenceMissing,
    // A column that needs a value gets none.
    ValueMissing,
};

// One row of the table-driven test: the table to migrate, the console topic of its errors, how the
// record is made to fail, how to write it into the source store, and the record text expected.
struct FailedRecordCase {
    const char* table;
    const char* topic;
    FailedRecordCause cause;
    // Called with a factory on the source folder before the failing run; the account case's lambda
    // does nothing, so it relies on the account written at the start of the test.
    std::function<void(const CodeBaseTableFactory&)> write;
    // The record's text as the console shows it.
    std::string expected;
};

// All cases write into the same db folder in turn, so records from earlier cases stay there, and
// each run migrates only its own table.
std::vector<FailedRecordCase> FailedRecordCases() {
    return {
        {"account", "Account", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory&) {},
         "AccountAggregateInfo(Account: { id=1 name=\"account1\" password=\"**\" token=\"******\" partnerId=5 "
         "productId=0 locationId=0 creationTime=1 expirationTime=2000000000 expectedBackupSize=0 flags=000 features=\"\" "
         "storageId=0 storageLocationId=0 ownUserId=0 removalTime=1970-01-01 00:00:00 })"},
        {"account_node", "AccountNode", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory& tables) {
             AccountNodePersistencyCodeBase nodes(tables, true);
             AccountNodeInfo node;
             node.Id = 4;
             node.AccountId = 1;
             node.StorageNodeId = 7;
             node.StorageNodeGuid = "g7";
             node.NodeRole = StorageNodeRole::Reserve;
             // Locked alone shows as flags=1 in the expected text.
             node.Flags = AccountNodeFlagSet().Set(AccountNodeFlags::Locked);
             // A value beyond 32 bits, so the expected reservedStorage=5000000000 shows that it
             // prints in full.
             node.ReservedStorage_Obsolete = int64_t{5000000000};
             nodes.StoreWithId(node);
             nodes.Flush();
         },
         "{ id=4 accountId=1 storageNodeId=7 storageNodeGuid=g7 nodeRole=Reserve flags=1 priority=0 "
         "reservedStorage=5000000000 }"},
        {"user", "User", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory& tables) {
             UserPersistencyCodeBase users(tables);
             UserInfo user;
             user.Id = 3;
             user.PartnerId = 2;
             user.Name = FailedRecordName("bob");
             // A secret: the expected text masks its seven characters as seven asterisks, and the
             // test checks that the clear text never reaches the console.
             user.Password = FailedRecordName("hunter2");
             // Technical and NonInteractive together print as flags=100010000.
             user.Flags = UserFlagSet().Set(UserFlags::Technical).Set(UserFlags::NonInteractive);
             users.StoreWithId(user, false);
             users.Flush();
         },
         "{ id=3 partnerId=2 name=\"bob\" password=\"*******\" roleId=0 flags=100010000 }"},
        {"storage", "Storage", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory& tables) {
             StoragePersistencyCodeBase storages(tables, true);
             StorageInfo storage;
             // AddStorage assigns the id, which shows as id=1 in the expected text.
             storage.Name = FailedRecordName("north");
             storage.PartnerId = 2;
             storage.LocationId = 3;
             // Only the full trigger is set, so NodeEmptierTrigger prints empty.
             storage.NodeFullTrigger = std::string("US > 90");
             storages.AddStorage(storage);
         },
         "{ id=1 name=\"north\" partnerId=2 locationId=3 NodeEmptierTrigger=\"\" NodeFullTrigger=\"US > 90\" }"},
        {"storage_node", "StorageNode", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory& tables) {
             StorageNodePersistencyCodeBase nodes(tables, true);
             StorageNodeInfo node;
             node.Id = 5;
             node.LocationId = 2;
             node.CommonInfo.StorageId = 1;
             node.CommonInfo.Name = FailedRecordName("node5");
             node.CommonInfo.Family = FailedRecordName("family");
             node.CommonInfo.User = FailedRecordName("admin");
             // Its 13 characters appear as 13 asterisks in the expected text.
             node.CommonInfo.Password = FailedRecordName("node password");
             node.CommonInfo.Host = FailedRecordName("10.0.0.5");
             // Online alone prints as state=001.
             node.StateInfo.State = StorageNodeStateSet().Set(StorageNodeState::Online);
             // The largest int64 value, which checks that usedStorage prints without truncation.
             node.StateInfo.UsedStorage = int64_t{9223372036854775807};
             nodes.InsertStorageNode(node);
         },
         "{ id=5 locationId=2 activeAccounts=0 totalAccounts=0 commonInfo={ storageId=1 name=\"node5\" "
         "family=\"family\" user=\"admin\" password=\"*************\" host=\"10.0.0.5\" path=\"\" gatewayHost=\"\" } "
         "stateInfo={ state=001 usedStorage=9223372036854775807 totalStorage=0 privilegedStorage=0 } }"},
        {"storage_node_environment", "StorageNodeEnvironment", FailedRecordCause::ReferenceMissing,
         [](const CodeBaseTableFactory& tables) {
             StorageNodeEnvironmentPersistencyCodeBase environments(tables);
             StorageNodeEnvironmentInfo environment;
             // Refers to storage node 5 in a table this run does not migrate, and this case keeps
             // foreign key checks on, so the reference fails.
             environment.StorageNodeId = 5;
             environment.StorageNodeVersion = "7.1.2 Linux";
             environment.Timestamp = UnixTime::FromSeconds(1551441605);
             environments.AddStorageNodeEnvironment(environment);
         },
         "StorageNodeEnvironmentInfo(StorageNodeId: 5, StorageNodeVersion: 7.1.2 Linux, Intention: 0, Timestamp: "
         "2019-03-01 12:00:05)"},
        {"multipurpose_token", "MultiPurposeToken", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory& tables) {
             MultiPurposeTokenPersistencyCodeBase tokens(tables);
             MultiPurposeTokenInfo token;
             // A 16-character secret, masked as 16 asterisks in the expected text.
             token.Token.TokenString = "reinstall-secret";
             // Prints as TokenType: 1.
             token.Token.TokenType = MultipurposeTokenType::ReinstallationPassphrase;
             token.CreationTime = UnixTime::FromSeconds(1551441605);
             token.Params = "p=1";
             tokens.AddMultiPurposeToken(token);
         },
         "MultiPurposeTokenInfo(Token: MultiPurposeToken(TokenString: ****************, TokenType: 1), CreationTime: "
         "2019-03-01 12:00:05, Params: p=1)"},
        {"user_view", "UserSettings", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory& tables) {
             CustomUserSettingsPersistencyCodeBase views(tables);
             UserSettingsInfo view;
             view.UserId = 3;
             view.Name = FailedRecordName("my view");
             view.Type = UserViewType::Custom;
             // The id that AddUserSettings returns is made user 3's current view; the expected
             // JSON shows it as Id 1.
             const int32_t viewId = views.AddUserSettings(view);
             CurrentUserSettingsPersistencyCodeBase(tables).SetCurrentUserSettings(CurrentUserSettingsInfo{3, viewId});
         },
         "{\n   \"Id\" : 1,\n   \"Name\" : \"my view\",\n   \"Type\" : \"Custom\",\n   \"UserId\" : 3,\n   \"View\" : null\n}"},
        {"account_profile", "AccountProfile", FailedRecordCause::ValueMissing,
         [](const CodeBaseTableFactory& tables) {
             AccountProfilePersistencyCodeBase profiles(tables);
             AccountProfileInfo profile;
             profile.PartnerId = 6;
             AccountProfileData data;
             // The mirror settings carry a password that must be masked inside the JSON form, and
             // the profile's Name is left unset, so it prints as null.
             LocalMirraneSettings mirror;
             mirror.Location = OptionalNonEmptyString("/mnt/mirror");
             mirror.UserName = FailedRecordName("mirror");
             // Shows as five asterisks in the expected JSON, although the text has 13 characters.
             mirror.Password = FailedRecordName("mirror-secret");
             data.LocalMirraneSettings = mirror;
             profile.ProfileData = data;
             profiles.AddAccountProfile(profile);
         },
         "{\n   \"Id\" : 1,\n   \"Name\" : null,\n   \"PartnerId\" : 6,\n   \"ProfileData\" : {\n      "
         "\"LocalMirraneSettings\" : {\n         \"LocalMirraneMode\" : \"Undefined\",\n         \"Location\" : "
         "\"/mnt/mirror\",\n         \"Password\" : \"*****\",\n         \"UserName\" : \"mirror\"\n      },\n      "
         "\"TemporaryFolderPath\" : null\n   },\n   \"Version\" : 0\n}"},
        {"notification_rule", "NotificationRule", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory& tables) {
             NotificationRulePersistencyCodeBase rules(tables);
             NotificationRule rule;
             rule.Name = OptionalNonEmptyString("low space");
             rule.Entity = NotificationRuleEntity::Storage;
             rule.PartnerId = 2;
             rule.Expression = OptionalNonEmptyString("US > 5");
             rule.Predicate = NotificationRulePredicate::TrueToFalse;
             rule.Schedule = OptionalNonEmptyString("daily");
             // The transport type prints by its display name in the expected text.
             rule.TransportType = NotificationTransportType::AmazonSes;
             rule.TemplateId = 8;
             rule.Recipients = OptionalNonEmptyString("ops@example.com");
             // Enabled is false here, but EnableNotificationRule is then called on the new rule,
             // and the expected text shows enabled=1.
             rule.Enabled = false;
             // The raw flag value 5 prints as flags=5.
             rule.Flags = RuleFlagSet::FromRaw(5);
             rules.EnableNotificationRule(rules.AddNotificationRule(rule), 9, false);
         },
         "{ id=1 name=low space entity=Storage partnerId=2 expression=US > 5 predicate=TrueToFalse schedule=daily "
         "transportType=Amazon SES templateId=8 recipients=ops@example.com enabled=1 flags=5 rev=0 }"},
        {"view_delivery", "ViewDelivery", FailedRecordCause::KeyTaken,
         [](const CodeBaseTableFactory& tables) {
             ViewDeliveryPersistencyCodeBase deliveries(tables);
             ViewDeliveryInfo delivery;
             delivery.UserId = 3;
             delivery.ViewId = 1;
             delivery.Active = true;
             delivery.Subject = std::string("weekly");
             // Given out of order, the recipients print sorted because std::set keeps them
             // ordered: 12, 3, 4 becomes 3, 4, 12.
             delivery.Recipients = std::set<int32_t>{12, 3, 4};
             delivery.Schedule = FailedRecordName("weekly");
             delivery.SendEmptyReport = false;
             deliveries.AddViewDelivery(delivery);
         },
         "{ id=1 userId=3 viewId=1 active=1 subject=\"weekly\" recipients=3, 4, 12 schedule=\"weekly\" sendEmptyReport=0 "
         "includeDashboardSummary=0 }"},
    };
}

class FailedRecordTextTest : public ::testing::Test {
protected:
    // The console of the run in which the case's record fails.
    std::string FailingRunOf(const FailedRecordCase& c) {
        // Every run uses the target name records, so the failing run meets whatever an earlier run
        // wrote there.
        std::vector<std::string> command = m_program.Migration("records");
        command.insert(command.end(), {"-only-one-table", c.table});
        // Foreign key checks are disabled for every cause except a missing reference, whose
        // failure depends on them.
        if (c.cause != FailedRecordCause::ReferenceMissing) command.push_back("-disable-foreign-key-checks");
        // For a taken key, a first run migrates the table successfully, then the committed steps
        // are deleted from the target, so the rerun writes the same records again and runs into
        // their keys.
        if (c.cause == FailedRecordCause::KeyTaken) {
            testsupport::ChildProgram first(command);
            EXPECT_EQ(first.Wait(kFailedRecordRunMs), 0) << first.Output();
            // The shell call's own output is not checked; a successful delete shows only in the
            // failing run that follows.
            testsupport::ShellOutput("sqlite3 '" + m_program.Path("records-management.db") +
                                     "' 'DELETE FROM MigrationCommittedStep' 2>&1");
        }
        testsupport::ChildProgram failing(command);
        // Any non-zero exit code counts as the failure.
        EXPECT_NE(failing.Wait(kFailedRecordRunMs), 0) << failing.Output();
        return failing.Output();
    }

    MigrationProgramFolder m_program;
};

TEST_F(FailedRecordTextTest, EachRecordIsNamedInItsFormWithSecretsMasked) {
    // One numbered account serves all cases; the account case fails on that record alone.
    migrationtest::WriteNumberedAccounts(m_program.Path("db"), 1);
    for (const FailedRecordCase& c : FailedRecordCases()) {
        SCOPED_TRACE(c.table);
        // A fresh factory on the shared db folder, so each case's record joins those written
        // before it.
        c.write(CodeBaseTableFactory(m_program.Path("db")));
        // Log length before the run, so only the lines this run adds are searched.
        const size_t logged = m_program.LogLines().size();
        const std::string console = FailingRunOf(c);
        EXPECT_THAT(console, HasSubstr(std::string("[") + c.topic + "] Error! Error: \""));
        EXPECT_THAT(console, HasSubstr("\". Current record: " + c.expected + "\n"));
        // No case's secret may appear on the console, whichever table holds it.
        for (const char* secret : {"hunter2", "node password", "reinstall-secret", "mirror-secret"}) {
            EXPECT_THAT(console, Not(HasSubstr(secret)));
        }
        // The log keeps the record on its one line.
        std::string flat = c.expected;
        // The JSON forms' newlines become spaces before matching; "{\n   \"Id\"" becomes "{
        // \"Id\"".
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        const std::vector<std::string> log = m_program.LogLines();
        EXPECT_TRUE(std::any_of(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end(),
                                [&](const std::string& line) {
                                    // A line matches when it starts with the topic's error prefix
                                    // and ends with the flattened record text; the size check
                                    // keeps compare within the line.
                                    return line.rfind(std::string("E [") + c.topic + "] Error: ", 0) == 0 &&
                                           line.size() > flat.size() &&
                                           line.compare(line.size() - flat.size(), flat.size(), flat) == 0;
                                }))
            << ::testing::PrintToString(log);
    }
}

}  // namespace
