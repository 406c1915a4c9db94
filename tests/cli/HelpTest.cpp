/*
 * Checks the text produced by the built-in help command and the line-wrapping routine behind it.
 * The fixture registers a sample command with a two-paragraph description, a command without
 * arguments and a hidden command. The tests compare whole help outputs: the command list, the
 * compact argument list, and per-command help with required and optional sections, each followed
 * by the global argument block. An AssertionRecorder collects failed internal assertions, so tests
 * can require that none occurred, or exactly one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "CliTestSupport.h"
#include "cli/CommandsWithHelp.h"
#include "core/config/ProductVersion.h"
#include "tests/support/AssertionRecorder.h"

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first paragraph is the short text used in lists. The whole text is shown, wrapped,
        // in the command's own help.
        CommandLine::AddCommand(
            m_commands, "cloud",
            std::make_shared<clitest::SampleCommand>(
                "Log in.\n\nThe detailed explanation of the login command is long enough to "
                "wrap over more than one line at eighty columns."));
        CommandLine::AddCommand(m_commands, "bare", std::make_shared<clitest::BareCommand>());
        // Hidden, so it is left out of the plain command list.
        CommandLine::AddCommand(m_commands, "config.parameter.get",
                                std::make_shared<clitest::BareCommand>()) = true;
    }

    // Text common to every help output; unlike the empty-command-line output, it ends without the
    // "help" hint.
    std::string Header() const {
        return "Quindle, version " + GetProductVersion(true) + "\n" +
               "\n"
               "Usage:\n"
               "    quindle [global arguments] command [arguments] ...\n"
               "\n"
               "    Multiple commands could be given at once.\n";
    }

    // Ends every help output, with the global arguments in alphabetical order.
    const std::string m_globals =
        "\n"
        "Global arguments:\n"
        "   -machine-readable\n"
        "        Produce command output (if any) in machine-readable format.\n"
        "   -non-interactive\n"
        "        Do not ask questions (if any).\n"
        "   -version\n"
        "        Print program version and exit.\n";

    // Collects assertions raised by the code under test so the tests can inspect their
    // expressions.
    testsupport::AssertionRecorder m_assertions;
    CommandLine::Commands m_commands;
};

TEST_F(HelpTest, CommandListHidesHiddenCommands) {
    const std::string intro =
        "\n"
        "    To get help on a command, run ``quindle help -command command.name''\n"
        "\n"
        "Commands:\n";
    auto plain = clitest::Run(m_commands, {"help"});
    EXPECT_EQ(plain.exitCode, 0);
    // Commands are listed alphabetically with names padded to the longest one, and help itself
    // appears as a command.
    EXPECT_EQ(plain.out, Header() + intro +
                             "    bare   No description is available.\n"
                             "    cloud  Log in.\n"
                             "    help   Print various help information.\n" +
                             m_globals);
    auto hidden = clitest::Run(m_commands, {"help", "-hidden"});
    EXPECT_NE(hidden.out.find("    config.parameter.get  No description is available.\n"),
              std::string::npos);
}

TEST_F(HelpTest, CompactListShowsMandatoryAndOptionalArguments) {
    auto result = clitest::Run(m_commands, {"help", "-arguments"});
    EXPECT_NE(result.out.find("    bare\n"), std::string::npos);
    // Mandatory arguments come first, then optional ones in brackets, sorted by their normalized
    // names. The hidden secret argument, and help's own -hidden, appear only when -hidden is
    // given.
    EXPECT_NE(result.out.find("    cloud -path [-count -flag -items -node-gateway-host]\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("    help [-arguments -command]\n"), std::string::npos);
    auto hidden = clitest::Run(m_commands, {"help", "-arguments", "-hidden"});
    EXPECT_NE(hidden.out.find("    cloud -path [-count -flag -items -node-gateway-host -secret]\n"),
              std::string::npos);
    EXPECT_NE(hidden.out.find("    help [-arguments -command -hidden]\n"), std::string::npos);
}

TEST_F(HelpTest, CommandHelpWrapsDetailedDescriptionAndListsSections) {
    auto result = clitest::Run(m_commands, {"help", "-command", "cloud"});
    EXPECT_EQ(result.exitCode, 0);
    // The detailed description is wrapped under an eight-space indent, with its paragraphs
    // separated by a blank line, and no assertion may fire while doing so.
    EXPECT_EQ(result.out, Header() +
                              "\n"
                              "Command:\n"
                              "    cloud\n"
                              "        Log in.\n"
                              "\n"
                              "        The detailed explanation of the login command is long "
                              "enough to wrap\n"
                              "        over more than one line at eighty columns.\n"
                              "\n"
                              "Required command arguments:\n"
                              "   -path <PATH>\n"
                              "        Path to work on.\n"
                              "\n"
                              "Optional command arguments:\n"
                              "   -count <NUMBER>\n"
                              "        A number.\n"
                              "   -flag\n"
                              "        A flag.\n"
                              "   -items <STRING>\n"
                              "        Repeatable item.\n"
                              "   -node-gateway-host <NAME>\n"
                              "        Gateway host.\n" +
                              m_globals);
    EXPECT_TRUE(m_assertions.Expressions().empty());
}

TEST_F(HelpTest, SectionWithoutArgumentsIsLeftOut) {
    // bare has no arguments, so neither argument section heading appears.
    auto result = clitest::Run(m_commands, {"help", "-command", "bare"});
    EXPECT_EQ(result.out, Header() +
                              "\n"
                              "Command:\n"
                              "    bare\n"
                              "        No description is available.\n" +
                              m_globals);
}

TEST_F(HelpTest, HiddenCommandHelpIsShownWhenNoVisibleCommandAnswers) {
    // Hidden commands stay out of the list, not out of their own help.
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"help", "-command", "config.parameter.get"},
          std::vector<std::string>{"help", "-command", "config.par"},
          std::vector<std::string>{"help", "-command", "config.parameter.get", "-hidden"}}) {
        // The exact name, a prefix that matches only the hidden command, and the explicit -hidden
        // form all reach its help.
        auto shown = clitest::Run(m_commands, line);
        EXPECT_EQ(shown.exitCode, 0) << line[2];
        EXPECT_NE(shown.out.find("    config.parameter.get\n"), std::string::npos) << line[2];
    }
    // "ba.hidden" shares the prefix "ba" with the visible bare, yet the visible match wins instead
    // of making "ba" ambiguous.
    CommandLine::AddCommand(m_commands, "ba.hidden", std::make_shared<clitest::BareCommand>()) = true;
    // A prefix of a visible command still finds that one alone.
    auto visible = clitest::Run(m_commands, {"help", "-command", "ba"});
    EXPECT_EQ(visible.exitCode, 0);
    EXPECT_NE(visible.out.find("    bare\n"), std::string::npos);
    auto unknown = clitest::Run(m_commands, {"help", "-command", "nosuch"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err, "Error: Command `nosuch' is not supported.\n");
}

TEST_F(HelpTest, WrapTextRules) {
    CommandLine::Arguments globals;
    // Width 20 makes wrapping visible with short texts; Printer exposes the WrapText that help
    // uses.
    CommandLine::CommandsWithHelp withHelp(m_commands, globals, "Quindle", "quindle", 20);
    const auto& printer = withHelp.Printer();
    // With indent 4, "    one two three" is 17 columns and adding " four" would reach 22, past 20,
    // so the line breaks there. When indentFirst is false, only the first line goes unindented.
    // Empty text prints nothing. A word too long for the space prints nothing and raises the one
    // recorded assertion.
    const struct {
        std::string text;
        int indent;
        bool indentFirst;
        std::string expected;
    } cases[] = {
        {"", 4, true, ""},
        {"short", 4, true, "    short\n"},
        {"one two three four five", 4, true, "    one two three\n    four five\n"},
        {"one two three four five", 4, false, "one two three\n    four five\n"},
        {"a\n\nb", 2, true, "  a\n\n  b\n"},
        {"abcdefghijklmnopqrstuvwxyz tail", 4, true, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream stream;
        printer.WrapText(stream, c.text, c.indent, c.indentFirst);
        EXPECT_EQ(stream.str(), c.expected) << c.text;
    }
    EXPECT_EQ(m_assertions.Expressions(), std::vector<std::string>{"!\"Unable to pretty print\""});
}

TEST_F(HelpTest, LinesNeverExceedTheWidth) {
    auto result = clitest::Run(m_commands, {"help", "-command", "cloud"});
    // Splits the captured help into lines, each of which must fit in 80 columns.
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}
