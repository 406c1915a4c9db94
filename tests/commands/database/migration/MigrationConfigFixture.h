#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/db/DbTestSupport.h"
#include "tests/support/TempFolder.h"

namespace migrationtest {

// A program folder of its own whose "config.ini" a case writes, so the
// migrators read the options of that case only.
class MigrationConfigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteConfig(const std::string& iniText);

    testsupport::TempFolder m_folder{testsupport::TempFolder::Place::Memory};
};

}  // namespace migrationtest
