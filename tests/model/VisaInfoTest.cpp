// Reading the facts out of a visa, and telling a visa that names a user
// from one that would address partner 0.
#include <gtest/gtest.h>

#include "model/DoubleCheckAuthenticationStatus.h"
#include "model/VisaInfo.h"

namespace {

TEST(VisaInfoTest, LayoutsAndTokens) {
    struct Case {
        const char* visa;
        int32_t partner, user, role;
        int64_t number4, stamp;
        int32_t format;
        const char *text4, *text3, *text5, *text1, *text2;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0, 1, "", "", "", "", ""},
        {"12-3-2-0-1700000000-a!b-c-d-e!f-g", 12, 3, 2, 0, 1700000000, 2, "a-b", "c", "d", "e!f", "g"},
        // A stamp with a leading zero is no stamp: the older layout.
        {"12-3-2-7-0123-x", 12, 3, 2, 7, 123, 1, "0123", "x", "", "", ""},
        // Adjacent separators count once; numbers read their leading digits.
        {"12x--3-2", 12, 3, 2, 0, 0, 1, "", "", "", "", ""},
        {"-5", 0, 5, 0, 0, 0, 1, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visa);
        const VisaInfo info = ParseVisa(c.visa);
        EXPECT_EQ(c.partner, info.PartnerId);
        EXPECT_EQ(c.user, info.UserId);
        EXPECT_EQ(c.role, info.RoleId);
        EXPECT_EQ(c.number4, info.Number4);
        EXPECT_EQ(c.stamp, info.Stamp);
        EXPECT_EQ(c.format, info.Format);
        EXPECT_EQ(c.text4, info.Text4);
        EXPECT_EQ(c.text3, info.Text3);
        EXPECT_EQ(c.text5, info.Text5);
        EXPECT_EQ(c.text1, info.Text1);
        EXPECT_EQ(c.text2, info.Text2);
    }
}

TEST(VisaInfoTest, OnlyPlainIdsNameAUser) {
    EXPECT_TRUE(HasVisaIdentity("12-3-2-0-1700000000-a"));
    EXPECT_TRUE(HasVisaIdentity("12-3-0"));
    for (const char* visa : {"", "garbage-visa", "0-3-2-x", "12-0-2-x", "12-3", "012-3-2", "12x-3-2",
                             "-12-3-2", "12-3-2147483648-x", " 12-3-2"}) {
        EXPECT_FALSE(HasVisaIdentity(visa)) << visa;
    }
}

TEST(VisaInfoTest, DoubleCheckStates) {
    EXPECT_EQ(DoubleCheckAuthenticationState::Authenticated, DoubleCheckAuthenticationStateFromString("Authenticated"));
    EXPECT_EQ(DoubleCheckAuthenticationState::Removed, DoubleCheckAuthenticationStateFromString("Removed"));
    EXPECT_EQ(DoubleCheckAuthenticationState::Undefined, DoubleCheckAuthenticationStateFromString("authenticated"));
}

}  // namespace
