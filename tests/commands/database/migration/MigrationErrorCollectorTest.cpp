/*
 * Tests MigrationErrorCollector and the migration option readers against a per-test config.ini
 * written through MigrationConfigTest. With no config.ini written, the collector rethrows each
 * reported exception; with ErrorCollectingMode 1 or 7 it keeps going, prints and counts errors,
 * and Finish throws a code-101 Exception naming the count. ReadRecordIdListOption and
 * ReadRecordLocationListOption parse comma lists from a Settings entry into a set or map and throw
 * code 101 on bad syntax. ReadMigrationOptionSection loads one config section as Settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "base/Exception.h"
#include "commands/database/migration/MigrationErrorCollector.h"
#include "commands/database/migration/MigrationOptions.h"
#include "tests/commands/database/migration/MigrationConfigFixture.h"

namespace {

using migrationtest::MigrationConfigTest;

class ErrorCollectorTest : public MigrationConfigTest {
protected:
    // Reports three failures; returns what got out of the collector.
    std::string ReportThreeFailures(MigrationErrorCollector& collector, std::string& console) {
        testing::internal::CaptureStdout();
        std::string escaped;
        for (int i = 0; i < 3; ++i) {
            try {
                try {
                    // The quote and backslash in the message show how the console line escapes the
                    // error text.
                    throw std::runtime_error("bad \"key\" \\ " + std::to_string(i));
                } catch (const std::exception& error) {
                    // ReportError either rethrows, which the outer catch takes, or returns and
                    // lets the loop go on.
                    collector.ReportError(error, "record " + std::to_string(i));
                }
            } catch (const std::runtime_error& error) {
                // Each rethrow overwrites the last, so in default mode this ends as the message of
                // failure 2, and stays empty when nothing is rethrown.
                escaped = error.what();
            }
        }
        console = testing::internal::GetCapturedStdout();
        return escaped;
    }
};

TEST_F(ErrorCollectorTest, DefaultModeRethrowsTheRecordsOwnException) {
    // No WriteConfig call here, so the collector runs in its default mode.
    MigrationErrorCollector collector("Partner");
    EXPECT_FALSE(collector.ContinuesOnError());
    std::string console;
    EXPECT_EQ(ReportThreeFailures(collector, console), "bad \"key\" \\ 2");
    EXPECT_EQ(console.substr(0, console.find('\n')),
              "[Partner] Error! Error: \"bad \\\"key\\\" \\\\ 0\". Current record: record 0");
    EXPECT_NO_THROW(collector.Finish());
}

TEST_F(ErrorCollectorTest, CollectingModeCountsAndFailsAtTheEnd) {
    WriteConfig("[SqlMigration]\nErrorCollectingMode=1\n");
    MigrationErrorCollector collector("AccountLabel");
    std::string console;
    // In collecting mode nothing is rethrown, so the returned text stays empty.
    EXPECT_EQ(ReportThreeFailures(collector, console), "");
    EXPECT_EQ(collector.ErrorCount(), 3);
    // One console line per reported error.
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 3);
    try {
        collector.Finish();
        FAIL() << "Finish must fail";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Code(), 101);
        EXPECT_STREQ(error.what(), "Migration failed because of 3 errors.");
    }
}

TEST_F(ErrorCollectorTest, CollectingModeWithoutErrorsFinishesQuietly) {
    // A mode value of 7 also turns collecting on, not only 1.
    WriteConfig("[SqlMigration]\nErrorCollectingMode=7\n");
    MigrationErrorCollector collector("X");
    EXPECT_TRUE(collector.ContinuesOnError());
    EXPECT_NO_THROW(collector.Finish());
}

TEST_F(ErrorCollectorTest, WarningNeitherCountsNorThrows) {
    WriteConfig("[SqlMigration]\nErrorCollectingMode=1\n");
    MigrationErrorCollector collector("Account");
    testing::internal::CaptureStdout();
    collector.ReportWarning(std::runtime_error("duplicate"), "Bulk inserting failed. Trying to insert by item...");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Account] Warning! Warning: \"duplicate\". Bulk inserting failed. Trying to insert by item...\n");
    // Warnings print a line but leave the error count at 0, so Finish would not fail on them.
    EXPECT_EQ(collector.ErrorCount(), 0);
}

class MigrationOptionTest : public MigrationConfigTest {};

TEST_F(MigrationOptionTest, RecordIdLists) {
    struct Case {
        const char* value;
        std::set<int32_t> expected;
        bool valid;
    };
    // Empty items inside the list are skipped ("5,,7") and duplicates collapse ("-3,12,12"). A
    // leading or trailing comma, a leading zero or plus sign, a space, trailing letters, or a
    // value above the int32 range are all rejected, while INT32_MIN itself is accepted.
    const Case cases[] = {
        {"", {}, true},           {"5,,7", {5, 7}, true},     {"-3,12,12", {-3, 12}, true},
        {"5,7,", {}, false},      {",5", {}, false},          {"007", {}, false},
        {"+12", {}, false},       {" 12", {}, false},         {"12a", {}, false},
        {"2147483648", {}, false}, {"-2147483648", {INT32_MIN}, true},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.GetMutableEntry("RecordsToSkip").Set(c.value);
        std::set<int32_t> ids;
        if (c.valid) {
            ReadRecordIdListOption(settings, "RecordsToSkip", kRecordIdListFormat, ids);
            EXPECT_EQ(ids, c.expected) << c.value;
            continue;
        }
        try {
            ReadRecordIdListOption(settings, "RecordsToSkip", kRecordIdListFormat, ids);
            // Reaching here means the invalid value was accepted without a throw.
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const Exception& error) {
            // Every rejected value gives the same code and message, naming the option and its
            // expected format.
            EXPECT_EQ(error.Code(), 101);
            EXPECT_STREQ(error.what(),
                         "Invalid 'RecordsToSkip' config option value. Must be in format '%RecordId_1%,%RecordId_N%'");
        }
    }
}

TEST_F(MigrationOptionTest, RecordLocationLists) {
    struct Case {
        const char* value;
        std::map<int32_t, int32_t> expected;
        bool valid;
    };
    // Pairs are id:location, and a repeated id keeps its last location ("10:3,10:5" gives 10→5).
    // "10::3" reads as 10→3; a missing or extra part, a non-number or a trailing comma is
    // rejected.
    const Case cases[] = {
        {"", {}, true},
        {"10:3,11:4", {{10, 3}, {11, 4}}, true},
        {"10:3,10:5", {{10, 5}}, true},
        {"10::3", {{10, 3}}, true},
        {"10", {}, false},
        {"10:3:4", {}, false},
        {"10:x", {}, false},
        {"10:3,", {}, false},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.GetMutableEntry("ChangeLocationIdForRecords").Set(c.value);
        std::map<int32_t, int32_t> locations;
        if (c.valid) {
            ReadRecordLocationListOption(settings, "ChangeLocationIdForRecords", kRecordLocationListFormat,
                                         locations);
            EXPECT_EQ(locations, c.expected) << c.value;
            continue;
        }
        EXPECT_THROW(ReadRecordLocationListOption(settings, "ChangeLocationIdForRecords", kRecordLocationListFormat,
                                                  locations),
                     SpecificException<101>)
            << c.value;
    }
}

TEST_F(MigrationOptionTest, SectionsComeFromTheConfigFile) {
    // Writes the section into this test's config.ini so that ReadMigrationOptionSection finds it.
    WriteConfig("[PartnerSqlMigration]\nRecordsToMigrateAsRemoved=4,9\n");
    const Settings settings = ReadMigrationOptionSection("PartnerSqlMigration");
    std::set<int32_t> ids;
    ReadRecordIdListOption(settings, "RecordsToMigrateAsRemoved", kRecordIdListFormat, ids);
    EXPECT_EQ(ids, (std::set<int32_t>{4, 9}));
    // A section missing from the file gives empty Settings rather than a throw.
    const Settings missing = ReadMigrationOptionSection("Missing");
    EXPECT_TRUE(missing.begin() == missing.end());
}

}  // namespace
