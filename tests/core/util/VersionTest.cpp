#include "core/util/Version.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

TEST(VersionTest, LooseParsing) {
    const struct {
        const char* text;
        const char* dotted;
        const char* label;
    } cases[] = {
        {"19.3.0.19072 Win-x64", "19.3.0.19072", "Win-x64"},
        {"19.3", "19.3.0.0", ""},
        {"19.", "19.0.0.0", ""},
        {"1..3", "1.0.3.0", ""},
        {"1.2.3.4.5", "1.2.3.4", ""},
        {"12345678901.2", "0.2.0.0", ""},
    };
    for (const auto& c : cases) {
        const Version version = Version::Parse(c.text);
        EXPECT_EQ(version.ToString(), c.dotted) << c.text;
        EXPECT_EQ(version.Label, c.label) << c.text;
    }
}

TEST(VersionTest, TextsThatDoNotParse) {
    for (const char* text : {"", "v1.2", " 1.2", "-1.2"}) {
        Version kept("kept", 9, 9, 9, 9);
        EXPECT_FALSE(Version::TryParse(text, kept)) << text;
        EXPECT_EQ(kept.ToString(), "9.9.9.9");
    }
    try {
        Version::Parse("abc");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 117);
        EXPECT_STREQ(e.what(), "Unable to parse version from \"abc\".");
    }
}

TEST(VersionTest, StrictParsingNeedsFourNumbers) {
    Version version;
    EXPECT_TRUE(Version::TryParse("1.2.3.4", version, true));
    EXPECT_EQ(version.ToString(), "1.2.3.4");
    EXPECT_TRUE(Version::TryParse("1.2..4x", version, true));
    EXPECT_EQ(version.ToString(), "1.2.0.4");
    EXPECT_FALSE(Version::TryParse("1.2.3", version, true));
}

TEST(VersionTest, IsSetIgnoresLabel) {
    EXPECT_FALSE(Version("label", 0, 0, 0, 0).IsSet());
    EXPECT_TRUE(Version("", 0, 0, 0, 1).IsSet());
}
