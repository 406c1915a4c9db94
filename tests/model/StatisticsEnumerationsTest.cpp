/*
 * Tests the conversions between data source numbers, plugin names, display names and history-limit
 * features, and the text conversions of feature groups, special numbers, field types, statistics
 * types, block types and session types and states. Each check runs under a
 * testsupport::AssertionRecorder, whose Expressions() lists the assertion texts raised while it
 * lives. This lets a case pin down both the fallback value a converter returns and exactly which
 * assertion it fires. Round-trip loops feed one converter's output into its inverse to fix whole
 * mappings at once. The known collisions, where data sources 2 and 7 share a plugin name and a
 * letter, are spelled out as exceptions.
 */
#include "model/StatisticsEnumerations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/DataSource.h"
#include "tests/support/AssertionRecorder.h"

// Plugin names match case-insensitively, but surrounding blanks are not trimmed, so
// "FsBackupPlugin " is unknown. It gives Undefined plus one assertion. "UndefinedBackupPlugin" is
// itself a known name and gives Undefined silently, while the empty string asserts.
TEST(DataSourceTest, PluginNamesReadCaseInsensitively) {
    struct Case {
        std::string name;
        DataSource::Enum source;
        // Number of assertion texts the lookup is expected to record, here either 0 or 1.
        size_t assertions;
    };
    const Case cases[] = {
        {"FsBackupPlugin", DataSource::FileSystem, 0},
        {"fsbackupplugin", DataSource::FileSystem, 0},
        {"FSBACKUPPLUGIN", DataSource::FileSystem, 0},
        {"FsBackupPlugin ", DataSource::Undefined, 1},
        {"LinuxSystemStateBackupPlugin", DataSource::LinuxSystemState, 0},
        {"OneDriveOnlineBackupPlugin", DataSource::OneDriveOnline, 0},
        {"BareMetalRestorePlugin", DataSource::BareMetalRestore, 0},
        {"UndefinedBackupPlugin", DataSource::Undefined, 0},
        {"", DataSource::Undefined, 1},
        // One fixed answer on every host, whatever its kernel version.
        {"SystemStateBackupPlugin", DataSource::VssSystemState, 0},
        {"systemstatebackupplugin", DataSource::VssSystemState, 0},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case keeps the counts from adding up across cases.
        testsupport::AssertionRecorder assertions;
        EXPECT_EQ(DataSourceFromPluginName(c.name), c.source) << c.name;
        EXPECT_EQ(assertions.Expressions().size(), c.assertions) << c.name;
        // Only the first recorded text is compared; it is the message for an unknown plugin name.
        if (c.assertions) {
            EXPECT_EQ(assertions.Expressions().front(), "!\"Undefined data source name\"");
        }
    }
}

// Major version 5 selects SystemState and 6 selects VssSystemState. The argument-free
// SystemStateDataSource() is expected to give VssSystemState, the same fixed answer the
// plugin-name table expects.
TEST(DataSourceTest, SystemStateRuleByMajorVersion) {
    EXPECT_EQ(SystemStateDataSourceForMajorVersion(5), DataSource::SystemState);
    EXPECT_EQ(SystemStateDataSourceForMajorVersion(6), DataSource::VssSystemState);
    EXPECT_EQ(SystemStateDataSource(), DataSource::VssSystemState);
}

// Round trip over the source numbers 1..20, leaving Total out. Source 2 comes back as 7 because 2
// and 7 both print as "SystemStateBackupPlugin", and that name reads back as VssSystemState.
TEST(DataSourceTest, EveryPluginNameReadsBack) {
    for (int32_t source = 1; source <= 20; ++source) {
        if (source == DataSource::Total) continue;
        const int32_t back = DataSourceFromPluginName(DataSourceToPluginName(source));
        EXPECT_EQ(back, source == 2 ? 7 : source) << source;
    }
}

// Sources outside 1..20 print the undefined names and are invalid. Source 9 is valid yet still
// prints "UndefinedBackupPlugin". Sources 2 and 7 share a plugin name but keep distinct display
// names. None of these forward lookups may record an assertion.
TEST(DataSourceTest, NamesOfEdgeValues) {
    struct Case {
        int32_t source;
        const char* plugin;
        const char* display;
        bool valid;
    };
    const Case cases[] = {
        {0, "UndefinedBackupPlugin", "Undefined", false},
        {1, "FsBackupPlugin", "Files and folders", true},
        {2, "SystemStateBackupPlugin", "System state", true},
        {7, "SystemStateBackupPlugin", "System state (VSS)", true},
        {9, "UndefinedBackupPlugin", "Undefined", true},
        {17, "BareMetalRestorePlugin", "Bare-metal restore", true},
        {20, "OneDriveOnlineBackupPlugin", "Office 365 OneDrive", true},
        {21, "UndefinedBackupPlugin", "Undefined", false},
        {-1, "UndefinedBackupPlugin", "Undefined", false},
    };
    testsupport::AssertionRecorder assertions;
    for (const Case& c : cases) {
        EXPECT_EQ(DataSourceToPluginName(c.source), c.plugin) << c.source;
        EXPECT_EQ(DataSourceDisplayName(c.source), c.display) << c.source;
        EXPECT_EQ(IsValidDataSource(c.source), c.valid) << c.source;
    }
    EXPECT_EQ(assertions.Expressions().size(), 0u);
}

// Sources 2 and 7 map to the same system-state feature. Each source with no feature returns
// Undefined and records one assertion, including the valid sources 5, 9, 16, 17, 19 and 20.
TEST(DataSourceTest, HistoryLimitFeatures) {
    struct Case {
        int32_t source;
        ProductFeature::Enum feature;
    };
    const Case cases[] = {
        {1, ProductFeature::HistoryLimitFileSystem},    {2, ProductFeature::HistoryLimitSystemState},
        {7, ProductFeature::HistoryLimitSystemState},   {4, ProductFeature::HistoryLimitExchangeVSS},
        {6, ProductFeature::HistoryLimitNetworkShares}, {14, ProductFeature::HistoryLimitVssHyperV},
        {18, ProductFeature::HistoryLimitLinuxSystemState},
    };
    // One recorder spans both loops. The zero count after the first loop is the baseline, and the
    // nine sources of the second loop must add exactly nine assertions.
    testsupport::AssertionRecorder assertions;
    for (const Case& c : cases) {
        EXPECT_EQ(PluginHistoryLimitFeature(c.source), c.feature) << c.source;
    }
    EXPECT_EQ(assertions.Expressions().size(), 0u);
    for (int32_t source : {0, 5, 9, 16, 17, 19, 20, 21, -3}) {
        EXPECT_EQ(PluginHistoryLimitFeature(source), ProductFeature::Undefined) << source;
    }
    EXPECT_EQ(assertions.Expressions().size(), 9u);
    EXPECT_EQ(assertions.Expressions().back(), "!\"Plugin does not have history limit feature\"");
}

// Groups 0..11 must survive a text round trip without any assertion. The empty string reads as
// None silently, while any other unrecognised text, such as the bare "LimitedToOs", gives None and
// records one "Unknown feature group".
TEST(StatisticsEnumerationsTest, FeatureGroups) {
    testsupport::AssertionRecorder assertions;
    for (int32_t group = 0; group <= 11; ++group) {
        EXPECT_EQ(FeatureGroupFromString(FeatureGroupToString(group)), group);
    }
    EXPECT_EQ(FeatureGroupToString(FeatureGroup::LimitedToWindowsOs),
              "ClientPlatform/LimitedToOs/Windows");
    EXPECT_EQ(FeatureGroupFromString(""), FeatureGroup::None);
    EXPECT_EQ(assertions.Expressions().size(), 0u);
    EXPECT_EQ(FeatureGroupFromString("LimitedToOs"), FeatureGroup::None);
    EXPECT_EQ(FeatureGroupFromString("gui"), FeatureGroup::None);
    EXPECT_EQ(assertions.Expressions(), std::vector<std::string>(2, "!\"Unknown feature group\""));
}

// Texts of values outside their enumeration: fallback and assertion text.
TEST(StatisticsEnumerationsTest, FallbacksOutsideTheEnumerations) {
    // convert points at the converter under test, so one loop covers four enumerations. A null
    // assertion means the conversion must record nothing.
    struct Case {
        const char* what;
        std::string (*convert)(int32_t);
        int32_t value;
        const char* text;
        const char* assertion;  // nullptr: none
    };
    // SpecialNumberToString prints -1 as plain "-1", but 0 falls back to "Undefined" with an
    // assertion. Field type 8, statistics type 2 and block type 7 are the last named values; one
    // past each asserts. Block types fall back to "Unknown" rather than "Undefined", for negative
    // values too.
    const Case cases[] = {
        {"special", SpecialNumberToString, -1, "-1", nullptr},
        {"special", SpecialNumberToString, 0, "Undefined", "!\"Unknown special number\""},
        {"field type", StatisticsFieldTypeToString, 0, "Undefined", nullptr},
        {"field type", StatisticsFieldTypeToString, 8, "ColorBar", nullptr},
        {"field type", StatisticsFieldTypeToString, 9, "Undefined",
         "!\"Unknown statistics field type\""},
        {"statistics type", StatisticsTypeToString, 0, "Undefined", nullptr},
        {"statistics type", StatisticsTypeToString, 2, "Restore", nullptr},
        {"statistics type", StatisticsTypeToString, 3, "Undefined", "!\"Unknown statistics type\""},
        {"block type", BlockTypeToString, 0, "Undefined", nullptr},
        {"block type", BlockTypeToString, 7, "NoContent", nullptr},
        {"block type", BlockTypeToString, 8, "Unknown", "!\"Block type name is not defined!\""},
        {"block type", BlockTypeToString, -1, "Unknown", "!\"Block type name is not defined!\""},
    };
    for (const Case& c : cases) {
        testsupport::AssertionRecorder assertions;
        EXPECT_EQ(c.convert(c.value), c.text) << c.what << " " << c.value;
        if (c.assertion) {
            // When an assertion is expected, the recorded list must equal exactly that one text,
            // not merely contain it.
            EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{c.assertion});
        } else {
            EXPECT_EQ(assertions.Expressions().size(), 0u) << c.what << " " << c.value;
        }
    }
}

// Session state names match exactly and case-sensitively, so "completed" and "" return 0 and
// assert. "Limited" and "Skipped" both read as 4, and "Skipped_Obsolete" reads as 14.
TEST(StatisticsEnumerationsTest, SessionTypesAndStatesFromText) {
    struct Case {
        const char* text;
        int32_t state;
        bool asserts;
    };
    const Case states[] = {
        {"Undefined", 0, false},        {"Completed", 5, false},
        {"Limited", 4, false},          {"Skipped", 4, false},
        {"Skipped_Obsolete", 14, false}, {"completed", 0, true},
        {"", 0, true},
    };
    for (const Case& c : states) {
        testsupport::AssertionRecorder assertions;
        EXPECT_EQ(SessionStateFromString(c.text), c.state) << c.text;
        EXPECT_EQ(assertions.Expressions().size(), c.asserts ? 1u : 0u) << c.text;
    }
    // The trailing blank makes "Backup " unknown: it returns 0 with one assertion.
    const Case types[] = {
        {"Undefined", 0, false},
        {"Continuous data protection", 3, false},
        {"Standby Image Backup", 7, false},
        {"Backup ", 0, true},
    };
    for (const Case& c : types) {
        testsupport::AssertionRecorder assertions;
        EXPECT_EQ(SessionTypeFromString(c.text), c.state) << c.text;
        EXPECT_EQ(assertions.Expressions().size(), c.asserts ? 1u : 0u) << c.text;
    }
    // Of the two texts that read as 4, "Limited" is the one printed for SessionState::Limited.
    EXPECT_EQ(SessionStateToString(SessionState::Limited), "Limited");
    // Every state 0..14, including 4, must print a text that reads back to the same number.
    for (int32_t state = 0; state <= 14; ++state) {
        EXPECT_EQ(SessionStateFromString(SessionStateToString(state)), state);
    }
}
