#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "codebase/CodeBaseTableFactory.h"
#include "commands/database/SqlMigration.h"
#include "commands/database/SqlRollback.h"
#include "commands/database/migration/MigrationRecordPrinters.h"
#include "commands/database/migration/SqlMigrationRun.h"
#include "db/ConnectionParameters.h"
#include "db/SQLiteInitializer.h"
#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "persistency/codebase/StoragePersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationConfigFixture.h"
#include "tests/support/ProgramRun.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

AccountInfoWithPlacement SourceAccount(int32_t id) {
    AccountInfoWithPlacement row;
    AccountInfo& account = row.Account;
    account.Id = id;
    account.Name = NameText(OptionalNonEmptyString("account" + std::to_string(id)));
    account.Password = NameText(OptionalNonEmptyString("pw" + std::to_string(id)));
    account.Token = NameText(OptionalNonEmptyString("token" + std::to_string(id)));
    account.PartnerId = 5;
    account.ProductId = 1;
    account.LocationId = 1;
    account.CreationTime = UnixTime::FromSeconds(1000 + id);
    account.ExpirationTime = UnixTime::FromSeconds(2000);
    account.RemovalTime = UnixTime();
    return row;
}

// A CodeBase database folder, five SQLite target files and the secure
// configuration the command needs; the command runs in-process.
class SqlMigrationRunTest : public migrationtest::MigrationConfigTest {
protected:
    void SetUp() override {
        MigrationConfigTest::SetUp();
        // The program's environment holds one for the process.
        m_sqlite = std::make_unique<db::SQLiteInitializer>(0);
        std::filesystem::create_directories(SourceFolder());
        WriteSecureConfig(true);
    }

    void WriteSecureConfig(bool withKey) {
        std::ofstream file(m_folder.Path() / "secure_config.ini", std::ios::trunc);
        if (withKey) file << "[EncryptionKeys]\nUserPasswordEncryptionKey=migration test key\n";
    }

    void TearDown() override {
        m_sqlite.reset();
        MigrationConfigTest::TearDown();
    }

    std::string SourceFolder() const { return (m_folder.Path() / "db").string(); }
    std::string Target(const std::string& name) const { return (m_folder.Path() / (name + ".db")).string(); }

    cloud::SqlMigrationArguments Arguments(const std::string& onlyOneTable) const {
        cloud::SqlMigrationArguments arguments;
        arguments.codebaseDbPath = SourceFolder();
        arguments.onlyOneTable = onlyOneTable;
        arguments.auditDbUri = "sqlite://" + Target("audit");
        arguments.managementDbUri = "sqlite://" + Target("management");
        arguments.notificationDbUri = "sqlite://" + Target("notification");
        arguments.aggregationDbUri = "sqlite://" + Target("aggregation");
        arguments.statHistoryDbUri = "sqlite://" + Target("history");
        return arguments;
    }

    // The console of one run; `failure` gets the text of an exception.
    std::string Migrate(const cloud::SqlMigrationArguments& arguments, std::string* failure = nullptr) {
        testing::internal::CaptureStdout();
        try {
            cloud::SqlMigration().Execute(false, arguments);
        } catch (const std::exception& error) {
            if (failure == nullptr) {
                const std::string console = testing::internal::GetCapturedStdout();
                ADD_FAILURE() << error.what() << "\n" << console;
                return console;
            }
            *failure = error.what();
        }
        return testing::internal::GetCapturedStdout();
    }

    std::string Sqlite(const std::string& database, const std::string& sql) {
        return testsupport::ShellOutput("sqlite3 -batch -noheader -separator '|' '" + Target(database) +
                                        "' \"" + sql + "\" 2>&1");
    }

    // Empty location tables: a step whose tables are missing fails.
    void WriteLocationTables() {
        CodeBaseTableFactory tables(SourceFolder());
        LocationPersistencyCodeBase(tables).Open(nullptr);
    }

    void WriteAccounts(const std::vector<AccountInfoWithPlacement>& rows) {
        CodeBaseTableFactory tables(SourceFolder());
        AccountPersistencyCodeBase accounts(tables);
        for (const AccountInfoWithPlacement& row : rows) accounts.StoreWithId(row);
        accounts.Flush();
    }

    std::unique_ptr<db::SQLiteInitializer> m_sqlite;
};

std::vector<std::string> ConsoleLines(const std::string& console) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = console.find('\n', begin)) != std::string::npos; begin = end + 1) {
        lines.push_back(console.substr(begin, end - begin));
    }
    return lines;
}

TEST_F(SqlMigrationRunTest, AccountsGoInBatchesWithTheGoldenLines) {
    std::vector<AccountInfoWithPlacement> rows;
    for (int32_t id = 1; id <= 249; ++id) rows.push_back(SourceAccount(id));
    rows[6].Account.ExpirationTime = UnixTime::FromSeconds(-5);
    rows.push_back(SourceAccount(36240));
    WriteAccounts(rows);

    const std::vector<std::string> lines = ConsoleLines(Migrate(Arguments("account")));
    const std::vector<std::string> expected = {
        "Database \"audit\" \\(SQLite\\):",
        "  Path:     .*/audit\\.db",
        "Database \"management\" \\(SQLite\\):",
        "  Path:     .*/management\\.db",
        "Database \"notification\" \\(SQLite\\):",
        "  Path:     .*/notification\\.db",
        "Database \"aggregation\" \\(SQLite\\):",
        "  Path:     .*/aggregation\\.db",
        "Database \"statistics history\" \\(SQLite\\):",
        "  Path:     .*/history\\.db",
        "Table \"ACCOUNT\" migration is requested",
        "\\[Account\\] preparing for migration\\.\\.\\.",
        "\\[Account\\] start migration!",
        "\\[Account\\] \\([0-9]+\\.[0-9]{4}s\\) migration is finished! 250 records were processed",
        "Database \"management\" migration transaction is being committed\\.\\.\\.",
        "Database \"management\" migration transaction has been committed",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_THAT(lines[i], MatchesRegex(expected[i])) << i;

    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*), MIN(Id), MAX(Id) FROM Account"), "250|1|36240\n");
    EXPECT_EQ(Sqlite("management", "SELECT ExpirationTime FROM Account WHERE Id IN (7, 8, 9) ORDER BY Id"),
              "0\n2000\n2000\n");
    EXPECT_EQ(Sqlite("management", "SELECT DISTINCT Type FROM Account"), "1\n");
}

TEST_F(SqlMigrationRunTest, ARerunSkipsWhatAnEarlierRunCommitted) {
    std::vector<AccountInfoWithPlacement> rows;
    for (int32_t id = 1; id <= 120; ++id) rows.push_back(SourceAccount(id));
    WriteAccounts(rows);
    Migrate(Arguments("account"));
    const std::string again = Migrate(Arguments("ACCOUNT"));
    EXPECT_THAT(again, HasSubstr("Table \"ACCOUNT\" was committed by an earlier run; its migration is skipped\n"));
    EXPECT_THAT(again, Not(HasSubstr("[Account]")));
    EXPECT_THAT(again, Not(HasSubstr("committed\n")));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM Account"), "120\n");
}

TEST_F(SqlMigrationRunTest, AFailedTableLeavesNothingAndTheRerunCompletesIt) {
    std::vector<AccountInfoWithPlacement> rows;
    for (int32_t id = 1; id <= 130; ++id) rows.push_back(SourceAccount(id));
    WriteAccounts(rows);
    // A row already in the target breaks the first batch, and then the
    // record alone: nothing of the table may stay.
    WriteLocationTables();
    Migrate(Arguments("location"));
    Sqlite("management", "INSERT INTO Account (Id, Name, Password, Token, Type, CreationTime, ExpirationTime, "
                         "PartnerId, ProductId, LocationId, RemovalTime) VALUES (50, 'x', 'x', 'x', 1, 0, 0, 0, "
                         "0, 0, 0)");
    std::string failure;
    const std::string console = Migrate(Arguments("account"), &failure);
    EXPECT_THAT(console, HasSubstr("Trying to insert by item..."));
    EXPECT_THAT(console, HasSubstr("[Account] Error! Error: "));
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM Account"), "1\n");

    Sqlite("management", "DELETE FROM Account");
    Migrate(Arguments("account"));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM Account"), "130\n");
}

TEST_F(SqlMigrationRunTest, AccountNodesCarryTheirReservedStorage) {
    {
        CodeBaseTableFactory tables(SourceFolder());
        AccountNodePersistencyCodeBase nodes(tables, true);
        for (int32_t id = 1; id <= 105; ++id) {
            AccountNodeInfo node;
            node.Id = id;
            node.AccountId = id;
            node.StorageNodeId = 2;
            node.StorageNodeGuid = "guid" + std::to_string(id);
            node.ReservedStorage_Obsolete = id == 3 || id == 104 ? int64_t{3} : int64_t{0};
            nodes.StoreWithId(node);
        }
        nodes.Flush();
    }
    Migrate(Arguments("account_node"));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM AccountNode"), "105\n");
    // The table keeps mebibytes; the 3145728 bytes written come back as 3.
    EXPECT_EQ(Sqlite("management", "SELECT AccountNodeId, ReservedStorage FROM ReservedStorage ORDER BY 1"),
              "3|3\n104|3\n");
}

// A reserved storage whose byte count would overflow is refused by name,
// not stored as another size; the largest one that fits comes back whole.
TEST_F(SqlMigrationRunTest, ReservedStorageAtTheEdgeOfItsRange) {
    struct ReservedCase {
        int64_t mebibytes;
        const char* failure;  // empty: migrated
    };
    const int64_t largest = int64_t{9223372036854775807} / 1048576;
    const ReservedCase cases[] = {
        {largest, ""},
        {largest + 1, "The reserved storage of account node 50, 8796093022208 MiB, is out of range (at most "
                      "8796093022207 MiB)"},
        {int64_t{9223372036854775807}, "The reserved storage of account node 50, 9223372036854775807 MiB, is out of "
                                       "range"},
    };
    int run = 0;
    for (const ReservedCase& reservedCase : cases) {
        SCOPED_TRACE(reservedCase.mebibytes);
        const std::string source = (m_folder.Path() / ("nodes" + std::to_string(run))).string();
        std::filesystem::create_directories(source);
        {
            CodeBaseTableFactory tables(source);
            AccountNodePersistencyCodeBase nodes(tables, true);
            for (int32_t id = 1; id <= 120; ++id) {
                AccountNodeInfo node;
                node.Id = id;
                node.AccountId = id;
                node.StorageNodeId = 2;
                node.StorageNodeGuid = "guid" + std::to_string(id);
                node.ReservedStorage_Obsolete = id == 50 ? reservedCase.mebibytes : int64_t{0};
                nodes.StoreWithId(node);
            }
            nodes.Flush();
        }
        const std::string target = "edge" + std::to_string(run++);
        cloud::SqlMigrationArguments arguments = Arguments("account_node");
        arguments.codebaseDbPath = source;
        arguments.managementDbUri = "sqlite://" + Target(target);
        std::string failure;
        const std::string console = Migrate(arguments, &failure);
        if (*reservedCase.failure == '\0') {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(Sqlite(target, "SELECT AccountNodeId, ReservedStorage FROM ReservedStorage"),
                      "50|" + std::to_string(largest) + "\n");
        } else {
            EXPECT_THAT(failure, HasSubstr(reservedCase.failure));
            EXPECT_THAT(console, HasSubstr("[AccountNode] Error! Error: \"" + std::string(reservedCase.failure)));
            EXPECT_EQ(Sqlite(target, "SELECT COUNT(*) FROM AccountNode; SELECT COUNT(*) FROM ReservedStorage"),
                      "0\n0\n");
        }
    }
}

TEST_F(SqlMigrationRunTest, LabelsAndLocations) {
    {
        CodeBaseTableFactory tables(SourceFolder());
        AccountLabelPersistencyCodeBase labels(tables);
        const int32_t red = labels.AddLabel(AccountLabelInfo("red"));
        labels.AddLabel(AccountLabelInfo("blue \"quoted\""));
        labels.AddLabelToAccount(red, 7);
        LocationPersistencyCodeBase locations(tables);
        LocationInfo location;
        location.Name = NameText(OptionalNonEmptyString("Berlin"));
        location.Flags = LocationFlagSet::FromRaw(1);
        const int32_t berlin = locations.AddLocation(location);
        location.Name = NameText(OptionalNonEmptyString("Oslo"));
        const int32_t oslo = locations.AddLocation(location);
        locations.SetLocationDistance(berlin, oslo, 840);
    }
    Migrate(Arguments("account_label"));
    Migrate(Arguments("location"));
    Migrate(Arguments("location_distance"));
    EXPECT_EQ(Sqlite("management", "SELECT Id, Label FROM AccountLabel ORDER BY Id"), "1|red\n2|blue \"quoted\"\n");
    EXPECT_EQ(Sqlite("management", "SELECT LabelId, AccountId FROM AccountLabelToAccount"), "1|7\n");
    EXPECT_EQ(Sqlite("management", "SELECT Name FROM LocationInfo ORDER BY Id"), "Berlin\nOslo\n");
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM LocationDistance"), "1\n");
}

TEST_F(SqlMigrationRunTest, ProductsTemplatesTransportsAndStorages) {
    {
        CodeBaseTableFactory tables(SourceFolder());
        ProductPersistencyCodeBase products(tables);
        ProductInfo days;
        days.Name = "days product";
        days.PartnerId = 3;
        days.Features = {{ProductFeature::HistoryLimitUnits, "days"},
                         {ProductFeature::HistoryLimitFileSystem, "30"},
                         {ProductFeature::HistoryLimitLinuxSystemState, "9"},
                         {ProductFeature::HistoryLimit, "12"}};
        products.AddProduct(days);
        ProductInfo versions = days;
        versions.Name = "versions product";
        versions.Features[ProductFeature::HistoryLimitUnits] = "versions";
        products.AddProduct(versions);
        NotificationTemplatePersistencyCodeBase templates(tables);
        NotificationTemplate notificationTemplate;
        notificationTemplate.TemplateId = 4;
        notificationTemplate.Name = "weekly";
        notificationTemplate.PartnerId = 3;
        notificationTemplate.Body = std::string(5000, 'b');
        templates.AddNotificationTemplate(notificationTemplate);
        NotificationTransportPersistencyCodeBase transports(tables);
        NotificationTransport transport;
        transport.PartnerId = 3;
        transport.Type = NotificationTransportType::Enum(1);
        transport.Parameters = "host=mail;password=secret";
        transports.AddNotificationTransport(transport);
        StoragePersistencyCodeBase storages(tables, true);
        StorageInfo storage;
        storage.Name = NameText(OptionalNonEmptyString("main storage"));
        storage.PartnerId = 3;
        storage.LocationId = 1;
        storages.AddStorage(storage);
    }
    // Partners are not in the target: their keys are not checked.
    for (const char* table : {"product", "notification_template", "notification_transport", "storage"}) {
        cloud::SqlMigrationArguments arguments = Arguments(table);
        arguments.disableForeignKeyChecks = true;
        Migrate(arguments);
    }
    const std::string products = Sqlite("management", "SELECT Id, Name, FeatureSet FROM Product ORDER BY Id");
    const std::string days = products.substr(0, products.find('\n'));
    const std::string versions = products.substr(products.find('\n') + 1);
    EXPECT_THAT(days, HasSubstr("days product"));
    EXPECT_THAT(days, Not(HasSubstr("30")));
    EXPECT_THAT(days, HasSubstr("12"));
    EXPECT_THAT(versions, HasSubstr("30"));
    EXPECT_EQ(Sqlite("management", "SELECT TemplateId, Name, LENGTH(Body) FROM NotificationTemplate"), "4|weekly|5000\n");
    EXPECT_EQ(Sqlite("management", "SELECT PartnerId, Parameters FROM NotificationTransport"),
              "3|host=mail;password=secret\n");
    EXPECT_EQ(Sqlite("management", "SELECT Name, PartnerId FROM StorageNodeGroup"), "main storage|3\n");
}

TEST_F(SqlMigrationRunTest, KeysTokensAndAFingerprintWithoutItsAccount) {
    WriteAccounts({SourceAccount(1)});
    {
        CodeBaseTableFactory tables(SourceFolder());
        EncryptionKeyFingerprintPersistencyCodeBase fingerprints(tables);
        fingerprints.AddEncryptionKeyFingerprint({1, "fp1", "salt1"});
        fingerprints.AddEncryptionKeyFingerprint({2, "fp2", "salt2"});
        AutoDeploymentHistoryPersistencyCodeBase history(tables);
        history.AddAutoDeploymentHistory({1, "deployment key"});
        MultiPurposeTokenPersistencyCodeBase tokens(tables);
        tokens.AddMultiPurposeToken({{"agreement", MultipurposeTokenType::Enum(2)}, UnixTime::FromSeconds(5), "p2"});
        tokens.AddMultiPurposeToken({{"passphrase", MultipurposeTokenType::Enum(1)}, UnixTime::FromSeconds(6), "p1"});
    }
    Migrate(Arguments("account"));
    const std::string console = Migrate(Arguments("encryption_key_fingerprint"));
    EXPECT_THAT(console, HasSubstr("[EncryptionKeyFingerprint] Warning! EncryptionKeyFingerprint(AccountId: 2) "
                                   "skipped because of account missing!\n"));
    EXPECT_THAT(console, HasSubstr("migration is finished! 2 records were processed"));
    EXPECT_EQ(Sqlite("management", "SELECT AccountId, Fingerprint, Salt FROM EncryptionKeyFingerprint"),
              "1|fp1|salt1\n");
    Migrate(Arguments("auto_deployment_history"));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM AutoDeploymentHistory WHERE AccountId = 1"), "1\n");
    const std::string tokens = Migrate(Arguments("multipurpose_token"));
    EXPECT_THAT(tokens, HasSubstr("[MultiPurposeToken] start migration!\n"));
    EXPECT_THAT(tokens, HasSubstr("migration is finished! 2 records were processed"));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM MultiPurposeToken"), "2\n");
}

TEST_F(SqlMigrationRunTest, AuditRecordsFromAStartRecord) {
    {
        CodeBaseTableFactory tables(SourceFolder());
        ManagementAuditPersistencyCodeBase audit(tables);
        for (int32_t i = 1; i <= 150; ++i) {
            AuditActionInfo action;
            action.Timestamp = UnixTime::FromSeconds(1000 + i);
            action.PartnerId = i == 2 ? -7 : i;
            action.UserId = i == 3 ? -1 : 40;
            action.EntityPartnerId = i == 4 ? -2 : 9;
            action.Details = "details " + std::to_string(i);
            action.Entity = AuditActionEntity::Account;
            action.Operation = AuditActionOperation::Add;
            action.Result = AuditActionResult::Succeeded;
            audit.AddAuditAction(action);
        }
    }
    Migrate(Arguments("audit"));
    EXPECT_EQ(Sqlite("audit", "SELECT COUNT(*), MIN(Timestamp), MAX(Timestamp) FROM Audit"), "150|1001|1150\n");
    EXPECT_EQ(Sqlite("audit", "SELECT COUNT(*) FROM Audit WHERE PartnerId < 0 OR UserId < 0 OR EntityPartnerId < 0"),
              "0\n");
    EXPECT_EQ(Sqlite("audit", "SELECT Details FROM Audit WHERE Timestamp = 1150"), "details 150\n");

    // A second target, started after record 120: thirty records.
    cloud::SqlMigrationArguments fromRecord = Arguments("AUDIT");
    fromRecord.auditDbUri = "sqlite://" + Target("audit-from-120");
    fromRecord.startFromId = 120;
    const std::string console = Migrate(fromRecord);
    EXPECT_THAT(console, HasSubstr("migration is finished! 30 records were processed"));
    EXPECT_EQ(Sqlite("audit-from-120", "SELECT MIN(Timestamp) FROM Audit"), "1121\n");

    AuditActionInfo action;
    action.Timestamp = UnixTime::FromSeconds(1551441605);
    action.PartnerId = 3;
    action.UserId = 4;
    std::ostringstream text;
    text << action;
    EXPECT_EQ(text.str(), "ServiceAuditActionInfo(Timestamp: 2019-03-01 12:00:05, PartnerId: 3, UserId: 4)");
}

TEST_F(SqlMigrationRunTest, RuleRevisionsGoToTheNotificationDatabase) {
    {
        CodeBaseTableFactory tables(SourceFolder());
        NotificationRuleStatePersistencyCodeBase states(tables);
        states.SetRuleRevision(3, 7);
        states.SetRuleRevision(4, 2147483647);
    }
    const std::string console = Migrate(Arguments("notification_rule_state"));
    EXPECT_THAT(console, HasSubstr("Database \"notification\" migration transaction has been committed\n"));
    EXPECT_EQ(Sqlite("notification", "SELECT RuleId, Revision FROM NotificationRuleState ORDER BY RuleId"),
              "3|7\n4|2147483647\n");
}

TEST(MigrationRecordPrintersTest, SecretsAndBodiesStayOut) {
    NotificationTransport transport;
    transport.Id = 2;
    transport.PartnerId = 3;
    transport.Type = NotificationTransportType::Enum(2);
    transport.Parameters = "password=secret";
    std::ostringstream text;
    text << transport;
    EXPECT_EQ(text.str(), "{ id=2 partnerId=3 type=Amazon SES parameters=*************** }");

    NotificationTemplate notificationTemplate;
    notificationTemplate.Body = std::string(1234, 'x');
    std::ostringstream templateText;
    templateText << notificationTemplate;
    EXPECT_EQ(templateText.str(), "{ id=0 templateId=0 name=Undefined partnerId=0 body=\"... 1234 bytes ...\" }");

    ProductInfo product;
    std::ostringstream productText;
    productText << product;
    EXPECT_EQ(productText.str(), "{ id=Undefined name=Undefined partnerId=0 features={ } }");
}

TEST_F(SqlMigrationRunTest, MisusedArgumentsAreRefusedBeforeAnythingIsOpened) {
    struct Case {
        const char* table;
        void (*change)(cloud::SqlMigrationArguments&);
        const char* message;
    };
    const Case cases[] = {
        {"user", [](cloud::SqlMigrationArguments& a) { a.startFromId = 5; },
         "`-start-from-id' argument is unsupported for anything but account, account_node, and audit tables"},
        {"", [](cloud::SqlMigrationArguments& a) { a.startFromId = 5; },
         "`-start-from-id' argument is unsupported for anything but account, account_node, and audit tables"},
        {"stat", [](cloud::SqlMigrationArguments& a) { a.startDate = 1561939200; },
         "`-start-date' argument is unsupported for anything but *_stat_history tables"},
        {"AUDIT",
         [](cloud::SqlMigrationArguments& a) {
             a.startDate = 1561939200;
             a.startToken = "ab";
         },
         "`-start-token' argument is unsupported for anything but *_stat_history tables"},
        {"acount", [](cloud::SqlMigrationArguments&) {},
         "The table \"acount\" of the only-one-table argument is unknown; the tables are: audit, account, "
         "account_node,"},
    };
    for (const Case& c : cases) {
        cloud::SqlMigrationArguments arguments = Arguments(c.table);
        c.change(arguments);
        std::string failure;
        Migrate(arguments, &failure);
        EXPECT_THAT(failure, HasSubstr(c.message)) << c.table;
    }
    cloud::SqlMigrationArguments accepted = Arguments("common_stat_history");
    accepted.startDate = 1561939200;
    EXPECT_NO_THROW(CheckSqlMigrationArguments(accepted));
    EXPECT_FALSE(std::filesystem::exists(Target("management")));
}

TEST_F(SqlMigrationRunTest, BadSchemesAndAMissingKeyFailWithoutSecrets) {
    cloud::SqlMigrationArguments arguments = Arguments("account");
    arguments.notificationDbUri = "postgres://admin:hunter2@db.example/notes";
    std::string failure;
    const std::string console = Migrate(arguments, &failure);
    EXPECT_THAT(failure, HasSubstr("Can't determine SQL server info from URI \"postgres://admin:***@db.example/notes\"."));
    EXPECT_THAT(console, Not(HasSubstr("hunter2")));

    WriteSecureConfig(false);
    failure.clear();
    Migrate(Arguments("account"), &failure);
    EXPECT_THAT(failure, HasSubstr("Mandatory option 'UserPasswordEncryptionKey' is missing"));
}

TEST_F(SqlMigrationRunTest, InMemoryTargetsAreNamedAsNotKept) {
    cloud::SqlMigrationArguments arguments;
    arguments.codebaseDbPath = SourceFolder();
    arguments.onlyOneTable = "location";
    WriteLocationTables();
    const std::string console = Migrate(arguments);
    EXPECT_THAT(console, HasSubstr("  Path:     :memory:\n"));
    EXPECT_THAT(console, HasSubstr("All five target databases are in memory: nothing of this run is kept"));
}

TEST_F(SqlMigrationRunTest, AccountsReachMariaDbAndARerunSkipsThem) {
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    std::vector<AccountInfoWithPlacement> rows;
    for (int32_t id = 1; id <= 205; ++id) rows.push_back(SourceAccount(id));
    rows[3].Account.ExpirationTime = UnixTime::FromSeconds(-5);
    rows[4].Account.Name = NameText(OptionalNonEmptyString(std::string(50, 'n')));
    rows[5].Account.ExpectedBackupSize = int64_t{9223372036854775807};
    WriteAccounts(rows);

    cloud::SqlMigrationArguments arguments = Arguments("account");
    arguments.managementDbUri = server.Uri();
    const std::string console = Migrate(arguments);
    const db::DatabaseUri uri = db::DatabaseUri::Parse(server.Uri());
    EXPECT_THAT(console, HasSubstr("Database \"management\" (MySQL):\n  Server:   " + uri.host + "\n  User:     " +
                                   uri.user + "\n  Password: ********\n  Name:     " + uri.path.substr(1) + "\n"));
    EXPECT_THAT(console, Not(HasSubstr(uri.password)));

    const auto mariadb = [&uri](const std::string& sql) {
        return testsupport::ShellOutput("MYSQL_PWD='" + uri.password + "' mariadb -N -B -h " + uri.host +
                                        " -P " + uri.port + " -u " + uri.user + " " + uri.path.substr(1) +
                                        " -e \"" + sql + "\" 2>&1");
    };
    EXPECT_EQ(mariadb("SELECT COUNT(*), MIN(Id), MAX(Id) FROM Account"), "205\t1\t205\n");
    EXPECT_EQ(mariadb("SELECT ExpirationTime FROM Account WHERE Id = 4"), "0\n");
    EXPECT_EQ(mariadb("SELECT LENGTH(Name) FROM Account WHERE Id = 5"), "50\n");
    EXPECT_EQ(mariadb("SELECT ExpectedBackupSize FROM Account WHERE Id = 6"), "9223372036854775807\n");
    EXPECT_EQ(mariadb("SELECT Token, CreationTime FROM Account WHERE Id = 205"), "token205\t1205\n");

    EXPECT_THAT(Migrate(arguments), HasSubstr("Table \"ACCOUNT\" was committed by an earlier run"));
    EXPECT_EQ(mariadb("SELECT COUNT(*) FROM Account"), "205\n");
}

std::vector<std::string> AccountTexts(const std::string& folder) {
    CodeBaseTableFactory tables(folder);
    AccountPersistencyCodeBase accounts(tables, false);
    auto rows = accounts.EnumerateAllFromRecord(0);
    std::vector<std::string> texts;
    AccountInfoWithPlacement row;
    while (rows->Next(row)) {
        std::ostringstream text;
        text << row.Account << " removed " << row.Account.RemovalTime.Value().Seconds() << " password "
             << row.Account.Password.Value().Get() << " token " << row.Account.Token.Value().Get();
        texts.push_back(text.str());
    }
    return texts;
}

class SqlRollbackTest : public SqlMigrationRunTest {
protected:
    std::string Rollback(const std::string& folder, const std::string& table, const std::string& uri,
                         std::string* failure = nullptr) {
        cloud::SqlRollbackArguments arguments{folder, table, uri};
        testing::internal::CaptureStdout();
        try {
            cloud::SqlRollback().Execute(false, arguments);
        } catch (const std::exception& error) {
            const std::string console = testing::internal::GetCapturedStdout();
            if (failure == nullptr) {
                ADD_FAILURE() << error.what() << "\n" << console;
            } else {
                *failure = error.what();
            }
            return console;
        }
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(SqlRollbackTest, OnlyMySqlUrisAreReadAndTheirPasswordsStayHidden) {
    const std::pair<std::string, std::string> cases[] = {
        {"sqlite:///tmp/x.db", "\"sqlite:///tmp/x.db\" does not start with mysql://"},
        {"postgres://admin:hunter2@db.example/m", "\"postgres://admin:***@db.example/m\""},
    };
    for (const auto& [uri, message] : cases) {
        std::string failure;
        const std::string console = Rollback(SourceFolder(), "account", uri, &failure);
        EXPECT_THAT(failure, HasSubstr(message));
        EXPECT_THAT(failure + console, Not(HasSubstr("hunter2")));
    }
}

TEST_F(SqlRollbackTest, AccountsAndNodesAreAppendedToTheOldTables) {
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    std::vector<AccountInfoWithPlacement> rows;
    for (int32_t id = 1; id <= 130; ++id) rows.push_back(SourceAccount(id));
    rows[9].Account.RemovalTime = UnixTime::FromSeconds(77777);
    WriteAccounts(rows);
    {
        CodeBaseTableFactory tables(SourceFolder());
        AccountNodePersistencyCodeBase nodes(tables, true);
        for (int32_t id = 1; id <= 3; ++id) {
            AccountNodeInfo node;
            node.Id = id;
            node.AccountId = id;
            node.StorageNodeId = 4;
            node.StorageNodeGuid = "g" + std::to_string(id);
            node.ReservedStorage_Obsolete = int64_t{id * 5};
            nodes.StoreWithId(node);
        }
    }
    for (const char* table : {"account", "account_node"}) {
        cloud::SqlMigrationArguments arguments = Arguments(table);
        arguments.managementDbUri = server.Uri();
        Migrate(arguments);
    }

    // The rollback target holds a table of its own; the rows join it.
    const std::string back = (m_folder.Path() / "back").string();
    std::filesystem::create_directories(back);
    {
        CodeBaseTableFactory tables(back);
        AccountPersistencyCodeBase old(tables, false);
        old.StoreWithId(SourceAccount(999));
        old.Flush();
    }
    const std::string console = Rollback(back, "Account", server.Uri());
    EXPECT_THAT(console, HasSubstr("MySQL password: ********\n"));
    EXPECT_THAT(console, HasSubstr("[Account] preparing for rollback...\n[Account] start rollback!\n"
                                   "[Account] 130 records were processed in "));
    EXPECT_THAT(console, HasSubstr("[Account] rollback is finished! Records processed 130, time elapsed "));
    std::vector<std::string> expected = AccountTexts(SourceFolder());
    const std::string kept = "{ id=999 ";
    std::vector<std::string> actual = AccountTexts(back);
    ASSERT_FALSE(actual.empty());
    EXPECT_EQ(actual.front().substr(0, kept.size()), kept);
    actual.erase(actual.begin());
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);

    Rollback(back, "account_node", server.Uri());
    CodeBaseTableFactory tables(back);
    AccountNodePersistencyCodeBase nodes(tables, false);
    EXPECT_EQ(nodes.GetAccountNodeInfo(3).ReservedStorage_Obsolete.Value(), 15);
    EXPECT_EQ(nodes.GetAccountNodeInfo(1).StorageNodeGuid, "g1");
}

TEST_F(SqlRollbackTest, AFailedRollbackLeavesTheOldTable) {
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    WriteAccounts({SourceAccount(1), SourceAccount(2)});
    const std::vector<std::string> before = AccountTexts(SourceFolder());
    cloud::SqlMigrationArguments arguments = Arguments("account");
    arguments.managementDbUri = server.Uri();
    Migrate(arguments);
    // The folder still holds the same accounts: the second one breaks the
    // unique id, after the first was appended to the new table.
    std::string failure;
    const std::string console = Rollback(SourceFolder(), "account", server.Uri(), &failure);
    EXPECT_FALSE(failure.empty());
    EXPECT_THAT(console, HasSubstr("[Account] Rollback error for record number 1: Account.Id is 1\n"));
    EXPECT_EQ(AccountTexts(SourceFolder()), before);

    std::string unknown;
    Rollback(SourceFolder(), "accounts", server.Uri(), &unknown);
    EXPECT_EQ(unknown, "Unknown table to process: accounts");
    std::string empty;
    Rollback(SourceFolder(), "", server.Uri(), &empty);
    EXPECT_EQ(empty, "Can't rollback all tables. Please choose which table to rollback");
}

}  // namespace
