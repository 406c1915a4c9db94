// A service database as it really is: tables in older structures, empty
// memos, a data file cut short, a mistyped folder. The migration converts
// what it must on a copy, migrates empty memos, and never changes its
// source; a damaged or missing table ends the step naming it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "tests/codebase/engine/EngineTestSupport.h"
#include "tests/commands/database/migration/MigrationRunFixture.h"
#include "tests/db/DbTestSupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fills a table of the folder, made in the given structure when missing.
void WithSourceTable(const std::string& folder, const std::string& name, const TableStructure* structure,
                     const std::function<void(CodeBaseTable&)>& fill) {
    std::unique_ptr<CodeBaseEnvironment> environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    CodeBaseTableFactory tables(folder);
    std::shared_ptr<CodeBaseTable> table = tables.CreateTable(*environment, name);
    // The environment's mutex stays held through open, fill, flush and close, so every table call
    // made by fill runs under it.
    std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
    // With a structure given, the table is opened in that layout and made in it when missing;
    // without one, the file's own layout is used.
    if (structure != nullptr) {
        table->OpenTable(*structure, CodeBaseOpenMode::ReadWrite);
    } else {
        table->OpenTable(CodeBaseOpenMode::ReadWrite);
    }
    fill(*table);
    // Flushing writes the fill out before the table is closed and before the caller snapshots or
    // migrates the folder.
    table->Flush();
    table->CloseTable();
}

// "notification_rule" as it was before revisions, flags and statistics
// types were added.
TableStructure OldestRuleStructure() {
    // Ten fields, with Expr and Rcpt as memos and no Revision, RuleFlags or StatisticsType, so the
    // migration must supply those three columns itself.
    TableStructure structure;
    for (const FieldInfo& field :
         {FieldInfo("Id", FieldInfo::Int32), FieldInfo("Name", FieldInfo::Character, 52),
          FieldInfo("Entity", FieldInfo::Int32), FieldInfo("Expr", FieldInfo::Memo), FieldInfo("Pred", FieldInfo::Int32),
          FieldInfo("Schedule", FieldInfo::Character, 52), FieldInfo("Transport", FieldInfo::Int32),
          FieldInfo("PartnerId", FieldInfo::Int32), FieldInfo("TemplateId", FieldInfo::Int32),
          FieldInfo("Rcpt", FieldInfo::Memo)}) {
        structure.AddField(field);
    }
    return structure;
}

// Only the folder's top level is read; two snapshots compare equal only when the same files hold
// the same bytes.
std::map<std::string, std::vector<uint8_t>> FolderSnapshot(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = xbase::test::ReadBytes(entry.path().string());
    }
    return files;
}

class SourceTablesMigrationTest : public migrationtest::MigrationRunTest {
protected:
    // The persistency objects first create the current tables with one row each. The raw edits
    // that follow then blank a memo in storage_node and write notification_rule in its oldest
    // layout.
    void WriteOlderRulesAndEmptyMemos() {
        const std::string folder = SourceFolder();
        {
            CodeBaseTableFactory tables(folder);
            NotificationRulePersistencyCodeBase rules(tables);
            rules.EnumerateAllInactiveNotificationRules();  // the current inactive-rule table

            StorageNodePersistencyCodeBase nodes(tables, true);
            StorageNodeInfo node;
            node.CommonInfo.StorageId = 1;
            node.CommonInfo.Name = NameText(OptionalNonEmptyString("node1"));
            node.CommonInfo.Family = NameText(OptionalNonEmptyString("fam"));
            node.CommonInfo.User = NameText(OptionalNonEmptyString("usr"));
            node.CommonInfo.Password = NameText(OptionalNonEmptyString("secret"));
            node.CommonInfo.Host = NameText(OptionalNonEmptyString("h"));
            node.LocationId = 1;
            nodes.AddStorageNode(node);

            AccountProfilePersistencyCodeBase profiles(tables);
            AccountProfileInfo profile;
            profile.PartnerId = 1;
            profile.Name = NameText(OptionalNonEmptyString("profile"));
            profile.Version = 2;
            profiles.AddAccountProfile(profile);

            SalesForceIntegrationPersistencyCodeBase salesForce(tables);
            SalesForceInfo integration;
            integration.PartnerId = 1;
            salesForce.AddSalesForceIntegration(integration);
        }
        // The storage node's Password memo is set to an empty value. The test below expects the
        // target row to still get a non-empty Password.
        WithSourceTable(folder, "storage_node", nullptr, [](CodeBaseTable& table) {
            table.Go(1);
            auto modify = table.Modify({});
            table.SetMemoValue("Password", "");
            modify->Commit();
        });
        const TableStructure oldest = OldestRuleStructure();
        // Two rules with ids 1 and 2 are appended, leaving Entity, Pred, Transport and TemplateId
        // unset.
        WithSourceTable(folder, "notification_rule", &oldest, [](CodeBaseTable& table) {
            for (int32_t id = 1; id <= 2; ++id) {
                auto append = table.Append({});
                table.SetInt32("Id", id);
                table.SetString("Name", "rule" + std::to_string(id));
                table.SetMemoValue("Expr", "x > " + std::to_string(id));
                table.SetString("Schedule", "daily");
                table.SetMemoValue("Rcpt", "a@x.example");
                table.SetInt32("PartnerId", 1);
                append->Commit();
            }
        });
    }

    // Ids run from 1 to count and are stored under their own ids, each with creation time 1000
    // plus its id.
    void WriteAccounts(int32_t count) {
        CodeBaseTableFactory tables(SourceFolder());
        AccountPersistencyCodeBase accounts(tables);
        for (int32_t id = 1; id <= count; ++id) {
            AccountInfoWithPlacement row;
            AccountInfo& account = row.Account;
            account.Id = id;
            account.Name = NameText(OptionalNonEmptyString("account" + std::to_string(id)));
            account.Password = NameText(OptionalNonEmptyString("pw"));
            account.Token = NameText(OptionalNonEmptyString("token" + std::to_string(id)));
            account.PartnerId = 5;
            account.ProductId = 1;
            account.LocationId = 1;
            account.CreationTime = UnixTime::FromSeconds(1000 + id);
            account.ExpirationTime = UnixTime::FromSeconds(2000);
            account.RemovalTime = UnixTime();
            accounts.StoreWithId(row);
        }
        // The flush writes the rows out before the factory and persistency go out of scope.
        accounts.Flush();
    }
};

// The four tables on each back-end: the target's query tool is the only
// difference.
TEST_F(SourceTablesMigrationTest, OlderTablesAndEmptyMemosMigrateAndTheSourceStaysAsItWas) {
    WriteOlderRulesAndEmptyMemos();
    // Taken once, before any back-end runs, so the check at the end of each loop compares against
    // the untouched source.
    const auto before = FolderSnapshot(SourceFolder());
    struct Backend {
        const char* name;
        std::string uri;
    };
    // SQLite always runs; MariaDB joins only when a MySQL test URI is configured, and gets its own
    // database.
    std::vector<Backend> backends = {{"SQLite", "sqlite://" + Target("management")}};
    std::unique_ptr<dbtest::TestDatabase> server;
    if (!dbtest::MySqlTestUri().empty()) {
        server = std::make_unique<dbtest::TestDatabase>(dbtest::Target::MySql);
        backends.push_back({"MariaDB", server->Uri()});
    }
    for (const Backend& backend : backends) {
        SCOPED_TRACE(backend.name);
        const auto query = [&](const std::string& sql) {
            // The URI prefix test picks the query tool; MariaDB returns tab-separated columns,
            // hence the two expected texts below.
            return backend.uri.rfind("sqlite", 0) == 0 ? Sqlite("management", sql) : MariaDb(backend.uri, sql);
        };
        for (const char* table : {"notification_rule", "storage_node", "account_profile", "sales_force"}) {
            cloud::SqlMigrationArguments arguments = Arguments(table);
            arguments.managementDbUri = backend.uri;
            // Partners, storages and locations are not part of the fixture.
            arguments.disableForeignKeyChecks = true;
            const std::string console = Migrate(arguments);
            EXPECT_THAT(console, HasSubstr("has been committed")) << table;
        }
        // The oldest rules are converted: revision 1, no flags, statistics type 1.
        EXPECT_EQ(query("SELECT Id, Name, Revision, RuleFlags, StatisticsType FROM NotificationRule ORDER BY Id"),
                  backend.uri.rfind("sqlite", 0) == 0 ? "1|rule1|1|0|1\n2|rule2|1|0|1\n"
                                                      : "1\trule1\t1\t0\t1\n2\trule2\t1\t0\t1\n");
        EXPECT_EQ(query("SELECT COUNT(*) FROM StorageNode WHERE Name = 'node1' AND Password <> ''"), "1\n");
        // The profile and the integration were written without data, and the target must hold "{}"
        // for each.
        EXPECT_EQ(query("SELECT ProfileData FROM AccountProfile"), "{}\n");
        EXPECT_EQ(query("SELECT LastIntegratedData FROM SalesForceIntegration"), "{}\n");
        // This check is inside the loop, so each back-end's run is shown to leave the source bytes
        // unchanged.
        EXPECT_EQ(FolderSnapshot(SourceFolder()), before);
    }
}

TEST_F(SourceTablesMigrationTest, ADataFileCutShortEndsTheStepAndNothingOfItIsKept) {
    WriteAccounts(130);
    const std::string data = SourceFolder() + "/account.d";
    const std::vector<uint8_t> whole = xbase::test::ReadBytes(data);
    // Dropping the last 40 bytes leaves the header still counting 130 records, which the refusal
    // quotes.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 40);
    xbase::test::WriteBytes(data, cut);
    const auto before = FolderSnapshot(SourceFolder());

    std::string failure;
    // The failure text is handed back through the pointer rather than ending the test.
    const std::string console = Migrate(Arguments("account"), &failure);
    EXPECT_THAT(failure, HasSubstr("Source table file " + data + " is damaged: the file is cut short: its header "
                                   "counts 130 records"));
    EXPECT_THAT(console, Not(HasSubstr("has been committed")));
    // Refused before the step started.
    EXPECT_THAT(console, Not(HasSubstr("[Account] start migration!")));
    EXPECT_EQ(FolderSnapshot(SourceFolder()), before);
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM Account"), "0\n");

    // Nothing was marked: once the file is whole again the step runs.
    xbase::test::WriteBytes(data, whole);
    // Restoring the exact bytes lets the same step run to its end, with no rerun flag needed.
    Migrate(Arguments("account"));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM Account"), "130\n");
}

TEST_F(SourceTablesMigrationTest, AMistypedFolderIsNamedAndGetsNoFiles) {
    WriteAccounts(3);
    const std::string mistyped = SourceFolder() + "-typo";
    std::filesystem::create_directories(mistyped);
    // Both the single account table and an empty table key must be refused by the source-folder
    // check.
    for (const char* key : {"account", ""}) {
        SCOPED_TRACE(key);
        cloud::SqlMigrationArguments arguments = Arguments(key);
        arguments.codebaseDbPath = mistyped;
        std::string failure;
        const std::string console = Migrate(arguments, &failure);
        EXPECT_THAT(failure, HasSubstr("The source folder \"" + mistyped + "\" has no table \""));
        EXPECT_THAT(console, Not(HasSubstr("has been committed")));
        // The refusal must not create any table file in the mistyped folder.
        EXPECT_TRUE(std::filesystem::is_empty(mistyped));
    }
    // The right folder afterwards migrates every account.
    Migrate(Arguments("account"));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM Account"), "3\n");
}

}  // namespace
