// The program's command set: every command of the program, each under its
// name, with exactly the hidden ones hidden.
#include <gtest/gtest.h>

#include <set>

#include "AppTestSupport.h"
#include "app/CommandRegistration.h"
#include "cli/Commands.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// One command the program must register: its name and whether it is hidden from the default
// listing.
struct Expected {
    const char* name;
    bool hidden;
};

// Counted on sets below, so a name listed twice here shrinks the set and stops the test at the
// size check.
constexpr Expected kCommands[] = {
    {"cloud", false},
    {"cloud.monitor", false},
    {"cloud.storages.list", false},
    {"cloud.storage.nodes.list", false},
    {"cloud.storage.node.add", false},
    {"cloud.storage.node.info.update", false},
    {"cloud.storage.node.state.update", false},
    {"cloud.accounts.import", false},
    {"cloud.custom-columns.import", false},
    {"tessarine.search", true},
    {"tessarine.create", true},
    {"seeds.upload", false},
    {"tables.downgrade", false},
    {"tables.normalize", false},
    {"scramble", false},
    {"seed.download", false},
    {"cloud.sql.migration", false},
    {"cloud.sql.rollback", false},
    {"cloud.nginx.monitor", false},
    {"nginx.temp-folder.clean", false},
    {"dumps.clean", false},
    {"cabinets.validate", false},
    {"accounts.data.copy", false},
    {"extra-cabinets.make-obsolete", false},
    {"file.checksum", false},
    {"cloud.storage.node.environment.report", false},
    {"storage.node.nginx.custom.config.create", true},
    {"storage.node.configs.render", false},
    {"storage.node.nginx.sla.supported", true},
    {"storage.node.version.log", true},
    {"config.parameter.set", true},
    {"config.parameter.get", true},
    {"branding-config.parameter.get", true},
    {"cloud.contact-persons.migrate", true},
    {"certificate.import", true},
    {"cloud.security-officers.migrate", true},
    {"cloud.user.password.encrypt", true},
};

// Collects every name the enumerator yields for an empty prefix, hidden ones only when
// includeHidden is set.
std::set<std::string> Names(const CommandLine::ICommands& commands, bool includeHidden) {
    std::set<std::string> names;
    auto enumerator = commands.CreateNameEnumerator("", includeHidden);
    std::string name;
    while (enumerator->Next(name)) names.insert(name);
    return names;
}

TEST(CommandRegistrationTest, AllCommandsRegisteredWithTheirHiddenFlags) {
    // Created before registration so that it records any assertion the registration raises.
    testsupport::AssertionRecorder assertions;
    CommandLine::Commands commands;
    RegisterCommands(commands, BrandingIdentityPair{});
    // A name registered twice would trip an assertion.
    EXPECT_TRUE(assertions.Expressions().empty());

    std::set<std::string> all;
    std::set<std::string> visible;
    for (const Expected& expected : kCommands) {
        all.insert(expected.name);
        if (!expected.hidden) visible.insert(expected.name);
    }
    // 37 names in all and 12 hidden, matching the table entry by entry.
    ASSERT_EQ(all.size(), 37u);
    EXPECT_EQ(all.size() - visible.size(), 12u);
    // Set equality both ways: no listed command is missing and none is registered beyond the
    // table.
    EXPECT_EQ(Names(commands, true), all);
    EXPECT_EQ(Names(commands, false), visible);
    for (const Expected& expected : kCommands) {
        // Each command is looked up by its full name and must carry the table's hidden flag and be
        // enabled.
        const CommandLine::CommandInfo& info = commands.FindCommand(expected.name, true);
        EXPECT_EQ(info.hidden, expected.hidden) << expected.name;
        EXPECT_TRUE(info.enabled()) << expected.name;
    }
}

}  // namespace
