#include "core/config/client/ConfigParameterTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TEST(ConfigParameterTableTest, RowsPerSectionAndQualifiedNames) {
    std::map<std::string, int> perSection;
    int qualified = 0;
    for (const ConfigParameter& row : ConfigParameterTable()) {
        ++perSection[row.Section];
        if (row.Name != row.Key) {
            ++qualified;
            EXPECT_EQ(row.Name, row.Section + "::" + row.Key);
        }
    }
    const std::map<std::string, int> expected = {
        {"General", 66},  {"VirtualDrive", 10}, {"Versioning", 9}, {"FileChangeTracking", 6},
        {"Database", 6},  {"MsSql", 4},         {"HttpServer", 4}, {"HyperV", 3},
        {"SharePoint", 3}, {"WebUI", 3},        {"Exchange", 1},   {"Logging", 1},
        {"IndividualRestore", 1}};
    EXPECT_EQ(perSection, expected);
    EXPECT_EQ(ConfigParameterTable().size(), 117u);
    EXPECT_EQ(qualified, 10);
}

TEST(ConfigParameterTableTest, NameOfSectionAndKey) {
    struct Case {
        std::string section, key, name;
    };
    const std::vector<Case> cases = {
        {"HyperV", "UseSnapshotLimitsOnBackup", "HyperV::UseSnapshotLimitsOnBackup"},
        {"General", "UseSnapshotLimitsOnBackup", "UseSnapshotLimitsOnBackup"},
        {"HyperV", "LimitSnapshotSizeGB", "HyperV::LimitSnapshotSizeGB"},
        {"MsSql", "UseCopyOnlySnapshot", "MsSql::UseCopyOnlySnapshot"},
        {"Logging", "LogsLocation", "LogsLocation"},
        {"General", "Server", "Server"},
        {"General", "NotInTheTable", "NotInTheTable"},
        {"hyperv", "LimitSnapshotSizeGB", "LimitSnapshotSizeGB"},
        {"HyperV", "limitsnapshotsizegb", "limitsnapshotsizegb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParameterNameOf(c.section, c.key), c.name) << c.section << " " << c.key;
    }
}

TEST(ConfigParameterTableTest, EntryOfName) {
    ConfigParameter entry;
    ASSERT_TRUE(ParameterEntryOf("LogsLocation", entry));
    EXPECT_EQ(entry.Section, "Logging");
    ASSERT_TRUE(ParameterEntryOf("MsSql::UseCopyOnlySnapshot", entry));
    EXPECT_EQ(entry.Name, "MsSql::UseCopyOnlySnapshot");
    EXPECT_EQ(entry.Section, "MsSql");
    EXPECT_EQ(entry.Key, "UseCopyOnlySnapshot");
    for (const char* missing : {"UseCopyOnlySnapshot", "UseSnapshotLimitsOnBackup", "ConnectionCheckInterval",
                                "logslocation", ""}) {
        EXPECT_FALSE(ParameterEntryOf(missing, entry)) << missing;
        EXPECT_EQ(entry.Name, "MsSql::UseCopyOnlySnapshot") << "entry kept after " << missing;
    }
}

}  // namespace
