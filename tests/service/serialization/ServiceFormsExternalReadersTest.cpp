/*
 * Writes records holding edge-case values with the service's JSON writers and checks that outside
 * readers accept the text. jq must parse every line. Python's json module, re-writing each line
 * compactly with sorted keys, must reproduce the written bytes exactly. The test is skipped when
 * /usr/bin/jq does not exist.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <iostream>

#include "service/serialization/AuditJson.h"
#include "service/serialization/JobJson.h"
#include "service/serialization/NotificationJson.h"
#include "service/serialization/UserJson.h"
#include "service/serialization/ViewDeliveryJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace {

using formtest::Written;

// Returns the command's standard output, with the exit status appended when it is non-zero so the
// comparison fails visibly; standard error goes to the test log.
std::string RunForOutput(const std::string& command) {
    const testsupport::ProgramResult result = testsupport::RunShell(command);
    std::cerr << result.err;
    return result.exitCode == 0 ? result.out : result.out + "exit status " + std::to_string(result.exitCode);
}

// Texts with escapes, non-ASCII text and the extremes of the number kinds.
std::vector<std::string> WrittenTexts() {
    UserInfo user;
    // The smallest int32 is written as an expression because the literal 2147483648 alone does not
    // fit in int.
    user.Id = -2147483647 - 1;
    user.Name = OptionalNonEmptyString("\xC3\xA4nn \"q\" \\ \t");
    // The negation of INT64_MAX, paired below with INT64_MAX itself.
    user.FirstLoginTime = UnixTime::FromSeconds(-9223372036854775807LL);
    user.Flags = UserFlagSet().Set(UserFlags::NonInteractive);
    AuditActionInfo action;
    action.Timestamp = UnixTime::FromSeconds(9223372036854775807LL);
    // The explicit length of 10 covers the whole literal, including the newline and the 0x01
    // control byte that the writer must escape.
    action.Details = std::string("line\nfeed\x01", 10);
    NotificationRule rule;
    rule.Expression = "a < b && c > d";
    ViewDeliveryInfo delivery;
    delivery.Recipients = std::set<int32_t>{-1, 2147483647};
    delivery.NextSendingTime = UnixTime::FromSeconds(4102444800);
    JobSpecification jobSpecification;
    jobSpecification.Type = JobType::PrepareDecommissionStorageNode;
    jobSpecification.Parameters = std::string("{\"nested\":\"json\"}");
    return {Written(user, UserInfoJson::Write), Written(action, AuditActionInfoJson::Write),
            Written(rule, NotificationRuleJson::Write), Written(delivery, ViewDeliveryInfoJson::Write),
            Written(jobSpecification, JobSpecificationJson::Write)};
}

TEST(ServiceFormsExternalReadersTest, JqAndPythonReadEveryText) {
    if (!std::filesystem::exists("/usr/bin/jq")) GTEST_SKIP() << "jq is not installed";
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("service-forms-" + std::to_string(::getpid()) + ".jsonl");
    std::string expected;
    {
        // The inner scope closes the stream, flushing the file before the readers open it.
        std::ofstream out(file);
        for (const std::string& text : WrittenTexts()) {
            out << text << "\n";
            expected += text + "\n";
        }
    }
    // jq reads every line (it rounds integers beyond 2^53, so only the reading is compared).
    EXPECT_EQ(RunForOutput("timeout 60 /usr/bin/jq -c . " + file.string() + " >/dev/null 2>&1 && echo ok"), "ok\n");
    // Python keeps every integer exactly: re-written in the same compact form it gives back our bytes.
    EXPECT_EQ(RunForOutput("timeout 60 python3 -c 'import json,sys\n"
                           "for line in open(sys.argv[1], encoding=\"utf-8\"):\n"
                           "    print(json.dumps(json.loads(line), separators=(\",\", \":\"), sort_keys=True))' " +
                           file.string() + " 2>&1"),
              expected);
    std::filesystem::remove(file);
}

}  // namespace
