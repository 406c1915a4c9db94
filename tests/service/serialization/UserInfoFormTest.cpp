/*
 * Checks reading and writing of a user record and of a double-check authentication status against
 * literal JSON text. ParseUserJson parses each input and marks text that cannot be parsed as a
 * test failure. Reads into an already-filled user show which members an absent key keeps and which
 * it resets. Errors are caught as SpecificException<105> and compared by message, and an
 * AssertionRecorder collects the assertions a read raises.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "model/json/JsonValues.h"
#include "service/serialization/UserJson.h"
#include "tests/support/AssertionRecorder.h"

namespace {

Json::Value ParseUserJson(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Json::Reader().parse(text, json)) << text;
    return json;
}

TEST(UserFormsTest, UserInfoReadsAndWritesItsKeys) {
    Json::Value written;
    UserInfoJson::Write(UserInfo(), written);
    // The compact writer ends its text with a newline, so the expected string includes it.
    EXPECT_EQ(JsonSerialization::WriteCompactText(written), "{\"Name\":null,\"Password\":null}\n");

    UserInfo user;
    user.Name = OptionalNonEmptyString("kept");
    user.EmailAddress = std::string("old@example.com");
    // Name is absent, so it keeps "kept". Password "" reads as absent, EmailAddress is absent and
    // gets reset, and the repeated Billing counts only once.
    UserInfoJson::Read(ParseUserJson(R"({"Id":3,"PartnerId":12,"Password":"","DoubleCheckStatus":"Enabled",
        "Flags":["Billing","Technical","Billing"],"LastLoginTime":1700000000})"),
                       user);
    EXPECT_EQ(GetText(user.Name), "kept");
    EXPECT_FALSE(user.Password.IsPresent());
    EXPECT_FALSE(user.EmailAddress.IsPresent());
    EXPECT_EQ(user.DoubleCheckStatus, OptionalValue<DoubleCheckState::Enum>(DoubleCheckState::Enabled));
    EXPECT_TRUE(user.Flags.Value().Test(UserFlags::Billing));
    EXPECT_TRUE(user.Flags.Value().Test(UserFlags::Technical));
    EXPECT_EQ(user.Flags.Value().Count(), 2u);
    EXPECT_EQ(user.LastLoginTime.Value().Seconds(), 1700000000);

    Json::Value back;
    UserInfoJson::Write(user, back);
    // Flags are written in bit order, Technical first, whatever the order they were read in.
    EXPECT_EQ(back["Flags"], ParseUserJson(R"(["Technical","Billing"])"));

    try {
        UserInfoJson::Read(ParseUserJson(R"({"Flags":["Count"]})"), user);
        ADD_FAILURE();
    } catch (const SpecificException<105>& failure) {
        EXPECT_STREQ(failure.what(), "JsonRpc: Key \"Flags\" was not parsed: invalid bitset<N> position");
    }
}

TEST(UserFormsTest, DoubleCheckStatusReadsByName) {
    testsupport::AssertionRecorder assertions;
    DoubleCheckAuthenticationStatus status;
    DoubleCheckAuthenticationStatusJson::Read(ParseUserJson(R"({"Status":"Denied","DenyReason":"no"})"), status);
    EXPECT_TRUE(status.WasPushSent);
    EXPECT_EQ(status.Status, DoubleCheckAuthenticationState::Denied);
    EXPECT_EQ(status.DenyReason, OptionalValue<std::string>("no"));
    // Names are case-sensitive: "denied" reads as Undefined, and WasPushSent false replaces the
    // true left by the first read.
    DoubleCheckAuthenticationStatusJson::Read(ParseUserJson(R"({"Status":"denied","WasPushSent":false})"), status);
    EXPECT_EQ(status.Status, DoubleCheckAuthenticationState::Undefined);
    EXPECT_FALSE(status.WasPushSent);
    // Both expressions come from the second read: "false" for the unknown name, then the
    // unspecified-member assertion. Had the first read raised one, it would stand before "false".
    EXPECT_EQ(assertions.Expressions(), (std::vector<std::string>{"false", "!native.IsSpecified()"}));
}

}  // namespace
