/*
 * Runs partner-related migration steps end to end. Source records are written into CodeBase tables
 * under SourceFolder(), Migrate runs one named step and returns its console output, and the target
 * is read back with Sqlite or MariaDb queries. SetUp seeds one location and two partners and
 * modifies partner 1, so the partner step yields three version rows. Side tables look up partners
 * in PartnerVersion, so MigrateAfterPartners migrates location and partner first. A fake
 * ICustomColumnPersistency drives MigrateCustomColumnValues directly to pin its progress lines and
 * its error-collecting behaviour, and the last test pins the text form of each side record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>
#include <string>

#include "codebase/CodeBaseTableFactory.h"
#include "commands/database/migration/PartnerSideRecordPrinters.h"
#include "commands/database/migration/PartnerTableMigrators.h"
#include "persistency/codebase/AutoDeploymentPartnerSettingsPersistencyCodeBase.h"
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"
#include "persistency/codebase/EulaPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/PartnerOptionPersistencyCodeBase.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"
#include "persistency/codebase/VerbPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationRunFixture.h"
#include "tests/db/DbTestSupport.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Partners 1 and 2 exist; the side records also name partner 99, which
// does not.
class PartnerTablesMigrationTest : public migrationtest::MigrationRunTest {
protected:
    // Partner 99, named by side records below, is never added here, which is how the
    // skip-with-warning paths are reached.
    void SetUp() override {
        MigrationRunTest::SetUp();
        CodeBaseTableFactory tables(SourceFolder());
        LocationPersistencyCodeBase locations(tables);
        locations.Open(nullptr);
        LocationInfo location;
        location.Name = NameText(OptionalNonEmptyString("Delft"));
        location.Flags = LocationFlagSet::FromRaw(0);
        locations.AddLocation(location);
        PartnerPersistencyCodeBase partners(tables);
        partners.Open(nullptr);
        for (const char* name : {"one", "two"}) {
            PartnerInfo partner;
            partner.Name = NameText(OptionalNonEmptyString(name));
            partner.ParentId = 0;
            partner.Level = PartnerLevel::Reseller;
            partner.State = PartnerState::InTrial;
            partner.ServiceType = PartnerServiceType::AllInclusive;
            partner.LocationId = 1;
            partners.AddPartner(partner, UnixTime::FromSeconds(100));
        }
        PartnerInfo change;
        change.Id = 1;
        change.State = PartnerState::InProduction;
        // Changing partner 1's State at time 200 gives it a second version, so PartnerVersion ends
        // up with three rows for two partners.
        partners.ModifyPartner(change, UnixTime::FromSeconds(200));
    }

    // The partners and what they need, then the step.
    std::string MigrateAfterPartners(const std::string& step, std::string* failure = nullptr) {
        // The seeded partners name LocationId 1, so the location step runs before the partner
        // step.
        Migrate(Arguments("location"));
        Migrate(Arguments("partner"));
        return Migrate(Arguments(step), failure);
    }
};

TEST_F(PartnerTablesMigrationTest, DeploymentStateGoesToTheCurrentVersionOnly) {
    {
        CodeBaseTableFactory tables(SourceFolder());
        AutoDeploymentPartnerSettingsPersistencyCodeBase settings(tables);
        settings.Open(nullptr);
        // Partner 99 is missing, so its record is skipped with a warning. The finish line still
        // counts 2 records, so skipped records are counted as processed. Only version 3 receives
        // state 2; the other two versions keep NULL.
        for (const auto& [partner, state] : {std::pair{1, 2}, std::pair{99, 1}}) {
            AutoDeploymentPartnerSettings record;
            record.PartnerId = partner;
            record.AutoDeploymentState = state;
            settings.AddAutoDeploymentPartnerSettings(record);
        }
    }
    const std::string console = MigrateAfterPartners("auto_deployment_partner_settings");
    EXPECT_EQ(Sqlite("management", "SELECT Id, IFNULL(AutoDeployState, '-') FROM PartnerVersion ORDER BY Id"),
              "1|-\n2|-\n3|2\n");
    EXPECT_THAT(console, HasSubstr("[AutoDeploymentPartnerSettings] Warning! Partner with id=99 specified in "
                                   "auto_deployment_partner_settings codebase table is not found in PartnerVersion "
                                   "sql table. The record is skipped.\n"));
    EXPECT_THAT(console, HasSubstr("migration is finished! 2 records were processed\n"));
}

TEST_F(PartnerTablesMigrationTest, RecordsOfAMissingPartnerAreSkippedWithAWarning) {
    {
        CodeBaseTableFactory tables(SourceFolder());
        PartnerOptionPersistencyCodeBase options(tables);
        SalesForceIntegrationPersistencyCodeBase salesForce(tables);
        // The order 1, 99, 2 makes the missing partner's record number 2 in the warning. The
        // finish line again counts all 3.
        for (int32_t partner : {1, 99, 2}) {
            PartnerOptionInfo option;
            option.PartnerId = partner;
            option.CabinetCountLimit = 7;
            options.AddDefragmentationOption(option);
            SalesForceIntegrationInfo integration;
            integration.PartnerId = partner;
            integration.BackupStatus = 3;
            // 86400 seconds is one day, hence the printed timestamp 1970-01-02 00:00:00.
            integration.UpdateTimestamp = UnixTime::FromSeconds(86400);
            salesForce.AddSalesForceIntegration(integration);
        }
    }
    const std::string options = MigrateAfterPartners("partner_option");
    EXPECT_THAT(options, HasSubstr("[PartnerOption] Warning! migration warning for record number 2: PartnerOption "
                                   "with non existing Partner skipped. PartnerId: 99\n"));
    EXPECT_THAT(options, HasSubstr("migration is finished! 3 records were processed\n"));
    EXPECT_EQ(Sqlite("management", "SELECT PartnerId, CabinetCountLimit, IFNULL(CabinetEfficiencyLimit, '-') FROM "
                                   "DefragmentationOption ORDER BY PartnerId"),
              "1|7|-\n2|7|-\n");

    // Partners were already migrated earlier in this test, so this step runs on its own.
    const std::string salesForce = Migrate(Arguments("sales_force"));
    EXPECT_THAT(salesForce, HasSubstr("[SalesForce] Warning! SalesForceIntegrationInfo(PartnerId: 99, "
                                      "UpdateTimestamp: 1970-01-02 00:00:00, BackupStatus: 3) skipped because of "
                                      "partner missing!\n"));
    EXPECT_EQ(Sqlite("management", "SELECT PartnerId FROM SalesForceIntegration ORDER BY PartnerId"), "1\n2\n");
}

TEST_F(PartnerTablesMigrationTest, CustomColumnsEulasAndShortLinks) {
    {
        CodeBaseTableFactory tables(SourceFolder());
        CustomColumnPersistencyCodeBase columns(tables);
        CustomColumnInfo column;
        column.PartnerId = 1;
        column.ValueType = 1;
        column.Name = NameText(OptionalNonEmptyString("Company name"));
        // Two columns for partner 1. token-a gets two values and token-b one, so the custom_column
        // step reports 3 records: values are counted, not accounts.
        const int32_t first = columns.AddCustomColumn(column);
        column.Name = NameText(OptionalNonEmptyString("Contract"));
        const int32_t second = columns.AddCustomColumn(column);
        columns.UpdateAccountCustomColumnValues("token-a", {{first, "Acme"}, {second, "C-1"}});
        columns.UpdateAccountCustomColumnValues("token-b", {{first, "Initech"}});
        EulaPersistencyCodeBase eulas(tables);
        EulaInfo eula;
        eula.PartnerId = 2;
        eula.RepresentativeName = "R. Smith";
        eula.RepresentativeRole = "CEO";
        eula.AcceptanceTimestamp = UnixTime::FromSeconds(5000);
        eulas.SaveEula(eula);
        VerbPersistencyCodeBase verbs(tables);
        verbs.AddDownloadLink("apple");
        const int32_t pear = verbs.AddDownloadLink("pear");
        ShortLinkInfo link;
        link.Id = pear;
        link.OsName = "Linux";
        link.Pin = 4242;
        // Only the pear link gets an OsName and a Pin. Apple keeps the defaults, which the target
        // shows as an empty OsName and Pin 0.
        verbs.ModifyDownloadLink(link);
        // An account that is not (or no longer) there.
        ShortLinkInfo held;
        held.Id = verbs.AddDownloadLink("plum");
        held.AccountId = 77;
        verbs.ModifyDownloadLink(held);
    }
    const std::string columns = MigrateAfterPartners("custom_column");
    EXPECT_THAT(columns, HasSubstr("[CustomColumnValues] ("));
    EXPECT_THAT(columns, HasSubstr("migration is finished! 3 records were processed\n"));
    EXPECT_EQ(Sqlite("management", "SELECT Id, PartnerId, Name FROM CustomColumn ORDER BY Id"),
              "1|1|Company name\n2|1|Contract\n");
    EXPECT_EQ(Sqlite("management", "SELECT Token, ColumnId, Value FROM CustomColumnValues ORDER BY Token, ColumnId"),
              "token-a|1|Acme\ntoken-a|2|C-1\ntoken-b|1|Initech\n");

    Migrate(Arguments("eula"));
    EXPECT_EQ(Sqlite("management", "SELECT PartnerId, RepresentativeName, AcceptanceTime, IFNULL(DeclinementTime, "
                                   "'-') FROM Eula"),
              "2|R. Smith|5000|-\n");

    // plum's AccountId 77 is dropped to NULL with a warning, and the Pin 4242 never appears in the
    // console because the link's text form leaves it out.
    const std::string links = Migrate(Arguments("short_link"));
    EXPECT_EQ(Sqlite("management", "SELECT Verb, IFNULL(AccountId, '-'), IFNULL(OsName, '-'), IFNULL(Pin, '-') FROM "
                                   "ShortLink ORDER BY Id"),
              "apple|-||0\npear|-|Linux|4242\nplum|-||0\n");
    EXPECT_THAT(links, HasSubstr("[ShortLink] Warning! ShortLinkInfo(Id: 3, Value: plum, AccountId: 77) keeps no "
                                 "account: the account is missing\n"));
    EXPECT_THAT(links, Not(HasSubstr("4242")));
}

// Needs a MySQL test server and skips without one. rich becomes partner 3 and 200 copies follow,
// giving 203 partners with SetUp's two. That makes 204 versions, since partner 1 has two, and 203
// current versions with ActiveUntil 2147483647. The copies exercise bulk inserting, which must not
// report a failure.
TEST_F(PartnerTablesMigrationTest, PartnersAndTheirTablesReachMariaDb) {
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    // The config file asks the partner migration to validate every record before inserting any.
    WriteConfig("[PartnerSqlMigration]\nValidateAllRecordsBeforeInsert=1\n");
    {
        CodeBaseTableFactory tables(SourceFolder());
        PartnerPersistencyCodeBase partners(tables);
        partners.Open(nullptr);
        PartnerPropertyInfo color;
        color.Name = "Color";
        color.Key = "cl";
        partners.RegisterExternalPartnerProperty(color);
        PartnerInfo rich;
        rich.Name = NameText(OptionalNonEmptyString(std::string(100, 'r')));
        rich.ParentId = 1;
        rich.Level = PartnerLevel::Site;
        rich.State = PartnerState::Expired;
        rich.ServiceType = PartnerServiceType::SoftwareOnly;
        rich.LocationId = 1;
        rich.Company.PostAddress.City = "Delft";
        rich.Company.VatNumber = "NL-VAT";
        rich.ExternalPartnerProperties.Properties = PropertyMap{{"Color", "blue"}};
        // The largest 32-bit value must survive as TrialExpirationTime.
        rich.TrialExpirationTime = int64_t{2147483647};
        partners.AddPartner(rich, UnixTime::FromSeconds(300));
        for (int32_t i = 0; i < 200; ++i) {
            PartnerInfo partner = rich;
            partner.Name = NameText(OptionalNonEmptyString("bulk" + std::to_string(i)));
            partners.AddPartner(partner, UnixTime::FromSeconds(400 + i));
        }
        AutoDeploymentPartnerSettingsPersistencyCodeBase settings(tables);
        settings.Open(nullptr);
        AutoDeploymentPartnerSettings record;
        record.PartnerId = 3;
        record.AutoDeploymentState = 1;
        settings.AddAutoDeploymentPartnerSettings(record);
        PartnerOptionPersistencyCodeBase options(tables);
        // Partner 999 does not exist, so only partner 3's option reaches DefragmentationOption,
        // keeping the limit 2147483647.
        for (int32_t partner : {3, 999}) {
            PartnerOptionInfo option;
            option.PartnerId = partner;
            option.LowStorageEfficiencyLimit = 2147483647;
            options.AddDefragmentationOption(option);
        }
    }
    const std::string uri = server.Uri();
    std::string console;
    // Each step is pointed at the MariaDB server, and their console outputs are joined for the
    // checks below.
    for (const char* step : {"location", "partner", "auto_deployment_partner_settings", "partner_option"}) {
        cloud::SqlMigrationArguments arguments = Arguments(step);
        arguments.managementDbUri = uri;
        console += Migrate(arguments);
    }
    EXPECT_EQ(MariaDb(uri, "SELECT COUNT(*), MAX(Id) FROM Partner"), "203\t203\n");
    EXPECT_EQ(MariaDb(uri, "SELECT COUNT(*), SUM(ActiveUntil = 2147483647) FROM PartnerVersion"), "204\t203\n");
    EXPECT_EQ(MariaDb(uri, "SELECT LENGTH(Name), ParentId, Level, State, ServiceTypes, TrialExpirationTime, "
                           "IFNULL(AutoDeployState, '-') FROM PartnerVersion WHERE PartnerId = 3"),
              "100\t1\t7\t7\t3\t2147483647\t1\n");
    EXPECT_THAT(MariaDb(uri, "SELECT ExternalProperties, Company FROM PartnerVersion WHERE PartnerId = 3"),
                AllOf(HasSubstr("Color"), HasSubstr("blue"), HasSubstr("Delft"), HasSubstr("NL-VAT")));
    EXPECT_EQ(MariaDb(uri, "SELECT PropertyName FROM PartnerProperty"), "Color\n");
    EXPECT_EQ(MariaDb(uri, "SELECT PartnerId, LowStorageEfficiencyLimit FROM DefragmentationOption"), "3\t2147483647\n");
    EXPECT_THAT(console, HasSubstr("PartnerOption with non existing Partner skipped. PartnerId: 999\n"));
    EXPECT_THAT(console, Not(HasSubstr("Bulk inserting failed")));

    // A second partner run against the same server is refused as already committed and adds no
    // rows, leaving the count at 204.
    cloud::SqlMigrationArguments again = Arguments("partner");
    again.managementDbUri = uri;
    EXPECT_THAT(Migrate(again), HasSubstr("Table \"PARTNER\" was committed by an earlier run"));
    EXPECT_EQ(MariaDb(uri, "SELECT COUNT(*) FROM PartnerVersion"), "204\n");
}

// Accounts with the given numbers of values, and a target that refuses
// the tokens in `refused`.
class FakeCustomColumnValues : public ICustomColumnPersistency {
public:
    // One account per entry, with that many values. Tokens are "token" followed by the index, and
    // each value key runs from 1 to the count.
    std::vector<size_t> valueCounts;
    // Tokens listed here make UpdateAccountCustomColumnValues throw. Accepted tokens are appended
    // to written in call order.
    std::set<std::string> refused;
    std::vector<std::string> written;

    // Members unused by MigrateCustomColumnValues return empty values or null iterators.
    int32_t AddCustomColumn(const CustomColumnInfo&) override { return 0; }
    CustomColumnInfo GetCustomColumnInfoById(int32_t) override { return {}; }
    void ModifyCustomColumn(const CustomColumnInfo&) override {}
    void RemoveCustomColumn(int32_t) override {}
    std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateCustomColumns(int32_t) override { return nullptr; }
    std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateAllCustomColumns() override { return nullptr; }
    CustomColumnValues GetAccountCustomColumnValues(const std::string&) override { return {}; }
    std::unique_ptr<IPairForwardIterator<std::string, CustomColumnValues>> EnumerateAccountCustomColumnValues()
        override {
        class Accounts : public IPairForwardIterator<std::string, CustomColumnValues> {
        public:
            explicit Accounts(std::vector<size_t> counts) : m_counts(std::move(counts)) {}
            // Builds the next account from m_counts[m_next]: clears the map, then fills keys 1..n
            // with "v". Returns false once every count has been handed out.
            bool Next(std::string& token, CustomColumnValues& values) override {
                if (m_next >= m_counts.size()) return false;
                token = "token" + std::to_string(m_next);
                values.clear();
                for (size_t i = 0; i < m_counts[m_next]; ++i) values[static_cast<int32_t>(i + 1)] = "v";
                ++m_next;
                return true;
            }

        private:
            std::vector<size_t> m_counts;
            size_t m_next = 0;
        };
        return std::make_unique<Accounts>(valueCounts);
    }
    void UpdateAccountCustomColumnValues(const std::string& token, const CustomColumnValues&) override {
        if (refused.count(token) != 0) throw std::runtime_error("value refused");
        written.push_back(token);
    }
    void RemoveAccountCustomColumnValues(const std::string&) override {}
};

// Progress is counted in values, not accounts. 9999 values print no progress line, while 9999 then
// 1 prints at 10000. With 25000 then 1, both accounts print (25000, 25001). A third account
// reaching 25002 prints nothing more. An empty source prints only the finish line with 0.
TEST_F(PartnerTablesMigrationTest, CustomColumnValuesCountValuesAndReportProgressByTheirTenThousands) {
    struct Case {
        std::vector<size_t> counts;
        std::vector<uint64_t> progress;
    };
    const Case cases[] = {
        {{9999}, {}},
        {{9999, 1}, {10000}},
        // The second account prints although the quotient only moved on.
        {{25000, 1}, {25000, 25001}},
        {{25000, 1, 1}, {25000, 25001}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        FakeCustomColumnValues source;
        source.valueCounts = c.counts;
        FakeCustomColumnValues target;
        testing::internal::CaptureStdout();
        MigrateCustomColumnValues(source, target);
        const std::string console = testing::internal::GetCapturedStdout();
        uint64_t total = 0;
        for (size_t count : c.counts) total += count;
        std::string expected;
        for (uint64_t count : c.progress) expected += std::to_string(count) + " records were processed|";
        std::string printed;
        // Each console line carries its text after "s) ". The finish line is left out, and the
        // remaining progress texts are joined with "|" to match expected.
        for (size_t at = console.find("s) "); at != std::string::npos; at = console.find("s) ", at + 1)) {
            const size_t end = console.find('\n', at);
            const std::string text = console.substr(at + 3, end - at - 3);
            if (text.rfind("migration is finished", 0) != 0) printed += text + "|";
        }
        EXPECT_EQ(printed, expected) << console;
        EXPECT_THAT(console, HasSubstr("migration is finished! " + std::to_string(total) + " records were processed"));
        // Every account is written to the target exactly once.
        EXPECT_EQ(target.written.size(), c.counts.size());
    }

    // With ErrorCollectingMode set, the refused token1 is reported with its token and token2 is
    // still written. The call throws only after the loop, once all accounts have been tried.
    WriteConfig("[SqlMigration]\nErrorCollectingMode=1\n");
    FakeCustomColumnValues source;
    source.valueCounts = {1, 2, 3};
    FakeCustomColumnValues target;
    target.refused = {"token1"};
    testing::internal::CaptureStdout();
    EXPECT_THROW(MigrateCustomColumnValues(source, target), std::exception);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("[CustomColumnValues] Error! Error: \"value refused\". Current record: token1\n"));
    EXPECT_EQ(target.written, (std::vector<std::string>{"token0", "token2"}));
}

// Pins the text form of each side record. ValueType 2 prints as IntNumber, a default EulaInfo
// shows PartnerId -1, and ShortLinkInfo leaves its Pin out.
TEST_F(PartnerTablesMigrationTest, TextForms) {
    struct Case {
        std::function<void(std::ostream&)> print;
        const char* text;
    };
    const Case cases[] = {
        {[](std::ostream& s) {
             AutoDeploymentPartnerSettings settings;
             settings.PartnerId = 4;
             s << settings;
         },
         "AutoDeploymentPartnerSettings(PartnerId:4, AutoDeploymentState: Undefined)"},
        {[](std::ostream& s) {
             CustomColumnInfo column;
             column.Id = 2;
             column.ValueType = 2;
             column.Name = NameText(OptionalNonEmptyString("Seats"));
             s << column;
         },
         "{ id=2 valueType=IntNumber name=\"Seats\" }"},
        {[](std::ostream& s) { s << EulaInfo{}; },
         "EulaInfo(PartnerId: -1, UserId: Undefined, RepresentativeName: , RepresentativeRole: , "
         "AcceptanceTimestamp: Undefined, PostponementTimestamp: Undefined, DeclinementTimestamp: Undefined)"},
        {[](std::ostream& s) { s << PartnerOptionInfo{3, 4, 5, 6, 7, 8}; },
         "{ id 3, partnerId 4, lowStorageEfficiencyLimit 5, highStorageEfficiencyLimit 6, cabinetEfficiencyLimit 7, "
         "cabinetCountLimit 8}"},
        {[](std::ostream& s) {
             ShortLinkInfo link;
             link.Value = "pear";
             link.Pin = 4242;
             s << link;
         },
         "ShortLinkInfo(Id: Undefined, Value: pear, AccountId: Undefined)"},
    };
    for (const Case& c : cases) {
        std::ostringstream text;
        c.print(text);
        EXPECT_EQ(text.str(), c.text);
    }
}

}  // namespace
