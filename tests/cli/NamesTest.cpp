/*
 * Checks name handling for commands and arguments. NormalizeName turns camelCase and underscores
 * into hyphens. Command prefixes are looked up through CommandsWithHelp, which adds the help
 * command to a registered set. The tests also cover its name enumerators and prefix lookup of
 * argument names. Lookup turns the lookup exceptions into strings, so each table row can compare
 * the outcome directly.
 */
#include "cli/Names.h"

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "cli/CommandsWithHelp.h"
#include "cli/Exceptions.h"

using namespace CommandLine;

TEST(NormalizeNameTest, Table) {
    // A lowercase-to-uppercase boundary or an underscore becomes a hyphen and the letter is
    // lowered. Names that begin with a capital or an underscore come back unchanged.
    const struct {
        const char* name;
        const char* normalized;
    } cases[] = {
        {"node_gateway_host", "node-gateway-host"},
        {"nodeGatewayHost", "node-gateway-host"},
        {"HTTPUser", "HTTPUser"},
        {"httpUser", "http-user"},
        {"_leading", "_leading"},
        {"Cloud", "Cloud"},
        {"aB_cD", "a-b-c-d"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeName(c.name), c.normalized) << c.name;
    }
}

class CommandLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"cloud", "cloud.monitor", "cloud.storages.list",
                                 "cloud.storage.nodes.list", "cloud.storage.node.add"}) {
            AddCommand(m_commands, name, std::make_shared<clitest::BareCommand>());
        }
        AddCommand(m_commands, "config.parameter.get", std::make_shared<clitest::BareCommand>()) =
            true;
    }

    // FindCommand runs first so its exceptions decide the unknown or ambiguous outcome. Only when
    // it succeeds is ResolveCommandName asked for the full name, and only FindCommand receives the
    // hidden flag.
    std::string Lookup(const ICommands& commands, const std::string& name, bool hidden) {
        try {
            commands.FindCommand(name, hidden);
            return ResolveCommandName(commands, name);
        } catch (const UnknownCommandException& e) {
            return "unknown:" + e.Name();
        } catch (const AmbiguousCommandException& e) {
            return "ambiguous:" + e.Name();
        }
    }

    Commands m_commands;
    Arguments m_globals;
};

TEST_F(CommandLookupTest, UniquePrefixTable) {
    CommandsWithHelp withHelp(m_commands, m_globals, "Quindle", "quindle", 80);
    // An exact name wins even when longer names start with it. A prefix of a single name resolves
    // to that name. Matching is case sensitive, the empty name matches everything and is
    // ambiguous, and the hidden command is found only when includeHidden is set.
    const struct {
        const char* name;
        bool includeHidden;
        const char* expected;
    } cases[] = {
        {"cloud", false, "cloud"},
        {"cloud.storages", false, "cloud.storages.list"},
        {"cloud.storage", false, "ambiguous:cloud.storage"},
        {"cloud.storage.node", false, "ambiguous:cloud.storage.node"},
        {"Cloud", false, "unknown:Cloud"},
        {"h", false, "help"},
        {"he", false, "help"},
        {"help", false, "help"},
        {"helpx", false, "unknown:helpx"},
        {"", false, "ambiguous:"},
        {"config.parameter.get", false, "unknown:config.parameter.get"},
        {"config", true, "config.parameter.get"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lookup(withHelp, c.name, c.includeHidden), c.expected) << c.name;
    }
}

TEST_F(CommandLookupTest, HelpPrefixThatAlsoSelectsACommandIsAmbiguous) {
    AddCommand(m_commands, "hello", std::make_shared<clitest::BareCommand>());
    CommandsWithHelp withHelp(m_commands, m_globals, "Quindle", "quindle", 80);
    // "he" prefixes both help and hello, while "help" is exact and "hell" matches only hello.
    EXPECT_EQ(Lookup(withHelp, "he", false), "ambiguous:he");
    EXPECT_EQ(Lookup(withHelp, "help", false), "help");
    EXPECT_EQ(Lookup(withHelp, "hell", false), "hello");
}

TEST_F(CommandLookupTest, EnumeratorsSkipHiddenAndMergeHelpInOrder) {
    CommandsWithHelp withHelp(m_commands, m_globals, "Quindle", "quindle", 80);
    // Joins names into one space-separated string until Next returns false.
    auto names = [](INameEnumerator& enumerator) {
        std::string all, name;
        while (enumerator.Next(name)) all += name + " ";
        return all;
    };
    // help is merged into its sorted place. With prefix "c" and hidden names allowed, help drops
    // out and config.parameter.get appears.
    EXPECT_EQ(names(*withHelp.CreateNameEnumerator("", false)),
              "cloud cloud.monitor cloud.storage.node.add cloud.storage.nodes.list "
              "cloud.storages.list help ");
    EXPECT_EQ(names(*withHelp.CreateNameEnumerator("c", true)),
              "cloud cloud.monitor cloud.storage.node.add cloud.storage.nodes.list "
              "cloud.storages.list config.parameter.get ");
}

TEST(ArgumentLookupTest, NormalisedPrefixesSelectOneArgument) {
    clitest::SampleCommand command;
    const Arguments& arguments = command.GetArguments();
    // All these spellings normalize to the same form, and "n" is a unique prefix. The hidden
    // "secret" is found only when hidden names are allowed, and "x" matches nothing even then.
    for (const char* name : {"nodeGatewayHost", "node_gateway_host", "node-gateway-host", "node-g",
                             "n"}) {
        EXPECT_EQ(arguments.FindArgumentName(name, false), "node-gateway-host") << name;
    }
    EXPECT_THROW(arguments.FindArgumentName("secret", false), UnknownArgumentException);
    EXPECT_EQ(arguments.FindArgumentName("secret", true), "secret");
    EXPECT_THROW(arguments.FindArgumentName("x", true), UnknownArgumentException);
}
