// Start-up steps that leave no trace a user could see, watched in the real
// program under the debugger: the consistency check of the statistics field
// table runs before the commands and reports a damaged table to the
// assertion hook, and the branding file's identity pair reaches
// "seeds.upload".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/config/BrandingConfig.h"
#include "core/util/Scrambler.h"
#include "tests/app/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDebugger[] = "/usr/bin/gdb";

class StartUpUnderDebuggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kDebugger, X_OK) != 0) GTEST_SKIP() << "gdb is not installed";
        char pattern[] = "/tmp/quindle-debugged-XXXXXX";
        m_folder = mkdtemp(pattern);
        const char* previous = std::getenv("PROGRAMDATA");
        if (previous) m_savedProgramData = previous;
        // Logs of the debugged program go to the test's own data folder.
        setenv("PROGRAMDATA", m_folder.c_str(), 1);
    }

    void TearDown() override {
        if (m_folder.empty()) return;
        if (m_savedProgramData) setenv("PROGRAMDATA", m_savedProgramData->c_str(), 1);
        else unsetenv("PROGRAMDATA");
        fs::remove_all(m_folder);
    }

    // The program under gdb in batch mode, the whole run bounded in time.
    apptest::RunResult Debug(const std::string& binary, const std::vector<std::string>& debuggerCommands,
                             const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"/usr/bin/timeout", "300", kDebugger, "-batch", "-nx", "-q"};
        for (const std::string& debuggerCommand : debuggerCommands) {
            command.push_back("-ex");
            command.push_back(debuggerCommand);
        }
        command.push_back("--args");
        command.push_back(binary);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return apptest::RunExecutable(command);
    }

    static bool CannotTrace(const apptest::RunResult& result) {
        return (result.out + result.err).find("ptrace: Operation not permitted") != std::string::npos;
    }

    fs::path m_folder;
    std::optional<std::string> m_savedProgramData;
};

TEST_F(StartUpUnderDebuggerTest, DamagedStatisticsTableReachesTheAssertionHookBeforeTheCommands) {
    const apptest::RunResult result = Debug(
        QUINDLE_BINARY,
        {"break CheckFieldDescriptors", "run", "bt",
         // Row 5 now claims to be field 6.
         "set var ((StatisticsFieldDescriptor*)&GetFieldDescriptors())[5].Field = (StatisticsField::Enum)6",
         "break AssertionHook", "continue", "printf \"ASSERTION <%s>\\n\", expression", "kill"},
        {"help"});
    if (CannotTrace(result)) GTEST_SKIP() << "the debugger may not trace here";
    const std::string& out = result.out;
    // Called by the process environment that main builds first, before the
    // commands are created and run.
    const size_t check = out.find("Breakpoint 1, CheckFieldDescriptors");
    ASSERT_NE(check, std::string::npos) << out << result.err;
    const size_t caller = out.find("ProcessEnvironment::ProcessEnvironment", check);
    EXPECT_NE(caller, std::string::npos) << out;
    EXPECT_NE(out.find(" main ", caller), std::string::npos) << out;
    EXPECT_NE(out.find("ASSERTION <descriptor.Field == static_cast<StatisticsField::Enum>(i)>"),
              std::string::npos)
        << out << result.err;
}

TEST_F(StartUpUnderDebuggerTest, BrandingFilesPairReachesSeedsUpload) {
    // A private installation: a copy of the program beside its branding file,
    // which stores parameters 46 and 47 under the names "p800" and "p801".
    const std::string binary = m_folder / "quindle";
    fs::copy_file(QUINDLE_BINARY, binary);
    const std::string first = "-----BEGIN CERTIFICATE-----\nMIIBfirst\n-----END CERTIFICATE-----\n";
    Scrambler scrambler;
    std::ofstream(m_folder / "Backup.Branding.config", std::ios::binary)
        << BrandingConfig::Scramble("p800=" + scrambler.Scramble(first) + "\np801=plain-second\n",
                                    BrandingConfig::GetInitialKey());

    const apptest::RunResult result = Debug(
        binary,
        {"break cloud::SeedsUploadCommand::Execute", "run",
         "printf \"FIRST <%s>\\n\", this->m_brandingIdentity.first._M_dataplus._M_p",
         "printf \"SECOND <%s>\\n\", this->m_brandingIdentity.second._M_dataplus._M_p", "kill"},
        {"seeds.upload", "-path", "/nonexistent", "-threadscount", "1"});
    if (CannotTrace(result)) GTEST_SKIP() << "the debugger may not trace here";
    EXPECT_NE(result.out.find("FIRST <" + first + ">"), std::string::npos) << result.out << result.err;
    EXPECT_NE(result.out.find("SECOND <plain-second>"), std::string::npos) << result.out;
}

}  // namespace
