/*
 * Checks SalesForceIntegrationPersistencySql on the SQL back-ends, where a partner's
 * SalesForceInfo is kept as one JSON object in the LastIntegratedData column of its
 * SalesForceIntegration row. Before each test the fixture inserts partners 12 and 13 so the
 * foreign key can be met. Its helpers read the raw JSON, count rows and run a query through the
 * back-end's own command-line client. The tests cover round trips of set members, whole-record
 * replacement on modify, and refused inserts and updates. They also cover enumeration values
 * stored by name, damaged stored JSON, and reading the members from outside the program.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <json/value.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>

#include "SqlPersistencyFixture.h"
#include "base/Exception.h"
#include "db/Binders.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/SalesForceIntegrationPersistencySql.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProgramRun.h"

namespace sqltest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds a record with every member set and with edge values: a negative quantity, zero, the
// largest int32_t, a date of zero seconds and a large end date. A round trip then shows that no
// member is dropped or clipped.
SalesForceInfo FullSalesForceRecord(int32_t partnerId) {
    SalesForceInfo info;
    info.PartnerId = partnerId;
    info.UpdateTimestamp = UnixTime::FromSeconds(1700000000);
    info.BackupStatus = 7;
    info.BackupGBQuantity = 250;
    info.BackupGBQuantitySelected = -1;
    info.BackupServerQuantity = 3;
    info.BackupServerQuantityMaxHistoric = 4;
    info.BackupWorkstationQuantity = 0;
    info.BackupWorkstationQuantityMaxHistoric = 2147483647;
    info.BackupStartDate = UnixTime::FromSeconds(0);
    info.BackupEndDate = UnixTime::FromSeconds(4102444800);
    info.BackupSubscriptionStartDate = UnixTime::FromSeconds(1);
    info.BackupSubscriptionEndDate = UnixTime::FromSeconds(1893456000);
    info.Tier = 1;
    info.PartnerIsRemoved = false;
    return info;
}

class SalesForceIntegrationSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    // When the base setup marks the test skipped, no partner rows are inserted.
    void SetUp() override {
        SqlPersistencyTest::SetUp();
        if (IsSkipped()) return;
        for (int id : {12, 13}) Run("INSERT INTO Partner(Id) VALUES (" + std::to_string(id) + ")");
    }

    void Run(const std::string& sql) { db::PrepareSqlText(*m_connection, sql)->Execute(); }

    // The stored JSON column of the partner's row.
    Json::Value StoredJson(int32_t partnerId) {
        // Reads the column directly, bypassing the persistency class; with no row the returned
        // value stays a null Json::Value.
        auto rows = db::PrepareSqlText(*m_connection, "SELECT LastIntegratedData FROM SalesForceIntegration "
                                                      "WHERE PartnerId = " + std::to_string(partnerId))
                        ->Execute();
        Json::Value json;
        if (rows->Next()) db::ReadJson(0, json, *rows);
        return json;
    }

    // The query's tab-separated rows as the back-end's own client prints them.
    std::string PeerClientRows(const std::string& sql) {
        const std::string& uri = m_database->Uri();
        // For SQLite, the URI after its first nine characters is passed to sqlite3 as the database
        // file, with a tab separator to match the MariaDB batch output.
        if (!IsMySql())
            return testsupport::ShellOutput("sqlite3 -separator '\t' '" + uri.substr(9) + "' \"" + sql +
                                            "\"");
        std::smatch parts;
        // The groups are user, password, host, port and database, as the mariadb flags below use
        // them; -N drops column names and -B prints tab-separated rows. A URI that does not match
        // returns a fixed text, so the comparison fails instead of running a broken command.
        const std::regex form("mysql://([^:]+):([^@]+)@([^:]+):([0-9]+)/(.+)");
        if (!std::regex_match(uri, parts, form)) return "unexpected uri";
        return testsupport::ShellOutput("mariadb -N -B -h " + parts[3].str() + " -P " + parts[4].str() +
                                        " -u " + parts[1].str() + " -p" + parts[2].str() + " " +
                                        parts[5].str() + " -e \"" + sql + "\"");
    }

    int64_t RowCount() { return QueryInt("SELECT COUNT(*) FROM SalesForceIntegration"); }
};

TEST_P(SalesForceIntegrationSqlTest, SetMembersAreStoredByNameAndReadBackAlone) {
    SalesForceIntegrationPersistencySql integrations(*m_connection);
    SalesForceInfo info;
    info.PartnerId = 12;
    info.BackupStatus = 2;
    info.Tier = 5;
    // Only BackupStatus and Tier are set, so the JSON holds just those two keys, with the
    // enumeration values stored by name: 2 as InProduction and 5 as Reseller.
    EXPECT_GT(integrations.AddSalesForceIntegration(info), 0);

    Json::Value expected;
    expected["BackupStatus"] = "InProduction";
    expected["Tier"] = "Reseller";
    EXPECT_EQ(StoredJson(12), expected);

    SalesForceInfo read;
    ASSERT_TRUE(integrations.GetSalesForceIntegration(12, read));
    // The read record equals the written one, so every member that was not stored comes back
    // unset.
    EXPECT_EQ(read, info);
}

TEST_P(SalesForceIntegrationSqlTest, EveryMemberRoundTripsAndModifyReplacesTheWholeRecord) {
    SalesForceIntegrationPersistencySql integrations(*m_connection);
    const SalesForceInfo full = FullSalesForceRecord(12);
    const int32_t first = integrations.AddSalesForceIntegration(full);
    // A later add returns a larger id than the earlier one.
    EXPECT_GT(integrations.AddSalesForceIntegration(FullSalesForceRecord(13)), first);

    SalesForceInfo read;
    ASSERT_TRUE(integrations.GetSalesForceIntegration(12, read));
    EXPECT_EQ(read, full);
    // A false boolean is stored as JSON false rather than omitted, and the large end date keeps
    // its full value as an unsigned 64-bit number.
    EXPECT_EQ(StoredJson(12)["PartnerIsRemoved"], Json::Value(false));
    EXPECT_EQ(StoredJson(12)["BackupEndDate"].asUInt64(), 4102444800u);

    SalesForceInfo fewer;
    fewer.PartnerId = 12;
    fewer.PartnerIsRemoved = true;
    // Modify replaces the whole record: afterwards only PartnerIsRemoved is set for partner 12,
    // while partner 13's row is untouched.
    integrations.ModifySalesForceIntegration(fewer);
    ASSERT_TRUE(integrations.GetSalesForceIntegration(12, read));
    EXPECT_EQ(read, fewer);
    ASSERT_TRUE(integrations.GetSalesForceIntegration(13, read));
    EXPECT_EQ(read, FullSalesForceRecord(13));
}

TEST_P(SalesForceIntegrationSqlTest, MissingPartnerRowLeavesTheCallersRecordAsItWas) {
    SalesForceIntegrationPersistencySql integrations(*m_connection);
    SalesForceInfo record = FullSalesForceRecord(99);
    // A partner without a row yields false, and the caller's record keeps every member it had
    // before the call.
    EXPECT_FALSE(integrations.GetSalesForceIntegration(12, record));
    EXPECT_EQ(record, FullSalesForceRecord(99));
}

TEST_P(SalesForceIntegrationSqlTest, RefusedInsertsLeaveTheTableUnchanged) {
    SalesForceIntegrationPersistencySql integrations(*m_connection);
    integrations.AddSalesForceIntegration(FullSalesForceRecord(12));
    SalesForceInfo noPartner = FullSalesForceRecord(12);
    noPartner.PartnerId.Reset();
    SalesForceInfo noData;
    noData.PartnerId = 13;

    // Each case pairs an insert that must fail with the exception it must raise. Partner 77 has no
    // Partner row, and a record without a partner id or without any data member breaks a check
    // constraint.
    struct Case {
        const char* name;
        SalesForceInfo record;
        std::function<void(const std::function<void()>&)> expectFailure;
    };
    const Case cases[] = {
        {"second record of a partner", FullSalesForceRecord(12),
         [](const auto& call) { EXPECT_THROW(call(), db::UniqueKeyConstraintException); }},
        {"partner that does not exist", FullSalesForceRecord(77),
         [](const auto& call) { EXPECT_THROW(call(), db::ForeignKeyConstraintException); }},
        {"no partner", noPartner, [](const auto& call) { EXPECT_THROW(call(), db::CheckConstraintException); }},
        {"no data member", noData, [](const auto& call) { EXPECT_THROW(call(), db::CheckConstraintException); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.expectFailure([&] { integrations.AddSalesForceIntegration(c.record); });
        // After each refused insert the table still holds only the first row.
        EXPECT_EQ(RowCount(), 1);
    }
}

TEST_P(SalesForceIntegrationSqlTest, ModifyWithoutARowOrWithoutDataChangesNothing) {
    SalesForceIntegrationPersistencySql integrations(*m_connection);
    integrations.AddSalesForceIntegration(FullSalesForceRecord(12));

    SalesForceInfo unstored = FullSalesForceRecord(13);
    // Modify for partner 13, which has no row, reports the UPDATE it ran; with no partner id at
    // all it still reports not found.
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>(
                    [&] { integrations.ModifySalesForceIntegration(unstored); }),
                StartsWith("Entity to update was not found. Query: UPDATE SalesForceIntegration"));
    unstored.PartnerId.Reset();
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>(
                    [&] { integrations.ModifySalesForceIntegration(unstored); }),
                StartsWith("Entity to update was not found."));

    SalesForceInfo noData;
    noData.PartnerId = 12;
    // A modify that sets no data member breaks the check constraint and leaves the stored record
    // as it was.
    EXPECT_THROW(integrations.ModifySalesForceIntegration(noData), db::CheckConstraintException);
    SalesForceInfo read;
    ASSERT_TRUE(integrations.GetSalesForceIntegration(12, read));
    EXPECT_EQ(read, FullSalesForceRecord(12));
    EXPECT_EQ(RowCount(), 1);
}

TEST_P(SalesForceIntegrationSqlTest, UnnamedEnumerationValuesAreStoredAsUndefined) {
    SalesForceIntegrationPersistencySql integrations(*m_connection);
    SalesForceInfo info;
    info.PartnerId = 12;
    // 9 and 42 have no name, so both are stored as Undefined and read back as present with value
    // 0.
    info.BackupStatus = 9;
    info.Tier = 42;
    integrations.AddSalesForceIntegration(info);
    EXPECT_EQ(StoredJson(12)["BackupStatus"], Json::Value("Undefined"));
    EXPECT_EQ(StoredJson(12)["Tier"], Json::Value("Undefined"));
    SalesForceInfo read;
    ASSERT_TRUE(integrations.GetSalesForceIntegration(12, read));
    ASSERT_TRUE(read.BackupStatus.IsPresent());
    EXPECT_EQ(read.BackupStatus.Value(), 0);
    ASSERT_TRUE(read.Tier.IsPresent());
    EXPECT_EQ(read.Tier.Value(), 0);
}

TEST_P(SalesForceIntegrationSqlTest, DamagedStoredDataIsReportedNotGuessed) {
    SalesForceIntegrationPersistencySql integrations(*m_connection);
    SalesForceInfo read;
    // A JSON array is refused because it is not an object, and the error type is SpecificException
    // 105.
    Run("INSERT INTO SalesForceIntegration(PartnerId, LastIntegratedData) VALUES (12, '[1, 2]')");
    EXPECT_THAT(testsupport::ErrorText<SpecificException<105>>(
                    [&] { integrations.GetSalesForceIntegration(12, read); }),
                HasSubstr("was not parsed: json is not an object"));
    // A member of the wrong type is named in the message instead of being read as some default.
    Run("UPDATE SalesForceIntegration SET LastIntegratedData = '{\"BackupGBQuantity\": \"many\"}'");
    EXPECT_THAT(testsupport::ErrorText<SpecificException<105>>(
                    [&] { integrations.GetSalesForceIntegration(12, read); }),
                StartsWith("JsonRpc: Key \"BackupGBQuantity\" was not parsed"));
    // An unknown key is ignored, and only the known member is read.
    Run("UPDATE SalesForceIntegration SET LastIntegratedData = '{\"Other\": 1, \"BackupGBQuantity\": 5}'");
    ASSERT_TRUE(integrations.GetSalesForceIntegration(12, read));
    SalesForceInfo expected;
    expected.PartnerId = 12;
    expected.BackupGBQuantity = 5;
    EXPECT_EQ(read, expected);

    // MariaDB's JSON column refuses text that is no JSON; a SQLite file may hold it.
    if (IsMySql()) return;
    // Text that is not JSON at all is reported as a corrupt database, and the message quotes the
    // stored value.
    Run("UPDATE SalesForceIntegration SET LastIntegratedData = 'not json'");
    EXPECT_EQ(testsupport::ErrorText<db::CorruptDatabaseException>(
                  [&] { integrations.GetSalesForceIntegration(12, read); }),
              "Value 'not json' isn't Json value");
}

// The back-ends' own clients find the members by key in the stored object.
TEST_P(SalesForceIntegrationSqlTest, PeerClientsReadTheStoredMembers) {
    SalesForceIntegrationPersistencySql integrations(*m_connection);
    integrations.AddSalesForceIntegration(FullSalesForceRecord(12));
    // Each back-end has its own JSON extraction function; both take a '$.Key' path.
    const std::string extract = IsMySql() ? "JSON_VALUE" : "json_extract";
    auto member = [&](const char* key) { return extract + "(LastIntegratedData, '$." + key + "')"; };
    // The client sees enumeration members by name (7 as Expired, 1 as Root) and numbers as plain
    // values, including the large date and the negative quantity.
    EXPECT_EQ(PeerClientRows("SELECT PartnerId, " + member("BackupStatus") + ", " + member("Tier") + ", " +
                             member("BackupEndDate") + ", " + member("BackupGBQuantitySelected") +
                             " FROM SalesForceIntegration"),
              "12\tExpired\tRoot\t4102444800\t-1\n");
}

QUINDLE_SQL_BACKENDS(SalesForceIntegrationSqlTest);

}  // namespace
}  // namespace sqltest
