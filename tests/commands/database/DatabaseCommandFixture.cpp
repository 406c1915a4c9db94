/*
 * Prepares each database command test. It skips when no MySQL test URI is set; otherwise it
 * creates a scratch database, applies the management schema, writes secure_config.ini, and points
 * key-material lookup and the program folder at the scratch folder. TearDown clears those global
 * settings before closing the connection and then releasing the database. The helpers read a
 * single value from a query or insert a minimal partner.
 */
#include "DatabaseCommandFixture.h"

#include <fstream>

#include "core/config/ConfigFile.h"
#include "core/config/KeyMaterial.h"
#include "core/util/HexUtil.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/sql/PartnerPersistencySql.h"

namespace dbcommandtest {

// Written as UserPasswordEncryptionKey by WriteSecureConfig(true), so tests can compare against
// it.
const char kCommandUserKeyText[] = "command-test user key";

void DatabaseCommandTest::SetUp() {
    // GTEST_SKIP in SetUp skips the test body as well.
    if (dbtest::MySqlTestUri().empty()) {
        GTEST_SKIP() << "QUINDLE_TEST_MYSQL_URI is not set: scripts/test-peers start DIR and source "
                        "DIR/environment to run the database command tests";
    }
    m_database = std::make_unique<dbtest::TestDatabase>(dbtest::Target::MySql);
    m_connection = m_database->Connect();
    ApplyMySqlSchema(DeclareManagementDatabaseSchema(), *m_connection);
    WriteSecureConfig(true);
    ConfigFile::SetProgramFolderForTesting(m_folder.Path().string());
}

void DatabaseCommandTest::TearDown() {
    // Clearing the global overrides keeps later tests from reading a folder that is about to be
    // deleted.
    ConfigFile::SetProgramFolderForTesting("");
    SetKeyMaterialFile("");
    // The connection is closed before the scratch database it points at is released.
    m_connection.reset();
    m_database.reset();
}

void DatabaseCommandTest::WriteSecureConfig(bool withKey) {
    const std::string ini = (m_folder.Path() / "secure_config.ini").string();
    std::ofstream file(ini, std::ios::trunc);
    // The 44-character salt text is stored hex-encoded.
    file << "[KeyMaterial]\nSaltedHashSalt="
         << HexUtil::BinaryToHex(std::string("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH")) << "\n";
    // With withKey false the [EncryptionKeys] section is left out entirely, for cases that need no
    // key.
    if (withKey) file << "[EncryptionKeys]\nUserPasswordEncryptionKey=" << kCommandUserKeyText << "\n";
    // Closing flushes the file before its path is handed to the key-material settings.
    file.close();
    SetKeyMaterialFile(ini);
}

std::string DatabaseCommandTest::QueryText(const std::string& sql) {
    auto rows = db::PrepareSqlText(*m_connection, sql)->Execute();
    // Only the first column of the first row is used. No rows gives an empty string here and -1 in
    // QueryInt.
    return rows->Next() ? rows->GetString(0).Value() : std::string();
}

int64_t DatabaseCommandTest::QueryInt(const std::string& sql) {
    auto rows = db::PrepareSqlText(*m_connection, sql)->Execute();
    return rows->Next() ? rows->GetInt64(0).Value() : -1;
}

int32_t DatabaseCommandTest::AddPartner(const std::string& name, PartnerLevel::Enum level,
                                        PartnerRegistrationOrigin::Enum origin, OptionalValue<int32_t> billingContact) {
    // A LocationInfo row is inserted only when the table is empty. The partner below uses the
    // fixed LocationId 1.
    if (QueryInt("SELECT COUNT(*) FROM LocationInfo") == 0) {
        dbtest::RunSql(*m_connection, "INSERT INTO LocationInfo(Name) VALUES ('Default')");
    }
    PartnerInfo partner;
    partner.Name = OptionalNonEmptyString(name);
    partner.Level = level;
    partner.ServiceType = PartnerServiceType::AllInclusive;
    partner.State = PartnerState::InProduction;
    partner.RegistrationOrigin = origin;
    // The uid is derived from the name, so distinct names give distinct uids. Creation time is
    // fixed at 1000 s.
    partner.Uid = "tok-" + name;
    partner.CreationTime = UnixTime::FromSeconds(1000);
    partner.LocationId = 1;
    partner.Company.BillingContactPersonId = billingContact;
    // Returns the id that PartnerPersistencySql assigns to the new partner.
    return PartnerPersistencySql(*m_connection).AddPartner(partner, UnixTime::FromSeconds(1000));
}

}  // namespace dbcommandtest
