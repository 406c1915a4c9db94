// Command lines of the cloud-database commands: which arguments are
// mandatory, how values convert, and the argument checks made first.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "cli/Exceptions.h"
#include "commands/database/DatabaseConstants.h"
#include "commands/database/DatabaseConverters.h"

namespace {

using apptest::CommandLineCase;
using apptest::ExpectRun;

// The cases show the order of the checks: a missing -path is reported as absent before the command
// runs, then an empty -case, then an unknown case (matched exactly, so USER_SETTINGS is refused),
// then an empty path, and only then whether the path exists. The second and third cases both give
// an empty path, and only the third, with a valid case, gets to the path check. -dry-run does not
// skip the existence check.
TEST(DatabaseCommandsTest, NormalizeChecksItsArgumentsInOrder) {
    const std::string normalize = "tables.normalize";
    // Each case is handed to ExpectRun as it stands. With -machine-readable the same failure
    // begins with "ERROR(105):" instead of "Error: Command ... failed:".
    const CommandLineCase cases[] = {
        {{normalize, "-path", "db", "-case="}, 1,
         "Error: Command `tables.normalize' failed: Specify normalization case. Select one of "
         "sn_accounts_count, user_settings\n"},
        {{normalize, "-path=", "-case", "USER_SETTINGS"}, 1,
         "Error: Command `tables.normalize' failed: Unsupported normalization case. Select one "
         "of sn_accounts_count, user_settings\n"},
        {{normalize, "-path=", "-case", "user_settings"}, 1,
         "Error: Command `tables.normalize' failed: No path specified\n"},
        {{normalize, "-path", "no-such-db", "-case", "sn_accounts_count", "-dry-run"}, 1,
         "Error: Command `tables.normalize' failed: Path no-such-db does not exist\n"},
        {{"-machine-readable", normalize, "-path", "db", "-case", "x"}, 1,
         "ERROR(105):Command `tables.normalize' failed: Unsupported normalization case. Select "
         "one of sn_accounts_count, user_settings\n"},
        {{normalize, "-case", "user_settings"}, 1,
         "Error: Argument `-path' for command `tables.normalize' is mandatory but not present.\n"},
    };
    for (const CommandLineCase& testCase : cases) ExpectRun(testCase);
}

// Shows which arguments may repeat and which must be present. -path may be given twice: the paths
// are taken in order, the first one is announced, and the run stops on the first path that does
// not exist. A second -stage is refused. A missing -path or -server-uri is reported before the
// command does any work.
TEST(DatabaseCommandsTest, MandatoryAndRepeatableArguments) {
    // A number written as "1e3" is not accepted as an integer. A month of 13 fails with the
    // converter's range text. Dates written with "/" or "." get past conversion and stop at the
    // key check.
    const CommandLineCase cases[] = {
        {{"tables.downgrade", "-path", "no-such-a", "-path", "b", "-stage", "17.9_to_17.8"}, 1,
         "Error: Command `tables.downgrade' failed: Path no-such-a does not exist\n",
         "Analyzing path no-such-a\n"},
        {{"tables.downgrade", "-path", "a", "-stage", "s", "-stage", "t"}, 1,
         "Error: Argument `-stage' for command `tables.downgrade' should not be specified more "
         "than once.\n"},
        {{"tables.downgrade", "-stage", "s"}, 1,
         "Error: Argument `-path' for command `tables.downgrade' is mandatory but not present.\n"},
        {{"cloud.sql.rollback", "-codebase-db-path", "db", "-only-one-table", "user"}, 1,
         "Error: Argument `-server-uri' for command `cloud.sql.rollback' is mandatory but not "
         "present.\n"},
        // Without key material the migration stops before it opens a database.
        {{"cloud.sql.migration"}, 1,
         "Error: Command `cloud.sql.migration' failed: Mandatory option 'UserPasswordEncryptionKey' is missing\n",
         "Mandatory option 'UserPasswordEncryptionKey' is missing\n"},
        {{"cloud.sql.migration", "-start-from-id", "1e3"}, 1,
         "Error: Argument `-start-from-id' for command `cloud.sql.migration' was provided an "
         "invalid value \"1e3\".\n"},
        {{"cloud.sql.migration", "-end-date", "2019-13-01"}, 1,
         "Error: Argument `-end-date' for command `cloud.sql.migration' was provided an invalid "
         "value \"2019-13-01\": Month number is out of range 1..12\n"},
        {{"cloud.sql.migration", "-start-date", "2019/07/01", "-end-date", "2019.08.01",
          "-disable-foreign-key-checks"},
         1,
         "Error: Command `cloud.sql.migration' failed: Mandatory option 'UserPasswordEncryptionKey' is missing\n",
         "Mandatory option 'UserPasswordEncryptionKey' is missing\n"},
        {{"cloud.contact-persons.migrate", "-path", "db"}, 1,
         "Error: Argument `-server-uri' for command `cloud.contact-persons.migrate' is "
         "mandatory but not present.\n"},
        // Without key material the command stops before it reaches the server.
        {{"cloud.security-officers.migrate", "-server-uri", "mysql://h/d"}, 1,
         "Error: Command `cloud.security-officers.migrate' failed: Mandatory option "
         "'UserPasswordEncryptionKey' is missing\n",
         "[SecurityOfficers] Migration started.\n"},
        {{"cloud.user.password.encrypt"}, 1,
         "Error: Argument `-server-uri' for command `cloud.user.password.encrypt' is mandatory "
         "but not present.\n"},
    };
    for (const CommandLineCase& testCase : cases) ExpectRun(testCase);
}

// ConvertMigrationDate turns a date into signed seconds since the epoch at that day's midnight,
// UTC. "-" and "/" separators give the same value. 1561939200 is 18078 × 86400, so the time-of-day
// part is zero. 2147472000 is 24855 × 86400, the last midnight at or below 2^31−1 (2147483647). A
// day before the epoch gives −86400.
TEST(DatabaseCommandsTest, MigrationDatesAreUtcMidnights) {
    const std::pair<std::string, int64_t> cases[] = {
        {"1970-01-01", 0},
        {"2019-07-01", 1561939200},
        {"2019/07/01", 1561939200},
        {"2038-01-19", 2147472000},
        {"1969-12-31", -86400},
    };
    for (const auto& [text, seconds] : cases) {
        // No expected value is −1, so a converter that never writes its output fails every case.
        int64_t value = -1;
        DatabaseConverters::ConvertMigrationDate("start-date", text, value);
        EXPECT_EQ(value, seconds) << text;
    }
    // The refused forms are empty text, text that is not a date, a date without its day, a day
    // past the end of its month, and a date followed by a time.
    for (const std::string text : {"", "abc", "2019-07", "2019-02-30", "2019-07-01 12:00:00"}) {
        // The sentinel 7 must still be there after the throw (checked below), so a failed
        // conversion must not leave a partial value behind.
        int64_t value = 7;
        EXPECT_THROW(DatabaseConverters::ConvertMigrationDate("start-date", text, value),
                     CommandLine::InvalidArgumentValueException)
            << text;
        EXPECT_EQ(value, 7) << text;
    }
}

// Every entry of DowngradeStages must have a name of its own and at least one table. The two named
// stages must be among them.
TEST(DatabaseCommandsTest, DowngradeStagesAreDistinct) {
    std::set<std::string> names;
    for (const DowngradeStage& stage : DowngradeStages) {
        // set::insert returns false in .second when the name is already there, so a repeated stage
        // name fails here and the message names it.
        EXPECT_TRUE(names.insert(stage.name).second) << stage.name;
        EXPECT_FALSE(stage.tables.empty()) << stage.name;
    }
    // A std::set holds each name at most once, so count is 0 or 1 and this checks presence only.
    EXPECT_EQ(names.count("16.5.1_to_16.5"), 1u);
    EXPECT_EQ(names.count("16.5_to_16.4"), 1u);
}

}  // namespace
