// Start-up steps that leave no trace a user could see, watched in the real
// program under the debugger: the consistency check of the statistics field
// table runs before the commands and reports a damaged table to the
// assertion hook, and the branding file's identity pair reaches
// "seeds.upload".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/config/BrandingConfig.h"
#include "core/util/Scrambler.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDebugger[] = "/usr/bin/gdb";

// One debugged run serves every case: loading the program into the
// debugger is most of its time. A private installation, a hard link of the
// program beside its branding file (which stores parameters 46 and 47 under
// the names "p800" and "p801"), runs "seeds.upload" with its statistics
// table damaged at start-up.
class StartUpUnderDebuggerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_run.reset();
        s_skip.reset();
        if (access(kDebugger, X_OK) != 0) {
            s_skip = "gdb is not installed";
            return;
        }
        const testsupport::TempFolder temp;
        const fs::path folder = temp.Path();
        const char* previous = std::getenv("PROGRAMDATA");
        const std::optional<std::string> savedProgramData =
            previous ? std::optional<std::string>(previous) : std::nullopt;
        // Logs of the debugged program go to the test's own data folder.
        setenv("PROGRAMDATA", folder.c_str(), 1);

        const fs::path binary = folder / "quindle";
        std::error_code error;
        fs::create_hard_link(QUINDLE_BINARY, binary, error);
        if (error) fs::copy_file(QUINDLE_BINARY, binary);
        Scrambler scrambler;
        std::ofstream(folder / "Backup.Branding.config", std::ios::binary)
            << BrandingConfig::Scramble("p800=" + scrambler.Scramble(kFirst) + "\np801=plain-second\n",
                                        BrandingConfig::GetInitialKey());

        // The probe comes first in the same run: loading the program is
        // what costs.
        std::vector<std::string> commands = ProbeCommands();
        commands.insert(
            commands.end(),
            {"break CheckFieldDescriptors", "run", "bt",
             // Row 5 now claims to be field 6. The table is reached
             // through the checker's own local, not by calling into
             // the program: on processors with a large extended
             // register state this debugger cannot restore the
             // registers after such a call.
             "tbreak CheckPluginFieldSection", "continue", "up",
             "set var ((StatisticsFieldDescriptor*)table._M_ptr)[5].Field = "
             "(StatisticsField::Enum)6",
             "break AssertionHook", "continue", "printf \"ASSERTION <%s>\\n\", expression", "delete",
             "break cloud::SeedsUploadCommand::Execute", "continue",
             "printf \"FIRST <%s>\\n\", this->m_brandingIdentity.first._M_dataplus._M_p",
             "printf \"SECOND <%s>\\n\", this->m_brandingIdentity.second._M_dataplus._M_p", "kill"});
        s_run = Debug(binary.string(), commands, {"seeds.upload", "-path", "/nonexistent", "-threadscount", "1"});
        // The cases read only what follows the probe.
        const size_t probeEnd = s_run->out.find(kProbeEnd);
        if (probeEnd != std::string::npos) {
            s_skip = MissingDebugInformation(s_run->out.substr(0, probeEnd));
            s_run->out.erase(0, probeEnd + std::strlen(kProbeEnd));
        }

        if (savedProgramData) setenv("PROGRAMDATA", savedProgramData->c_str(), 1);
        else
            unsetenv("PROGRAMDATA");
    }

    static void TearDownTestSuite() {
        s_run.reset();
        s_skip.reset();
    }

    void SetUp() override {
        if (s_skip) GTEST_SKIP() << *s_skip;
        const std::string all = s_run->out + s_run->err;
        if (all.find("ptrace: Operation not permitted") != std::string::npos) {
            GTEST_SKIP() << "the debugger may not trace here";
        }
    }

    // The case reads locals, parameters and members of these functions, so
    // their units must carry debug information and be compiled without
    // optimisation (a Release build has neither: no symbols to read, and
    // values optimised out). The program itself says so: gdb tells a
    // function of a unit without debug information, and the unit's
    // producer record holds the compiler's options.
    static constexpr const char* kProbed[] = {"CheckPluginFieldSection", "AssertionHook",
                                              "cloud::SeedsUploadCommand::Execute"};
    static constexpr char kProbeEnd[] = "<probe end>\n";

    static std::vector<std::string> ProbeCommands() {
        std::vector<std::string> commands;
        for (const char* function : kProbed) {
            commands.push_back(std::string("echo <probe ") + function + ">\\n");
            commands.push_back(std::string("info address ") + function);
            commands.push_back(std::string("list ") + function);
            commands.push_back("info source");
        }
        commands.push_back("echo <probe end>\\n");
        return commands;
    }

    static std::optional<std::string> MissingDebugInformation(const std::string& all) {
        for (const char* function : kProbed) {
            const size_t start = all.find(std::string("<probe ") + function + ">");
            // Anything else (a function renamed, gdb unable to read the
            // program) is left to the run, whose cases then fail.
            if (start == std::string::npos) return std::nullopt;
            const std::string part = all.substr(start, all.find("<probe ", start + 1) - start);
            if (part.find("in a file compiled without debugging") != std::string::npos) {
                return std::string("the program carries no debug information for ") + function +
                       " (built without -g)";
            }
            const size_t producer = part.find("Producer is ");
            if (producer == std::string::npos) continue;
            const std::string options = part.substr(producer, part.find('\n', producer) - producer);
            // The last -O option is the one the compiler applied.
            std::string level;
            for (size_t at = options.find(" -O"); at != std::string::npos; at = options.find(" -O", at + 1)) {
                level = options.substr(at + 1, options.find_first_of(" .", at + 1) - at - 1);
            }
            if (!level.empty() && level != "-O0") {
                return std::string(function) + " was compiled with " + level +
                       ", so the values the case reads are optimised out";
            }
        }
        return std::nullopt;
    }

    // The program under gdb in batch mode, the whole run bounded in time.
    static apptest::RunResult Debug(const std::string& binary, const std::vector<std::string>& debuggerCommands,
                                    const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"/usr/bin/timeout", "300", kDebugger, "-batch", "-nx", "-q"};
        for (const std::string& debuggerCommand : debuggerCommands) {
            command.push_back("-ex");
            command.push_back(debuggerCommand);
        }
        command.push_back("--args");
        command.push_back(binary);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return testsupport::RunProgram(command);
    }

    static constexpr char kFirst[] = "-----BEGIN CERTIFICATE-----\nMIIBfirst\n-----END CERTIFICATE-----\n";
    static inline std::optional<apptest::RunResult> s_run;
    // Why the cases cannot run here.
    static inline std::optional<std::string> s_skip;
};

TEST_F(StartUpUnderDebuggerTest, DamagedStatisticsTableReachesTheAssertionHookBeforeTheCommands) {
    const std::string& out = s_run->out;
    // Called by the process environment that main builds first, before the
    // commands are created and run.
    const size_t check = out.find("Breakpoint 1, CheckFieldDescriptors");
    ASSERT_NE(check, std::string::npos) << out << s_run->err;
    const size_t caller = out.find("ProcessEnvironment::ProcessEnvironment", check);
    EXPECT_NE(caller, std::string::npos) << out;
    EXPECT_NE(out.find(" main ", caller), std::string::npos) << out;
    const size_t assertion = out.find("ASSERTION <descriptor.Field == static_cast<StatisticsField::Enum>(i)>");
    EXPECT_NE(assertion, std::string::npos) << out << s_run->err;
    // The command starts only after the check.
    EXPECT_LT(assertion, out.find("FIRST <")) << out;
}

TEST_F(StartUpUnderDebuggerTest, BrandingFilesPairReachesSeedsUpload) {
    EXPECT_NE(s_run->out.find("FIRST <" + std::string(kFirst) + ">"), std::string::npos) << s_run->out << s_run->err;
    EXPECT_NE(s_run->out.find("SECOND <plain-second>"), std::string::npos) << s_run->out;
}

}  // namespace
