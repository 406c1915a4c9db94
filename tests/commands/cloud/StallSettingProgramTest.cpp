// "[Network] StallSeconds" as the real program reads it: each value in an
// installation of its own, the command sent to a management node address
// that refuses connections, so that every run ends at once whatever the
// limits; what the program says about the value and the limits it logs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/commands/storagenode/PrivateInstallation.h"
#include "tests/core/util/ProcessTestSupport.h"

namespace {

struct StallSettingCase {
    // The line of the "Network" section; none: no such line.
    std::optional<std::string> line;
    bool warned;
    int stallSeconds;
    int connectSeconds;
};

class StallSettingProgramTest : public PrivateInstallation {};

TEST_F(StallSettingProgramTest, EachValueIsUsedOrSaidOnceAndReplaced) {
    const std::vector<StallSettingCase> cases = {
        {std::nullopt, false, 300, 10},
        {"StallSeconds=60", false, 60, 10},
        {"StallSeconds=7", false, 7, 7},
        // Below the connect limit's floor: the handshake keeps 5 s.
        {"StallSeconds=2", false, 2, 5},
        {"StallSeconds=86400", false, 86400, 10},
        {"StallSeconds=0", true, 300, 10},
        {"StallSeconds=-5", true, 300, 10},
        {"StallSeconds=abc", true, 300, 10},
        {"StallSeconds=", true, 300, 10},
        {"StallSeconds=1.5", true, 300, 10},
        {"StallSeconds=5s", true, 300, 10},
        {"StallSeconds=86401", true, 300, 10},
    };
    // A node address that refuses: the run fails after its log-in tries.
    const std::string refused = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    // All runs at once: each waits out the log-in's retries.
    std::vector<pid_t> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string folder = m_scratch / std::to_string(i);
        std::filesystem::create_directories(folder + "/install");
        InstallProgram(QUINDLE_BINARY, folder + "/install/quindle");
        WriteTestFile(folder + "/install/config.ini",
                      "[Network]\n" + cases[i].line.value_or("Other=1") + "\n");
        runs.push_back(testsupport::SpawnProgram(
            {"/usr/bin/env", "PROGRAMDATA=" + folder + "/data", folder + "/install/quindle", "cloud",
             "-server", refused, "-partner", "p", "-user", "u", "-password", "pw", "cloud.storages.list"},
            folder + "/out", folder + "/err"));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const StallSettingCase& c = cases[i];
        SCOPED_TRACE(c.line.value_or("no line"));
        const std::string folder = m_scratch / std::to_string(i);
        EXPECT_EQ(testsupport::WaitForProgram(runs[i], 120), 1);
        const std::string err = testsupport::ReadTextFile(folder + "/err");
        const std::string logs = AllFileText(folder + "/data");
        if (c.warned) {
            const std::string quoted =
                "Warning: StallSeconds=\"" + c.line->substr(13) + "\" in the [Network] section of \"" +
                folder + "/install/config.ini" +
                "\" is not a whole number of seconds from 1 to 86400; 300 s is used.\n";
            EXPECT_EQ(CountOf(err, quoted), 1u) << err;
            EXPECT_EQ(CountOf(logs, quoted.substr(9, quoted.size() - 10)), 1u) << logs;
        } else {
            EXPECT_EQ(err.find("StallSeconds"), std::string::npos) << err;
        }
        EXPECT_EQ(CountOf(logs, "Management nodes: a stall is " + std::to_string(c.stallSeconds) +
                                    " s, a connect with its TLS handshake " +
                                    std::to_string(c.connectSeconds) + " s.\n"),
                  1u)
            << logs;
    }
}

}  // namespace
