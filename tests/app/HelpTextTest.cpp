// The help of every registered command must fit 80 columns (the width used
// when output is redirected) without the wrapper giving up on a text.
#include <gtest/gtest.h>

#include <sstream>

#include "AppTestSupport.h"
#include "app/CommandRegistration.h"
#include "cli/CommandsWithHelp.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// Used both as the wrap width passed to CommandsWithHelp and as the limit in ExpectLinesFit, so
// the two cannot drift apart.
constexpr int kWidth = 80;

// Reads names from the enumerator until Next returns false, filling name on each call. The empty
// prefix and the true flag are passed as given.
std::vector<std::string> AllCommandNames(const CommandLine::ICommands& commands) {
    std::vector<std::string> names;
    auto enumerator = commands.CreateNameEnumerator("", true);
    std::string name;
    while (enumerator->Next(name)) names.push_back(name);
    return names;
}

// Splits on '\n' and compares each line's byte count with kWidth. context leads each failure
// message so the offending command can be found.
void ExpectLinesFit(const std::string& text, const std::string& context) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), static_cast<size_t>(kWidth)) << context << ": " << line;
    }
}

// m_withHelp's initializer uses m_commands and m_globals, so those two must stay declared above
// it. The constructor body then registers every command with a default-built branding pair.
class HelpTextTest : public ::testing::Test {
protected:
    HelpTextTest() { RegisterCommands(m_commands, BrandingIdentityPair{}); }

    CommandLine::Commands m_commands;
    CommandLine::Arguments m_globals;
    CommandLine::CommandsWithHelp m_withHelp{m_commands, m_globals, "Quindle", "quindle", kWidth};
};

// Prints each command's help twice, without and with hidden items. Each text must carry its
// "Command:" header and fit the width. The recorder collects any assertion raised while wrapping,
// and the test requires none.
TEST_F(HelpTextTest, EveryCommandHelpWrapsAtEightyColumns) {
    testsupport::AssertionRecorder assertions;
    const std::vector<std::string> names = AllCommandNames(m_withHelp);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        for (bool showHidden : {false, true}) {
            std::ostringstream help;
            // Hidden commands are only found when hidden items are shown.
            if (!showHidden && m_withHelp.FindCommand(name, true).hidden) continue;
            m_withHelp.Printer().CommandHelp(help, name, showHidden);
            // Requires the exact header layout: "Command:", a newline, four spaces, the name and a
            // newline.
            EXPECT_NE(help.str().find("Command:\n    " + name + "\n"), std::string::npos) << name;
            ExpectLinesFit(help.str(), name);
        }
    }
    // gtest evaluates the streamed message only when the check fails, so front() is reached only
    // when the vector is non-empty.
    EXPECT_TRUE(assertions.Expressions().empty()) << assertions.Expressions().front();
}

// All four combinations of arguments and hidden items are printed, so any assertion recorded while
// wrapping them fails the test. Line widths are measured only for the list without arguments.
TEST_F(HelpTextTest, CommandListsWrapAtEightyColumns) {
    testsupport::AssertionRecorder assertions;
    for (bool listArguments : {false, true}) {
        for (bool showHidden : {false, true}) {
            std::ostringstream list;
            m_withHelp.Printer().CommandList(list, listArguments, showHidden);
            if (!listArguments) ExpectLinesFit(list.str(), "command list");
        }
    }
    EXPECT_TRUE(assertions.Expressions().empty()) << assertions.Expressions().front();
}

}  // namespace

namespace {

// Help texts that are put together when the command is made.
TEST(ComposedHelpTextTest, NameTheirDefaultsAndChoices) {
    // Uses a bare Commands without the help wrapper. Arguments are looked up by name without the
    // leading dash, as in "retry-count" or "I".
    CommandLine::Commands commands;
    RegisterCommands(commands, BrandingIdentityPair{});
    struct Case {
        const char* command;
        const char* argument;
        const char* text;
    };
    const Case cases[] = {
        {"seed.download", "retry-count", "Number of retry count. Default is 5."},
        {"seed.download", "thread-count", "Number of threads. Default value is 1."},
        {"cloud.storage.node.environment.report", "intention",
         "Intention type (InstallStarted, InstallSucceeded, InstallFailed, UpdateStarted, "
         "UpdateSucceeded, UpdateFailed, AutoupdateStarted, AutoupdateSucceeded, "
         "AutoupdateFailed)"},
        {"cloud.sql.migration", "codebase-db-path",
         "Path to directory where codebase DB files are located. Default is \"db\""},
        {"cloud.sql.migration", "stat-history-db-uri",
         "Statistics history database URI. Default is \"sqlite://\"."},
        {"cloud.sql.migration", "start-from-id",
         "Record number to start migration from. Default is 0."},
        {"tessarine.create", "I",
         "Server URI\n\tTest: http://<test-host>/connect/xmlrpc.ashx\n\tProduction: "
         "https://<production-host>/xmlrpc.ashx"},
    };
    for (const Case& testCase : cases) {
        const CommandLine::Arguments& arguments =
            commands.FindCommand(testCase.command, true).command->GetArguments();
        // InfoOf returns null for an unknown argument name. The ASSERT then ends the test at the
        // first missing argument instead of dereferencing null.
        const CommandLine::Arguments::ArgumentInfo* info = arguments.InfoOf(testCase.argument);
        ASSERT_NE(info, nullptr) << testCase.command << " " << testCase.argument;
        // Exact comparison, including the embedded "\n\t" sequences of the last case.
        EXPECT_EQ(info->description(), testCase.text) << testCase.command;
    }
}

}  // namespace
