#include "core/config/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"

namespace {

TEST(SettingsTest, NamesAreCaseSensitiveAndEmptyValuesAreSpecified) {
    Settings settings;
    settings.GetMutableEntry("Server").Set("host");
    settings.GetMutableEntry("Empty").Set("");
    EXPECT_TRUE(settings.GetEntry("server").IsUnspecified());
    EXPECT_EQ(settings.GetEntry("server").GetString("dflt"), "dflt");
    EXPECT_TRUE(settings.GetEntry("Empty").HasValue());
    EXPECT_EQ(settings.GetEntry("Empty").GetString("dflt"), "");
    EXPECT_EQ(settings.GetEntry("Empty").GetInt(77), 0);
    EXPECT_EQ(settings.GetEntry("Missing").GetInt(77), 77);
    EXPECT_EQ(settings.GetEntry("Missing").GetInt64(-3), -3);
}

TEST(SettingsTest, IntegerReadsTakeTheLeadingNumber) {
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {" 42", 42}, {"-5", -5}, {"+7", 7}, {"12abc", 12}, {"abc", 0}, {"0x1F", 0}, {"", 0},
        {"\t 9 ", 9}, {"6442450944", 6442450944LL}};
    for (const auto& [text, expected] : cases) {
        Settings settings;
        settings.GetMutableEntry("N").Set(text);
        EXPECT_EQ(settings.GetEntry("N").GetInt64(99), expected) << text;
        if (expected >= INT32_MIN && expected <= INT32_MAX) {
            EXPECT_EQ(settings.GetEntry("N").GetInt(99), expected) << text;
        }
    }
    Settings big;
    big.GetMutableEntry("N").Set("6442450944");
    EXPECT_EQ(big.GetEntry("N").GetInt(0), INT32_MAX);  // saturates
    big.GetMutableEntry("N").Set("-99999999999999999999999");
    EXPECT_EQ(big.GetEntry("N").GetInt64(0), INT64_MIN);
}

TEST(SettingsTest, GetOfUnspecifiedThrows106WithTheName) {
    Settings settings;
    try {
        settings.GetEntry("ProxyPort").Get();
        FAIL() << "no exception";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 106);
        EXPECT_STREQ(failure.what(), "Unspecified setting \"ProxyPort\" used.");
    }
    EXPECT_EQ(settings.GetEntry("ProxyPort").GetString("x"), "x");
}

TEST(SettingsTest, SetReplacesAndEnumerationIsInByteOrder) {
    Settings settings;
    settings.GetMutableEntry("a").Set("1");
    settings.GetMutableEntry("B").Set("2");
    settings.GetMutableEntry("a").Set("3");
    std::vector<std::pair<std::string, std::string>> seen(settings.begin(), settings.end());
    const std::vector<std::pair<std::string, std::string>> expected = {{"B", "2"}, {"a", "3"}};
    EXPECT_EQ(seen, expected);
    settings.Clear();
    EXPECT_EQ(settings.begin(), settings.end());
    EXPECT_TRUE(settings.GetEntry("a").IsUnspecified());
}

TEST(SettingsTest, CopiesAreIndependentAndSelfAssignmentIsHarmless) {
    Settings original;
    original.GetMutableEntry("k").Set("v");
    Settings copy(original);
    copy.GetMutableEntry("k").Set("changed");
    original.GetMutableEntry("other").Set("x");
    EXPECT_EQ(original.GetEntry("k").Get(), "v");
    EXPECT_TRUE(copy.GetEntry("other").IsUnspecified());

    Settings assigned;
    assigned.GetMutableEntry("gone").Set("1");
    assigned = original;
    EXPECT_TRUE(assigned.GetEntry("gone").IsUnspecified());
    EXPECT_EQ(assigned.GetEntry("other").Get(), "x");

    Settings& alias = assigned;
    assigned = alias;  // must not deadlock
    EXPECT_EQ(assigned.GetEntry("k").Get(), "v");
}

}  // namespace

#include "core/logging/StoredSecrets.h"

namespace {

TEST(MandatoryOptionTest, PresentOrCode101) {
    Settings settings;
    try {
        GetUserPasswordEncryptionKey(settings);
        FAIL() << "no exception";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 101);
        EXPECT_STREQ(failure.what(), "Mandatory option 'UserPasswordEncryptionKey' is missing");
    }
    settings.GetMutableEntry("UserPasswordEncryptionKey").Set("");
    EXPECT_EQ(GetUserPasswordEncryptionKey(settings), "");
    settings.GetMutableEntry("Other").Set("v");
    EXPECT_EQ(GetMandatoryOption(settings, "Other").Get(), "v");
}

}  // namespace
