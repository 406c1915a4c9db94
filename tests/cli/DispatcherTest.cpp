/*
 * Drives RunCommandLine through clitest::Run with a small set of commands. Each test checks the
 * exit code, the exact text written to standard output and error, and what each command recorded.
 * The cases cover the banner and version forms, global and per-command argument errors, and prefix
 * lookup of commands and arguments. They also cover human and machine-readable failure reports,
 * and running several commands from one line in order.
 */
#include "cli/Dispatcher.h"

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "core/config/ProductVersion.h"


class DispatcherTest : public ::testing::Test {
protected:
    // Registers "cloud" plus longer names that share its prefix, so lookups can be exact, unique
    // or ambiguous. Assigning true to AddCommand's result marks config.parameter.get as hidden.
    void SetUp() override {
        m_cloud = std::make_shared<clitest::SampleCommand>("Log in.");
        m_list = std::make_shared<clitest::SampleCommand>("List storages.");
        m_hidden = std::make_shared<clitest::BareCommand>();
        CommandLine::AddCommand(m_commands, "cloud", m_cloud);
        CommandLine::AddCommand(m_commands, "cloud.storages.list", m_list);
        CommandLine::AddCommand(m_commands, "cloud.storage.nodes.list",
                                std::make_shared<clitest::BareCommand>());
        CommandLine::AddCommand(m_commands, "config.parameter.get", m_hidden) = true;
    }

    // Builds the banner from the same version call the program uses, so no concrete version is
    // hard-coded.
    std::string Banner() const { return "Quindle, version " + GetProductVersion(true) + "\n"; }

    CommandLine::Commands m_commands;
    std::shared_ptr<clitest::SampleCommand> m_cloud;
    std::shared_ptr<clitest::SampleCommand> m_list;
    std::shared_ptr<clitest::BareCommand> m_hidden;
};

TEST_F(DispatcherTest, EmptyCommandLinePrintsBannerAndHint) {
    const auto result = clitest::Run(m_commands, {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Banner() +
                              "\n"
                              "Usage:\n"
                              "    quindle [global arguments] command [arguments] ...\n"
                              "\n"
                              "    Multiple commands could be given at once.\n"
                              "\n"
                              "    To view available commands, run ``quindle help''\n");
    EXPECT_EQ(result.err, "");
}

// -version and -v print the banner and exit 0 even when a command follows, and that command never
// runs. With -machine-readable, only the bare version string is printed.
TEST_F(DispatcherTest, VersionForms) {
    const struct {
        std::vector<std::string> tokens;
        std::string out;
    } cases[] = {
        {{"-version", "cloud"}, Banner()},
        {{"-v"}, Banner()},
        {{"-machine-readable", "-version"}, GetProductVersion(true) + "\n"},
    };
    for (const auto& c : cases) {
        const auto result = clitest::Run(m_commands, c.tokens);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, c.out);
    }
    EXPECT_TRUE(m_cloud->runs.empty());
}

TEST_F(DispatcherTest, ErrorTexts) {
    // Each row must exit with 1 and print this exact error text, including the extra blank line
    // some texts end with. "-pa" is reported as "-path", so argument prefixes are resolved before
    // the value check. "-flag" alone fails because the mandatory -path is missing. A lone "-" is
    // taken as a command name.
    const struct {
        std::vector<std::string> tokens;
        std::string err;
    } cases[] = {
        {{"-verbose"}, "Error: Global argument `-verbose' is not supported.\n"},
        {{"-version", "-version"},
         "Error: Global argument `-version' should not be specified more than once.\n"},
        {{"-machine-readable=1"}, "Error: Global argument `-machine-readable' should not have a value.\n\n"},
        {{"nosuch"}, "Error: Command `nosuch' is not supported.\n"},
        {{"cloud", "-path"}, "Error: Argument `-path' for command `cloud' should have a value.\n\n"},
        {{"cloud", "-pa"}, "Error: Argument `-path' for command `cloud' should have a value.\n\n"},
        {{"cloud", "-zz"}, "Error: Argument `-zz' for command `cloud' is not supported.\n"},
        {{"cloud", "-flag"}, "Error: Argument `-path' for command `cloud' is mandatory but not present.\n"},
        {{"cloud", "-path=a", "-flag=0"},
         "Error: Argument `-flag' for command `cloud' should not have a value.\n\n"},
        {{"cloud", "-path=a", "-count=x"},
         "Error: Argument `-count' for command `cloud' was provided an invalid value \"x\": not a number\n"},
        {{"cloud", "-path=a", "-path=b"},
         "Error: Argument `-path' for command `cloud' should not be specified more than once.\n"},
        {{"-"}, "Error: Command `-' is not supported.\n"},
    };
    for (const auto& c : cases) {
        const auto result = clitest::Run(m_commands, c.tokens);
        EXPECT_EQ(result.exitCode, 1) << c.tokens[0];
        EXPECT_EQ(result.err, c.err) << c.tokens[0];
    }
}

TEST_F(DispatcherTest, GlobalArgumentFailurePrintsBannerFirst) {
    // A failing global argument still prints the banner to standard output before the error.
    const auto result = clitest::Run(m_commands, {"-verbose"});
    EXPECT_EQ(result.out, Banner() + "\n");
}

TEST_F(DispatcherTest, AmbiguousCommandSuggestsCandidates) {
    // "cloud.storage" prefixes two commands. The suggestions list both, sorted, with names padded
    // to one column. The command with an empty description shows the placeholder.
    const auto result = clitest::Run(m_commands, {"cloud.storage"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "Error: Command `cloud.storage' is ambiguous.\n"
              "\n"
              "You may have meant:\n"
              "    cloud.storage.nodes.list  No description is available.\n"
              "    cloud.storages.list       List storages.\n"
              "\n");
}

TEST_F(DispatcherTest, AmbiguousArgumentSuggestsArguments) {
    CommandLine::Commands commands;
    struct Two {
        std::string alpha, alpine;
    };
    class TwoCommand : public CommandLine::Command<Two> {
    public:
        TwoCommand() {
            CommandLine::AddStringArgument(m_arguments, "alpha", &Two::alpha)
                .ValueName("<A>")
                .Optional()
                .Description("First.");
            CommandLine::AddStringArgument(m_arguments, "alpine", &Two::alpine)
                .Optional()
                .ValueName("<B>");
        }
        std::string Description(bool) const override { return "Two."; }
        void Execute(bool, const Two&) override {}
    };
    CommandLine::AddCommand(commands, "two", std::make_shared<TwoCommand>());
    // "-alp" matches both alpha and alpine. Each suggestion shows the argument's value name and
    // description, with the placeholder for alpine, which has no description.
    const auto result = clitest::Run(commands, {"two", "-alp=1"});
    EXPECT_EQ(result.err,
              "Error: Argument `-alp' for command `two' is ambiguous.\n"
              "\n"
              "You may have meant:\n"
              "   -alpha <A>\n"
              "        First.\n"
              "   -alpine <B>\n"
              "        No description is available.\n"
              "\n");
}

TEST_F(DispatcherTest, CommandFailureHumanAndMachineForms) {
    m_list->failWith = true;
    m_list->failText = "bad thing";
    m_list->failCode = 105;
    auto human = clitest::Run(m_commands, {"cloud.storages.list", "-path=p"});
    EXPECT_EQ(human.exitCode, 1);
    EXPECT_EQ(human.err, "Error: Command `cloud.storages.list' failed: bad thing\n");
    // The machine-readable form puts the exception's code in ERROR(...) and reports the command's
    // full name even though it was reached by the prefix "cloud.storages". The command receives
    // false as humanReadable.
    auto machine = clitest::Run(m_commands, {"-machine-readable", "cloud.storages", "-path=p"});
    EXPECT_EQ(machine.exitCode, 1);
    EXPECT_EQ(machine.err, "ERROR(105):Command `cloud.storages.list' failed: bad thing\n");
    EXPECT_FALSE(m_list->lastHumanReadable);
}

TEST_F(DispatcherTest, SeveralCommandsRunInOrderAndStopAtFirstFailure) {
    m_list->failWith = true;
    m_list->failText = "stop";
    // Commands run left to right. The failure in the second stops the line, so the hidden third
    // command, which can be run by its exact name, is not reached.
    const auto result = clitest::Run(m_commands, {"cloud", "-path", "a", "cloud.storages.list", "-path",
                                         "b", "config.parameter.get"});
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(m_cloud->runs.size(), 1u);
    EXPECT_EQ(m_cloud->runs[0].path, "a");
    ASSERT_EQ(m_list->runs.size(), 1u);
    EXPECT_EQ(m_list->runs[0].path, "b");
    EXPECT_EQ(m_hidden->runs, 0);

    m_list->failWith = false;
    const auto ok = clitest::Run(m_commands, {"cloud", "-path", "a", "cloud.storages.list", "-path", "b",
                                     "config.parameter.get"});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(m_hidden->runs, 1);
}

TEST_F(DispatcherTest, GlobalArgumentsAfterACommandBelongToIt) {
    // Once a command is named, the tokens that follow are parsed as its arguments, so -version no
    // longer means the global flag.
    const auto result = clitest::Run(m_commands, {"cloud", "-path=a", "-version"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Error: Argument `-version' for command `cloud' is not supported.\n");
}

namespace unimplemented {
// Empty record for a command that overrides only Description, so Command's own Execute stays in
// place.
struct ReportArguments {};
// A command that keeps the base Execute.
class ReportCommand : public CommandLine::Command<ReportArguments> {
public:
    std::string Description(bool) const override { return std::string(); }
};
}  // namespace unimplemented

TEST(CommandBaseTest, BaseExecuteNamesTheArgumentRecordReadably) {
    CommandLine::Commands commands;
    CommandLine::AddCommand(commands, "report", std::make_shared<unimplemented::ReportCommand>());
    // The inherited Execute fails with code 1200 and a message naming the Command instantiation,
    // with the record type written exactly as shown.
    const auto result = clitest::Run(commands, {"-machine-readable", "report"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "ERROR(1200):Command `report' failed: "
              "CommandLine::Command<struct unimplemented::ReportArguments>::Execute\n");
}
