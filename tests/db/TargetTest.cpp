#include "TargetTest.h"

namespace dbtest {

void TargetTest::SetUp() {
    if (IsMySql() && MySqlTestUri().empty()) {
        GTEST_SKIP() << "QUINDLE_TEST_MYSQL_URI is not set: run ./test.sh, or scripts/test-peers start DIR "
                        "and source DIR/environment, to run the MySQL tests";
    }
}

std::string PrintTarget(const ::testing::TestParamInfo<Target>& info) {
    return TargetName(info.param);
}

}  // namespace dbtest
