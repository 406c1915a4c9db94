#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/Connection.h"
#include "model/PartnerInfo.h"
#include "tests/db/DbTestSupport.h"

namespace dbcommandtest {

extern const char kCommandUserKeyText[];

// A scratch MariaDB database with the management schema and a program
// folder whose secure_config.ini holds the user-password key (unless the
// case asks for none) and a digest salt. Skips without the test server.
class DatabaseCommandTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteSecureConfig(bool withKey);
    std::string QueryText(const std::string& sql);
    int64_t QueryInt(const std::string& sql);
    int32_t AddPartner(const std::string& name, PartnerLevel::Enum level, PartnerRegistrationOrigin::Enum origin,
                       OptionalValue<int32_t> billingContact);

    dbtest::TempFolder m_folder;
    std::unique_ptr<dbtest::TestDatabase> m_database;
    std::unique_ptr<db::Connection> m_connection;
};

}  // namespace dbcommandtest
