#pragma once

#include <gtest/gtest.h>

#include <string>

#include "DbTestSupport.h"

namespace dbtest {

// A case run on each target its suite is instantiated for. MySql cases are
// skipped when no MariaDB test server is configured; a fixture that sets up
// more calls this SetUp first and returns when IsSkipped().
class TargetTest : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override;

    bool IsMySql() const { return GetParam() == Target::MySql; }
    // A statement text for the target's dialect.
    const std::string& Pick(const std::string& sqlite, const std::string& mySql) const {
        return IsMySql() ? mySql : sqlite;
    }
};

// The target's name as the case name's suffix.
std::string PrintTarget(const ::testing::TestParamInfo<Target>& info);

}  // namespace dbtest
