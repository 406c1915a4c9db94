#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/commands/database/migration/ScratchFolder.h"
#include "tests/db/DbTestSupport.h"

namespace migrationtest {

// A program folder of its own whose "config.ini" a case writes, so the
// migrators read the options of that case only.
class MigrationConfigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteConfig(const std::string& iniText);

    ScratchFolder m_folder;
};

}  // namespace migrationtest
