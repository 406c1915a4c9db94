// The "[Network]" settings "StallSeconds" and "ReconnectPauseMilliseconds"
// as the real program reads them: each run in an installation of its own
// with one value of each, the command sent to a management node address
// that refuses connections, so that every run ends soon whatever the
// limits, after log-in tries that wait the reconnect pause (or their usual
// 1 s when that is shorter); what the program says about the values and
// the limits it logs.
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

struct ReconnectPauseCase {
    std::optional<std::string> line;
    bool warned;
    int pauseMilliseconds;
};

class NetworkSettingsProgramTest : public PrivateInstallation {};

TEST_F(NetworkSettingsProgramTest, EachValueIsUsedOrSaidOnceAndReplaced) {
    const std::vector<StallSettingCase> stalls = {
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
    // One a run, beside the stall case of the same row.
    const std::vector<ReconnectPauseCase> pauses = {
        {std::nullopt, false, 5000},
        {"ReconnectPauseMilliseconds=50", false, 50},
        {"ReconnectPauseMilliseconds=1", false, 1},
        {"ReconnectPauseMilliseconds=60000", false, 60000},
        {"ReconnectPauseMilliseconds=0", true, 5000},
        {"ReconnectPauseMilliseconds=-5", true, 5000},
        {"ReconnectPauseMilliseconds=abc", true, 5000},
        {"ReconnectPauseMilliseconds=", true, 5000},
        {"ReconnectPauseMilliseconds=1.5", true, 5000},
        {"ReconnectPauseMilliseconds=5ms", true, 5000},
        {"ReconnectPauseMilliseconds=60001", true, 5000},
        {"ReconnectPauseMilliseconds=99999999999999999999", true, 5000},
    };
    ASSERT_EQ(stalls.size(), pauses.size());
    // A node address that refuses: the run fails after its log-in tries.
    const std::string refused = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    // All runs at once: each waits out the log-in's retries.
    std::vector<pid_t> runs;
    for (size_t i = 0; i < stalls.size(); ++i) {
        const std::string folder = m_scratch / std::to_string(i);
        std::filesystem::create_directories(folder + "/install");
        InstallProgram(QUINDLE_BINARY, folder + "/install/quindle");
        WriteTestFile(folder + "/install/config.ini", "[Network]\n" + stalls[i].line.value_or("Other=1") + "\n" +
                                                          pauses[i].line.value_or("Another=1") + "\n");
        runs.push_back(testsupport::SpawnProgram(
            {"/usr/bin/env", "PROGRAMDATA=" + folder + "/data", folder + "/install/quindle", "cloud",
             "-server", refused, "-partner", "p", "-user", "u", "-password", "pw", "cloud.storages.list"},
            folder + "/out", folder + "/err"));
    }
    for (size_t i = 0; i < stalls.size(); ++i) {
        const StallSettingCase& stall = stalls[i];
        const ReconnectPauseCase& pause = pauses[i];
        SCOPED_TRACE(stall.line.value_or("no line") + ", " + pause.line.value_or("no line"));
        const std::string folder = m_scratch / std::to_string(i);
        EXPECT_EQ(testsupport::WaitForProgram(runs[i], 120), 1);
        const std::string err = testsupport::ReadTextFile(folder + "/err");
        const std::string logs = AllFileText(folder + "/data");
        const std::string file = folder + "/install/config.ini";
        if (stall.warned) {
            const std::string quoted = "Warning: StallSeconds=\"" + stall.line->substr(13) +
                                       "\" in the [Network] section of \"" + file +
                                       "\" is not a whole number of seconds from 1 to 86400; 300 s is used.\n";
            EXPECT_EQ(CountOf(err, quoted), 1u) << err;
            EXPECT_EQ(CountOf(logs, quoted.substr(9, quoted.size() - 10)), 1u) << logs;
        } else {
            EXPECT_EQ(err.find("StallSeconds"), std::string::npos) << err;
        }
        EXPECT_EQ(CountOf(logs, "Management nodes: a stall is " + std::to_string(stall.stallSeconds) +
                                    " s, a connect with its TLS handshake " +
                                    std::to_string(stall.connectSeconds) + " s.\n"),
                  1u)
            << logs;
        if (pause.warned) {
            const std::string quoted =
                "Warning: ReconnectPauseMilliseconds=\"" + pause.line->substr(27) +
                "\" in the [Network] section of \"" + file +
                "\" is not a whole number of milliseconds from 1 to 60000; 5000 ms is used.\n";
            EXPECT_EQ(CountOf(err, quoted), 1u) << err;
            EXPECT_EQ(CountOf(logs, quoted.substr(9, quoted.size() - 10)), 1u) << logs;
        } else {
            EXPECT_EQ(err.find("ReconnectPauseMilliseconds"), std::string::npos) << err;
        }
        EXPECT_EQ(CountOf(logs, "Management nodes: a reconnection pause is " +
                                    std::to_string(pause.pauseMilliseconds) + " ms.\n"),
                  1u)
            << logs;
    }
}

}  // namespace
