/*
 * Tests the partner step of the SQL migration into the SQLite management target. Each case writes
 * source partners through the CodeBase partner persistency and sets options with WriteConfig. It
 * then runs only the "partner" table with foreign key checks off and checks the console's
 * "[Partner]" lines, the failure text and the rows read back with sqlite3. Failing cases pass a
 * failure string to Migrate, so the exception is compared rather than failing the case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationRunFixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// parentId 0 stands for no parent: the root's versions read back with a NULL ParentId, shown as
// '-'.
PartnerInfo SourcePartner(const std::string& name, int32_t parentId = 0) {
    PartnerInfo partner;
    partner.Name = NameText(OptionalNonEmptyString(name));
    partner.ParentId = parentId;
    partner.Level = PartnerLevel::Reseller;
    partner.State = PartnerState::InTrial;
    partner.ServiceType = PartnerServiceType::AllInclusive;
    partner.LocationId = 1;
    return partner;
}

OptionalValue<UnixTime> AtSecond(int64_t seconds) { return UnixTime::FromSeconds(seconds); }

class PartnerMigrationTest : public migrationtest::MigrationRunTest {
protected:
    // Partners go through the CodeBase persistency itself, so the rows are
    // those the service writes.
    template <typename Write>
    void WritePartners(Write&& write) {
        // The factory and persistency live only for this call, so they are gone before the caller
        // runs the migration over the same folder.
        CodeBaseTableFactory tables(SourceFolder());
        PartnerPersistencyCodeBase partners(tables);
        partners.Open(nullptr);
        write(partners);
    }

    cloud::SqlMigrationArguments PartnerArguments() const {
        cloud::SqlMigrationArguments arguments = Arguments("partner");
        // Locations and regions are other steps' tables.
        arguments.disableForeignKeyChecks = true;
        return arguments;
    }

    std::vector<std::string> PartnerLines(const std::string& console) const {
        std::vector<std::string> lines;
        size_t begin = 0;
        // Splits on '\n'; a last line with no newline is not examined.
        for (size_t end; (end = console.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const std::string line = console.substr(begin, end - begin);
            // rfind at position 0 is a prefix test: only lines beginning with "[Partner]" are
            // kept.
            if (line.rfind("[Partner]", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
};

// Four source records (add root at 1000, add child at 1100, modify root at 2000, remove child at
// 3000) become two ids and four versions. Each version stays active until the next record of its
// partner, and the last one until 2147483647.
TEST_F(PartnerMigrationTest, VersionsPropertiesAndTheGoldenLines) {
    // ValidateAllRecordsBeforeInsert=1 is what adds the two validation lines to the expected
    // sequence.
    WriteConfig("[PartnerSqlMigration]\nValidateAllRecordsBeforeInsert=1\n");
    WritePartners([](PartnerPersistencyCodeBase& partners) {
        PartnerPropertyInfo color;
        color.Name = "Color";
        color.Key = "cl";
        partners.RegisterExternalPartnerProperty(color);
        PartnerInfo root = SourcePartner("root");
        root.ExternalPartnerProperties.Properties = PropertyMap{{"Color", "blue"}};
        root.MailFrom = "ops@root";
        partners.AddPartner(root, AtSecond(1000));
        partners.AddPartner(SourcePartner("child", 1), AtSecond(1100));
        PartnerInfo change;
        change.Id = 1;
        change.State = PartnerState::InProduction;
        partners.ModifyPartner(change, AtSecond(2000));
        partners.RemovePartner(2, AtSecond(3000));
    });

    const std::string console = Migrate(PartnerArguments());
    const std::vector<std::string> lines = PartnerLines(console);
    // Matches a prefix such as "[Partner] (0.0123s) ": seconds with exactly four decimals.
    const std::string elapsed = "\\[Partner\\] \\([0-9]+\\.[0-9]{4}s\\) ";
    const std::vector<std::string> expected = {
        elapsed + "Selecting CodeBase records\\.\\.\\.",
        elapsed + "All CodeBase records selected\\. Count: 4",
        elapsed + "CodeBase records validation\\.\\.\\.",
        elapsed + "All CodeBase records are valid",
        elapsed + "Migrating partner properties\\.\\.\\.",
        elapsed + "Partner properties migrated\\. Count: 1",
        elapsed + "Migrating partner ids\\.\\.\\.",
        elapsed + "Partner ids migrated\\. Count: 2",
        elapsed + "Migrating partner versions\\.\\.\\.",
        elapsed + "Partner versions migrated\\. Count: 4",
    };
    // Checking the size first keeps expected[i] in range in the loop below.
    ASSERT_EQ(lines.size(), expected.size()) << console;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_THAT(lines[i], MatchesRegex(expected[i])) << i;
    EXPECT_THAT(console, HasSubstr("Database \"management\" migration transaction has been committed"));

    EXPECT_EQ(Sqlite("management", "SELECT Id FROM Partner ORDER BY Id"), "1\n2\n");
    EXPECT_EQ(Sqlite("management", "SELECT PropertyName FROM PartnerProperty"), "Color\n");
    // Version 4 is the removal, so it carries RemovalTime 3000. State 4 becomes 2 only in the
    // version that follows the modification.
    EXPECT_EQ(Sqlite("management",
                     "SELECT Id, PartnerId, IFNULL(ParentId, '-'), State, ActiveSince, ActiveUntil, RemovalTime "
                     "FROM PartnerVersion ORDER BY Id"),
              "1|1|-|4|1000|2000|0\n"
              "2|2|1|4|1100|3000|0\n"
              "3|1|-|2|2000|2147483647|0\n"
              "4|2|1|4|3000|2147483647|3000\n");
    // The memo's property key is stored under the property's name.
    EXPECT_THAT(Sqlite("management", "SELECT ExternalProperties, MailFrom FROM PartnerVersion WHERE Id = 3"),
                HasSubstr("Color"));
    EXPECT_THAT(Sqlite("management", "SELECT MailFrom FROM PartnerVersion WHERE Id = 3"), "ops@root\n");
}

TEST_F(PartnerMigrationTest, ManyPartnersFillWholeBatchesAndATail) {
    WritePartners([](PartnerPersistencyCodeBase& partners) {
        // Timestamps 1 to 201 seconds, one record per partner, so each partner has a single open
        // version.
        for (int32_t i = 1; i <= 201; ++i) partners.AddPartner(SourcePartner("p" + std::to_string(i)), AtSecond(i));
    });
    const std::string console = Migrate(PartnerArguments());
    EXPECT_THAT(console, Not(HasSubstr("Bulk inserting failed")));
    EXPECT_THAT(console, HasSubstr("Partner ids migrated. Count: 201\n"));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*), MIN(Id), MAX(Id) FROM Partner"), "201|1|201\n");
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*), SUM(ActiveUntil = 2147483647) FROM PartnerVersion"),
              "201|201\n");
}

TEST_F(PartnerMigrationTest, ValidationReportsEveryProblemAndWritesNothing) {
    // Record 2 gets a location that does not exist; record 3's parent has
    // no row at all.
    WriteConfig("[PartnerSqlMigration]\nValidateAllRecordsBeforeInsert=1\nChangeLocationIdForRecords=2:0\n");
    WritePartners([](PartnerPersistencyCodeBase& partners) {
        partners.AddPartner(SourcePartner("one"), AtSecond(10));
        partners.AddPartner(SourcePartner("two"), AtSecond(20));
        partners.AddPartner(SourcePartner("orphan", 77), AtSecond(30));
    });
    std::string failure;
    const std::string console = Migrate(PartnerArguments(), &failure);
    EXPECT_EQ(failure, "Invalid records detected!");
    // Both problems appear, so validation goes on past the first invalid record before throwing.
    EXPECT_THAT(console, HasSubstr("[Partner] Error: Invalid LocationId: 0 (record Id: 2)\n"));
    EXPECT_THAT(console,
                HasSubstr("[Partner] Partner with non existing partner detected! RecordId: 3, PartnerId: 3, "
                          "ParentId: 77\n"));
    // Validation fails before any migration phase begins, so no PartnerVersion rows are written.
    EXPECT_THAT(console, Not(HasSubstr("Migrating partner properties")));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM PartnerVersion"), "0\n");
}

TEST_F(PartnerMigrationTest, ARowThatDoesNotConvert) {
    struct Case {
        const char* config;
        const char* failure;
    };
    const Case cases[] = {
        // Stops at the row with the row's own failure.
        {"[PartnerSqlMigration]\nChangeLocationIdForRecords=2:0\n", "Invalid LocationId: 0 (record Id: 2)"},
        // Goes on, then fails the table; the transaction keeps nothing.
        {"[SqlMigration]\nErrorCollectingMode=1\n[PartnerSqlMigration]\nChangeLocationIdForRecords=2:0\n",
         "Migration failed because of 1 errors."},
    };
    // The same three source records serve both cases; only the configuration differs.
    WritePartners([](PartnerPersistencyCodeBase& partners) {
        for (int32_t i = 1; i <= 3; ++i) partners.AddPartner(SourcePartner("p" + std::to_string(i)), AtSecond(i));
    });
    for (const Case& c : cases) {
        WriteConfig(c.config);
        std::string failure;
        const std::string console = Migrate(PartnerArguments(), &failure);
        EXPECT_EQ(failure, c.failure);
        // Both modes print the same per-record error; Timestamp 2 comes from AtSecond(2).
        EXPECT_THAT(console, HasSubstr("[Partner] Error! Error: \"Invalid LocationId: 0 (record Id: 2)\". Current "
                                       "record: PartnerRecordCodeBase(Id: 2, Actual: 1, Timestamp: 2, PartnerId: 2, "
                                       "ParentId: 0, Level: 5, Name: p2)\n"));
        // Also confirms that nothing remains when the second case starts.
        EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM PartnerVersion"), "0\n");
    }
}

TEST_F(PartnerMigrationTest, MalformedOptionsStopBeforeAnyRow) {
    // One option has a trailing comma and the other a non-numeric location.
    const std::string options[] = {"RecordsToMigrateAsRemoved=5,7,", "ChangeLocationIdForRecords=10:x"};
    const std::string messages[] = {
        "Invalid 'RecordsToMigrateAsRemoved' config option value. Must be in format '%RecordId_1%,%RecordId_N%'",
        "Invalid 'ChangeLocationIdForRecords' config option value. Must be in format "
        "'%RecordId_1%:%LocationId_1%,%RecordId_N%:%LocationId_N%'"};
    // Only opens the persistency and adds no partners, so the failure can come from the options
    // alone.
    WritePartners([](PartnerPersistencyCodeBase& partners) { partners.Open(nullptr); });
    for (size_t i = 0; i < 2; ++i) {
        WriteConfig("[PartnerSqlMigration]\n" + options[i] + "\n");
        std::string failure;
        const std::string console = Migrate(PartnerArguments(), &failure);
        EXPECT_EQ(failure, messages[i]);
        // The options are rejected before the source records are selected.
        EXPECT_THAT(console, Not(HasSubstr("Selecting CodeBase records")));
    }
}

}  // namespace
