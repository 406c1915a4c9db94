#include "model/ProductFeatures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/Scrambler.h"
#include "tests/support/AssertionRecorder.h"

TEST(FeatureCatalogueTest, HundredRowsWithUniqueNames) {
    testsupport::AssertionRecorder recorder;
    const auto& catalogue = FeatureCatalogue();
    EXPECT_EQ(catalogue.size(), 100u);
    std::set<std::string> names;
    for (const auto& [feature, info] : catalogue) {
        EXPECT_TRUE(names.insert(info.Name).second) << info.Name;
        EXPECT_EQ(ProductFeatureFromString(info.Name), feature) << info.Name;
        EXPECT_EQ(ProductFeatureToString(feature), info.Name);
        // Number and Boolean features default to integers, String features to texts.
        const bool integerDefault = info.DefaultValue.GetKind() == Variant::Integer;
        if (info.Type == FeatureType::String && feature != ProductFeature::NotAcceleratedFiles) {
            EXPECT_FALSE(integerDefault) << info.Name;
        } else {
            EXPECT_TRUE(integerDefault) << info.Name;
        }
        if (info.Type == FeatureType::Boolean) {
            const int64_t value = info.DefaultValue.ToInt64();
            EXPECT_TRUE(value == 0 || value == 1) << info.Name;
        }
    }
    EXPECT_TRUE(recorder.Expressions().empty());
}

TEST(FeatureCatalogueTest, SelectedRows) {
    struct Case {
        ProductFeature::Enum feature;
        const char* name;
        FeatureType::Enum type;
        FeatureUnits::Enum units;
        FeatureGroup::Enum group;
        Variant defaultValue;
    };
    const Case cases[] = {
        {ProductFeature::Undefined, "Undefined", FeatureType::Undefined, FeatureUnits::Undefined,
         FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::BandwidthThrottling, "BandwidthThrottling", FeatureType::Boolean,
         FeatureUnits::Undefined, FeatureGroup::Performance, Variant(int64_t{1})},
        {ProductFeature::HistoryLimitUnits, "HistoryLimitUnits", FeatureType::String,
         FeatureUnits::Undefined, FeatureGroup::HistoryLimits, Variant("days")},
        {ProductFeature::HistoryLimitInVersions, "HistoryLimitInVersions", FeatureType::Number,
         FeatureUnits::Undefined, FeatureGroup::HistoryLimits, Variant(int64_t{1})},
        {ProductFeature::MaximumBandwidth, "MaximumBandwidth", FeatureType::Number,
         FeatureUnits::KilobitsPerSecond, FeatureGroup::Performance, Variant(int64_t{-1})},
        {ProductFeature::MaximumUsedStorage, "MaximumUsedStorage", FeatureType::Number,
         FeatureUnits::Gigabytes, FeatureGroup::Selection, Variant(int64_t{-1})},
        {ProductFeature::NoRestore, "NoRestore", FeatureType::Boolean, FeatureUnits::Undefined,
         FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::BackupLinuxSystemState, "BackupLinuxSystemState", FeatureType::Boolean,
         FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{0})},
        {ProductFeature::Darwin, "Darwin", FeatureType::Boolean, FeatureUnits::Undefined,
         FeatureGroup::LimitedToOs, Variant(int64_t{1})},
        {ProductFeature::WindowsServer10, "WindowsServer10", FeatureType::Boolean,
         FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::AdjustableDatasourceBackupSelection,
         "AdjustableDatasourceBackupSelection", FeatureType::String, FeatureUnits::Undefined,
         FeatureGroup::Gui, Variant("All")},
        {ProductFeature::MaxFolderNameLength, "MaxFolderNameLength", FeatureType::Number,
         FeatureUnits::Characters, FeatureGroup::None, Variant(int64_t{260})},
        {ProductFeature::RestoreToNetworkSharesOnly, "RestoreToNetworkSharesOnly",
         FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{0})},
        {ProductFeature::NotAcceleratedFiles, "NotAcceleratedFiles", FeatureType::String,
         FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::AllowNonLoopbackAccess, "AllowNonLoopbackAccess", FeatureType::Boolean,
         FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
    };
    for (const Case& c : cases) {
        const FeatureInfo& info = FeatureCatalogue().at(c.feature);
        EXPECT_EQ(info, FeatureInfo(c.name, c.type, c.units, c.group, c.defaultValue)) << c.name;
    }
    const FeatureInfo& version =
        FeatureCatalogue().at(ProductFeature::UpdatePackagesMaxAllowedVersion);
    EXPECT_EQ(version.Type, FeatureType::String);
    bool scrambled = false;
    EXPECT_EQ(UnscrambleValue(version.DefaultValue.ToString(), &scrambled), "0");
    EXPECT_TRUE(scrambled);
    EXPECT_NE(version.DefaultValue.ToString(), "0");
}

TEST(FeatureCatalogueTest, NameConversions) {
    struct Case {
        std::string name;
        ProductFeature::Enum feature;
        bool asserts;
    };
    const Case cases[] = {
        {"Backup", ProductFeature::Backup, false},
        {"backup", ProductFeature::Undefined, true},
        {"Undefined", ProductFeature::Undefined, false},
        {"Backup ", ProductFeature::Undefined, true},
        {"", ProductFeature::Undefined, true},
        {"AllowNonLoopbackAccess", ProductFeature::AllowNonLoopbackAccess, false},
    };
    for (const Case& c : cases) {
        testsupport::AssertionRecorder recorder;
        EXPECT_EQ(ProductFeatureFromString(c.name), c.feature) << c.name;
        EXPECT_EQ(recorder.Expressions(),
                  c.asserts ? std::vector<std::string>{"!\"Unknown feature\""} : std::vector<std::string>{})
            << c.name;
    }
    for (int32_t unknown : {111, -1, 19, 85}) {
        testsupport::AssertionRecorder recorder;
        EXPECT_EQ(ProductFeatureToString(unknown), "Undefined") << unknown;
        EXPECT_EQ(recorder.Expressions().size(), 1u);
    }
}

TEST(FeatureMapTextTest, WrittenInIdentifierOrder) {
    FeatureMap features;
    features[ProductFeature::Backup] = "1";
    features[ProductFeature::HistoryLimit] = "30";
    EXPECT_EQ(FeatureMapToText(features), "HistoryLimit=30\nBackup=1\n");
    EXPECT_EQ(FeatureMapToText(FeatureMap()), "");
}

TEST(FeatureMapTextTest, Reading) {
    struct Case {
        const char* what;
        std::string text;
        FeatureMap expected;
        size_t assertions;
    };
    const Case cases[] = {
        {"crlf keeps the carriage return", "Backup=1\r\nProxy=0",
         {{ProductFeature::Backup, "1\r"}, {ProductFeature::Proxy, "0"}}, 0},
        {"first line wins", "Backup=1\nBackup=0\n", {{ProductFeature::Backup, "1"}}, 0},
        {"two unknown names keep one entry", "Foo=1\nBar=2",
         {{ProductFeature::Undefined, "1"}}, 2},
        {"equals sign inside a value", "HistoryLimitUnits=a=b",
         {{ProductFeature::HistoryLimitUnits, "a=b"}}, 0},
        {"line without equals sign", "Backup", {}, 0},
        {"empty lines", "\n\nProxy=\n\n", {{ProductFeature::Proxy, ""}}, 0},
        {"blanks stay", " Backup=1", {{ProductFeature::Undefined, "1"}}, 1},
        {"empty", "", {}, 0},
    };
    for (const Case& c : cases) {
        testsupport::AssertionRecorder recorder;
        FeatureMap features{{ProductFeature::Edu, "stale"}};
        FeatureMapFromText(c.text, features);
        EXPECT_EQ(features, c.expected) << c.what;
        EXPECT_EQ(recorder.Expressions().size(), c.assertions) << c.what;
    }
}

TEST(FeatureMapTextTest, RoundTrip) {
    FeatureMap features;
    for (const auto& [feature, info] : FeatureCatalogue()) {
        if (feature == ProductFeature::Undefined) continue;
        features[feature] = feature == ProductFeature::UpdatePackagesMaxAllowedVersion
                                ? "19.3.0.1 Win-x64"
                                : "v=" + std::to_string(feature) + " \r";
    }
    FeatureMap back;
    FeatureMapFromText(FeatureMapToText(features), back);
    EXPECT_EQ(back, features);
}

TEST(FeatureMapTextTest, Validation) {
    struct Case {
        const char* what;
        FeatureMap features;
        int32_t code;  // 0: accepted
    };
    const Case cases[] = {
        {"version", {{ProductFeature::UpdatePackagesMaxAllowedVersion, "5.1"}}, 0},
        {"not a version", {{ProductFeature::UpdatePackagesMaxAllowedVersion, "x"}}, 117},
        {"version only for its feature", {{ProductFeature::MaximumAllowedVersion, "x"}}, 0},
        // A line feed would read back as a feature line of its own.
        {"line feed", {{ProductFeature::HistoryLimit, "30\nBackup=0"}}, 105},
        {"trailing line feed", {{ProductFeature::Proxy, "0\n"}}, 105},
        {"carriage return alone", {{ProductFeature::Proxy, "0\r"}}, 0},
    };
    for (const Case& c : cases) {
        int32_t code = 0;
        std::string text;
        try {
            text = FeatureMapToText(c.features);
        } catch (const Exception& error) {
            code = error.Code();
        }
        EXPECT_EQ(code, c.code) << c.what;
        if (c.code != 0) {
            EXPECT_EQ(text, "") << c.what;
        }
    }
    try {
        FeatureMapToText({{ProductFeature::UpdatePackagesMaxAllowedVersion, "x"}});
        FAIL();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Unable to parse version from \"x\".");
    }
    try {
        FeatureMapToText({{ProductFeature::HistoryLimit, "30\nBackup=0"}});
        FAIL();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Value of feature HistoryLimit contains a line break");
    }
}

TEST(FeatureMapMigrationTest, AdjustableBackupSelection) {
    using PF = ProductFeature::Enum;
    struct Case {
        FeatureMap before;
        FeatureMap after;
    };
    const Case cases[] = {
        {{{PF::AdjustableBackupSelection, "1"}}, {{PF::AdjustableDatasourceBackupSelection, "All"}}},
        {{{PF::AdjustableBackupSelection, "true"}},
         {{PF::AdjustableDatasourceBackupSelection, "None"}}},
        {{{PF::AdjustableBackupSelection, "1"}, {PF::AdjustableDatasourceBackupSelection, "None"}},
         {{PF::AdjustableDatasourceBackupSelection, "None"}}},
        {{{PF::Backup, "1"}}, {{PF::Backup, "1"}}},
    };
    for (const Case& c : cases) {
        FeatureMap features = c.before;
        MigrateAdjustableBackupSelection(features);
        EXPECT_EQ(features, c.after);
    }
}

TEST(FeatureMapMigrationTest, DailyHistoryLimits) {
    using PF = ProductFeature::Enum;
    struct Case {
        const char* units;  // nullptr: absent
        PF feature;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"days", PF::HistoryLimitFileSystem, "10000", "-1"},
        {"days", PF::HistoryLimitSystemState, "-3", "-1"},
        {"days", PF::HistoryLimitVMWare, "abc", "-1"},
        {"days", PF::HistoryLimitMicrosoftSQL, "9999", "9999"},
        {"days", PF::HistoryLimitMySql, "0", "0"},
        {"days", PF::HistoryLimitLinuxSystemState, "007", "-1"},
        {"days", PF::HistoryLimitOracle, "+5", "-1"},
        {"days", PF::HistoryLimitSims, " 5", "-1"},
        {"days", PF::HistoryLimitNetworkShares, "", "-1"},
        {"days", PF::HistoryLimitExchangeVSS, "99999999999999999999", "-1"},
        {"days", PF::HistoryLimit, "abc", "abc"},  // not a per-data-source limit
        {"Days", PF::HistoryLimitFileSystem, "10000", "10000"},
        {nullptr, PF::HistoryLimitFileSystem, "10000", "10000"},
    };
    for (const Case& c : cases) {
        FeatureMap features{{c.feature, c.before}};
        if (c.units) features[PF::HistoryLimitUnits] = c.units;
        NormalizeDailyHistoryLimits(features);
        EXPECT_EQ(features[c.feature], c.after) << c.before;
    }
}
