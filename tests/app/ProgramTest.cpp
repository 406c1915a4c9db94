// The built program run as a child process with its output redirected, as
// scripts and installers run it.
#include <gtest/gtest.h>

#include <sstream>

#include "AppTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using apptest::RunProgram;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// rfind with start position 0 can only match at index 0, so this is true only for a real prefix,
// and always true for an empty one.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Returns the byte length of the longest '\n'-separated line, or 0 for empty text.
size_t LongestLine(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    size_t longest = 0;
    while (std::getline(lines, line)) longest = std::max(longest, line.size());
    return longest;
}

// Plain help exits 0 and writes nothing to standard error. Its output starts with the version
// banner and lists visible commands, each description starting in the same column. Hidden commands
// such as config.parameter.get and every tessarine command are left out, and no line exceeds 80
// bytes.
TEST(ProgramTest, HelpListsVisibleCommandsAtEightyColumns) {
    const apptest::RunResult result = RunProgram({"help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(StartsWith(result.out, "Quindle, version ")) << result.out;
    EXPECT_TRUE(Contains(result.out, "\nCommands:\n    accounts.data.copy ")) << result.out;
    EXPECT_TRUE(Contains(result.out, "\n    cloud                                  Setup "
                                     "connection to cloud.\n"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "\n    help                                   Print various "
                                     "help information.\n"))
        << result.out;
    EXPECT_FALSE(Contains(result.out, "config.parameter.get")) << result.out;
    EXPECT_FALSE(Contains(result.out, "tessarine")) << result.out;
    EXPECT_LE(LongestLine(result.out), 80u) << result.out;
}

// Each hidden name must open an indented line and be followed by a space. That way a longer name
// that merely starts with it cannot satisfy the check.
TEST(ProgramTest, HelpHiddenListsAllCommands) {
    const apptest::RunResult result = RunProgram({"help", "-hidden"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    for (const char* hidden :
         {"tessarine.search", "tessarine.create", "storage.node.nginx.custom.config.create",
          "storage.node.nginx.sla.supported", "storage.node.version.log", "config.parameter.set",
          "config.parameter.get", "branding-config.parameter.get",
          "cloud.contact-persons.migrate", "certificate.import",
          "cloud.security-officers.migrate", "cloud.user.password.encrypt"}) {
        EXPECT_TRUE(Contains(result.out, std::string("\n    ") + hidden + " ")) << hidden;
    }
    EXPECT_LE(LongestLine(result.out), 80u) << result.out;
}

// Mandatory arguments appear bare after the name, and optional ones in one bracketed group, in the
// alphabetical order shown. Hidden commands are still left out.
TEST(ProgramTest, HelpArgumentsListsRequiredThenOptionalArguments) {
    const apptest::RunResult result = RunProgram({"help", "-arguments"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Contains(result.out, "\n    file.checksum -path -type\n")) << result.out;
    // The hidden private-configuration argument of "cloud" is left out.
    EXPECT_TRUE(Contains(result.out,
                         "\n    cloud [-http-password -http-user -partner -password -print-visa "
                         "-server -user -visa]\n"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "\n    tables.downgrade -path -stage\n")) << result.out;
    EXPECT_FALSE(Contains(result.out, "config.parameter.get")) << result.out;
}

TEST(ProgramTest, HelpFollowedByStrayCloudRunsTheLoginCommand) {
    // "cloud" ends help's arguments; the dispatcher then runs it as the
    // command "cloud", which refuses to run without login values.
    const apptest::RunResult result = RunProgram({"help", "cloud"});
    // Help has already printed its list to standard output when "cloud" fails, so the exit status
    // is 1 even though help ran.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(StartsWith(result.out, "Quindle, version ")) << result.out;
    EXPECT_TRUE(Contains(result.out, "\nCommands:\n")) << result.out;
    EXPECT_EQ(result.err,
              "Error: Command `cloud' failed: You should specify either `-visa' or "
              "`-sn-private-config-path' or `-partner', `-user' and `-password'.\n");
}

// One command's help gives its short and long description, then its optional arguments, each with
// a value placeholder such as <STRING>. The hidden -sn-private-config-path is shown only when
// -hidden is added.
TEST(ProgramTest, HelpOfOneCommand) {
    const apptest::RunResult result = RunProgram({"help", "-command", "cloud"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Contains(result.out,
                         "\nCommand:\n    cloud\n        Setup connection to cloud.\n\n        "
                         "This command allows you to modify default values used to connect to\n"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "\nOptional command arguments:\n   -http-password <STRING>\n"
                                     "        Password to use for HTTP authentication. Default is "
                                     "branding-specific.\n"))
        << result.out;
    EXPECT_FALSE(Contains(result.out, "sn-private-config-path")) << result.out;

    const apptest::RunResult hidden =
        RunProgram({"help", "-command", "cloud", "-hidden"});
    EXPECT_TRUE(Contains(hidden.out, "   -sn-private-config-path <PATH>\n        Storage node "
                                     "config file.\n"))
        << hidden.out;
}

TEST(ProgramTest, VersionInBothForms) {
    const apptest::RunResult human = RunProgram({"-version"});
    EXPECT_EQ(human.exitCode, 0);
    EXPECT_EQ(human.err, "");
    EXPECT_TRUE(StartsWith(human.out, "Quindle, version ")) << human.out;

    // The machine-readable form prints nothing on standard output but the rest of the banner's
    // first line. The substr below takes that line from just after "…, version " up to and
    // including its first '\n'. The trailing "help" adds no output.
    const apptest::RunResult machine = RunProgram({"-machine-readable", "-version", "help"});
    EXPECT_EQ(machine.exitCode, 0);
    EXPECT_EQ(machine.out, human.out.substr(std::string("Quindle, version ").size(),
                                            human.out.find('\n') + 1 -
                                                std::string("Quindle, version ").size()));
}

// Machine-readable failures begin with "ERROR:" and no code, and standard output stays empty.
TEST(ProgramTest, MachineReadableUnknownCommand) {
    const apptest::RunResult result = RunProgram({"-machine-readable", "nosuch"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ERROR:Command `nosuch' is not supported.\n");
}

// Commands on one line run left to right. The two sla.supported runs each print "0" with no
// newline, so the help banner follows "00". "help -command scr" shows the help of scramble.
TEST(ProgramTest, SeveralCommandsRunInOrderUntilTheFirstFailure) {
    const apptest::RunResult all = RunProgram(
        {"storage.node.nginx.sla.supported", "storage.node.nginx.sla", "help", "-command", "scr"});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(all.err, "");
    EXPECT_TRUE(StartsWith(all.out, "00Quindle, version ")) << all.out;
    EXPECT_TRUE(Contains(all.out, "\nCommand:\n    scramble\n")) << all.out;

    // config.parameter.set fails for want of a value, so the last command never runs: standard
    // output holds only the first "0" and the exit status is 1.
    const apptest::RunResult failing =
        RunProgram({"storage.node.nginx.sla.supported", "config.parameter.set", "-key", "A",
                    "storage.node.nginx.sla.supported"});
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_EQ(failing.out, "0");
    EXPECT_EQ(failing.err,
              "Error: Command `config.parameter.set' failed: Failed to set config parameter A. "
              "Specify -value or -use-default-value\n");
}

// Whatever a failure's text holds, standard error gets no raw control
// byte: line ends show as blanks and other control bytes as "?", as in the
// log, so a name given or received cannot break the line or steer the
// terminal.
TEST(ProgramTest, ErrorTextsShowNoRawControlBytes) {
    // Gives -path an existing folder, so the expected failure is the one about the account name.
    const testsupport::TempFolder target;
    const struct {
        std::vector<std::string> line;
        std::string err;
    } cases[] = {
        {{"seed.download", "-account", "a\nb", "-password", "x", "-path", target.Path().string(),
          "-legacy-mode"},
         "Error: Command `seed.download' failed: Invalid account name 'a?b': it can not be used as a folder "
         "name.\n"},
        {{"no\x1b[2Jsuch"}, "Error: Command `no?[2Jsuch' is not supported.\n"},
        {{"-machine-readable", "scramble", "-val\rue", "x"},
         "ERROR:Argument `-val ue' for command `scramble' is not supported.\n"},
    };
    // The expectations show the mapping per case: the newline in the account name and the escape
    // byte in the command name both appear as "?", and the carriage return in the argument name
    // appears as a blank. SCOPED_TRACE labels each failure with the text expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const apptest::RunResult result = RunProgram(c.line);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.err);
    }
}

}  // namespace
