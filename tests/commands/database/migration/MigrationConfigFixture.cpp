/*
 * Points the configuration reader at each test's own temporary folder during the test, and writes
 * that folder's config.ini, replacing any earlier contents.
 */
#include "tests/commands/database/migration/MigrationConfigFixture.h"

#include <fstream>

#include "core/config/ConfigFile.h"

namespace migrationtest {

void MigrationConfigTest::SetUp() { ConfigFile::SetProgramFolderForTesting(m_folder.Path().string()); }

void MigrationConfigTest::TearDown() { ConfigFile::SetProgramFolderForTesting(""); }

void MigrationConfigTest::WriteConfig(const std::string& iniText) {
    std::ofstream file(m_folder.Path() / "config.ini", std::ios::trunc);
    file << iniText;
}

}  // namespace migrationtest
