/*
 * Checks how UserRecordMatcher compares a user with a text and an optional partner. A partner that
 * is set must agree, and a user without a partner counts as -1. The text must then equal the name
 * exactly or equal the e-mail address apart from ASCII case. The static and instance forms are
 * both checked on the same cases. OptionalIntMatch is also checked for what its copies keep of the
 * partner.
 */
#include <gtest/gtest.h>

#include "persistency/schema/UserRecordMatcher.h"

namespace {

// Passing nullptr leaves the name or the e-mail address unset.
UserInfo User(OptionalValue<int32_t> partner, const char* name, const char* email) {
    UserInfo user;
    user.PartnerId = partner;
    if (name != nullptr) user.Name = OptionalNonEmptyString(name);
    if (email != nullptr) user.EmailAddress = std::string(email);
    return user;
}

TEST(UserRecordMatcherTest, PartnerThenExactNameThenEmailIgnoringAsciiCase) {
    const OptionalValue<int32_t> none;
    struct Case {
        const char* what;
        OptionalIntMatch criterion;
        UserInfo user;
        bool expected;
    };
    // Bytes outside ASCII are not case-folded, so the two different multibyte sequences do not
    // match. A user without a partner matches -1 but not 0.
    const Case cases[] = {
        {"name, any partner", OptionalIntMatch("jan"), User(4, "jan", nullptr), true},
        {"name differs in case", OptionalIntMatch("Jan"), User(4, "jan", nullptr), false},
        {"e-mail ignoring case", OptionalIntMatch("Jan@Example.COM"), User(4, "x", "jan@example.com"), true},
        {"e-mail differs in length", OptionalIntMatch("jan@example.co"), User(4, "x", "jan@example.com"), false},
        {"e-mail case folding is ASCII only", OptionalIntMatch("\xC3\x84@x"), User(4, "x", "\xC3\xA4@x"), false},
        {"neither", OptionalIntMatch("z"), User(4, "jan", "jan@example.com"), false},
        {"nothing set", OptionalIntMatch("z"), User(none, nullptr, nullptr), false},
        {"same partner", OptionalIntMatch("jan", 4), User(4, "jan", nullptr), true},
        {"other partner", OptionalIntMatch("jan", 5), User(4, "jan", nullptr), false},
        {"user without partner is -1", OptionalIntMatch("jan", -1), User(none, "jan", nullptr), true},
        {"user without partner is not 0", OptionalIntMatch("jan", 0), User(none, "jan", nullptr), false},
        {"optional partner unset", OptionalIntMatch("jan", none), User(none, "jan", nullptr), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserRecordMatcher::Matches(c.criterion, c.user), c.expected) << c.what;
        EXPECT_EQ(UserRecordMatcher(c.criterion).Matches(c.user), c.expected) << c.what;
    }
    EXPECT_TRUE(UserRecordMatcher("jan", OptionalValue<int32_t>(4)).Matches(User(4, "jan", nullptr)));
}

// A match with an absent partner that carries 9 reports the partner as unset, and a copy of it
// reports PartnerId 0. Copy construction and assignment keep the text and a partner that is set.
TEST(OptionalIntMatchTest, UnsetPartnerCopiesAsZero) {
    const OptionalIntMatch set("a", 7);
    const OptionalIntMatch copy = set;
    EXPECT_TRUE(copy.IsPartnerIdSet());
    EXPECT_EQ(copy.PartnerId(), 7);
    OptionalIntMatch other("b");
    other = set;
    EXPECT_EQ(other.Text(), "a");
    EXPECT_EQ(other.PartnerId(), 7);
    const OptionalIntMatch unset("c", OptionalValue<int32_t>::Absent(9));
    EXPECT_FALSE(unset.IsPartnerIdSet());
    EXPECT_EQ(OptionalIntMatch(unset).PartnerId(), 0);
}

}  // namespace
