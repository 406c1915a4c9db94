/*
 * Checks the JSON forms of user records, double-check authentication replies, authentication
 * contexts, task ids, registration codes and statuses, roles and user filters. Tests write objects
 * and compare exact compact text, or read parsed text and compare members. AssertionsOf with an
 * AssertionRecorder collects the assertion expressions a read raises instead of letting them stop
 * the run. ErrorText compares thrown read errors by message. Several cases reuse one object to
 * show which members a read keeps and which it resets.
 */
#include <gtest/gtest.h>

#include "model/json/JsonMembers.h"
#include "service/serialization/UserJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

// Expression recorded when a flag name maps to the Undefined value, which cannot be set in the
// bitset.
const char kFlagAssertion[] = "!\"Can't set Undefined(-1) to bitset\"";

TEST(UserFormsTest, DefaultUserWritesOnlyNameAndPassword) {
    // When unset, only Name and Password are written, both as null; every other unset member is
    // left out.
    EXPECT_EQ(Written(UserInfo(), UserInfoJson::Write), R"({"Name":null,"Password":null})");
}

TEST(UserFormsTest, FullUserRoundTrips) {
    UserInfo user;
    user.Id = 4;
    user.PartnerId = 9;
    user.Name = OptionalNonEmptyString("ann");
    user.Password = OptionalNonEmptyString("secret");
    user.RoleId = 2;
    user.ContactPersonId = 11;
    user.DoubleCheckStatus = DoubleCheckState::Disabled;
    user.DoubleCheckedUserGuid = std::string("g");
    user.DoubleCheckDeviceInfo = std::string("phone");
    user.EmailAddress = std::string("a@b");
    user.Flags = UserFlagSet().Set(UserFlags::Billing).Set(UserFlags::Technical);
    user.FirstLoginTime = UnixTime::FromSeconds(-5);
    user.LastLoginTime = UnixTime::FromSeconds(1700000000);
    user.FirstName = std::string("Ann");
    user.FullName = std::string("Ann Lie");
    // Title is set to an empty std::string so the text shows that an empty but present string is
    // written as "" rather than dropped.
    user.Title = std::string("");
    user.PhoneNumber = std::string("1");
    const std::string text = Written(user, UserInfoJson::Write);
    // Keys come out sorted, and Flags lists Technical before Billing, following bit order rather
    // than the order of Set calls.
    EXPECT_EQ(text,
              R"({"ContactPersonId":11,"DoubleCheckDeviceInfo":"phone","DoubleCheckStatus":"Disabled",)"
              R"("DoubleCheckedUserGuid":"g","EmailAddress":"a@b","FirstLoginTime":-5,"FirstName":"Ann",)"
              R"("Flags":["Technical","Billing"],"FullName":"Ann Lie","Id":4,"LastLoginTime":1700000000,)"
              R"("Name":"ann","PartnerId":9,"Password":"secret","PhoneNumber":"1","RoleId":2,"Title":""})");
    UserInfo back;
    UserInfoJson::Read(Parse(text), back);
    // Reading the text back gives an equal user, so every member set above survives the round
    // trip.
    EXPECT_EQ(back, user);
}

TEST(UserFormsTest, NameKeepsWhenAbsentOptionalMembersReset) {
    testsupport::AssertionRecorder recorder;
    UserInfo user;
    user.Name = OptionalNonEmptyString("kept");
    user.EmailAddress = std::string("gone@x");
    // An empty object keeps Name, resets EmailAddress to absent and raises one
    // "!native.IsSpecified()" assertion.
    EXPECT_EQ(testsupport::AssertionsOf(recorder, [&] { UserInfoJson::Read(Parse("{}"), user); }),
              std::vector<std::string>{"!native.IsSpecified()"});
    EXPECT_EQ(user.Name.Value().Get(), "kept");
    EXPECT_FALSE(user.EmailAddress.IsPresent());

    // An empty string and null both clear a Name that was set before.
    for (const char* text : {R"({"Name":""})", R"({"Name":null})"}) {
        UserInfo read;
        read.Name = OptionalNonEmptyString("old");
        UserInfoJson::Read(Parse(text), read);
        EXPECT_FALSE(read.Name.IsPresent()) << text;
    }
}

TEST(UserFormsTest, FlagsAndStatusNames) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        const char* text;
        uint32_t bits;
        std::vector<std::string> assertions;
    };
    // Repeated names collapse into one bit, giving bits 6 and 4. [] and null both give a present
    // empty set. "Undefined" sets nothing and raises kFlagAssertion. "Enabled" is not a flag name:
    // it first raises "false", then the same assertion.
    const Case cases[] = {
        {R"({"Flags":["Billing","Technical","Billing"]})", (1u << 6) | (1u << 4), {}},
        {R"({"Flags":[]})", 0, {}},
        {R"({"Flags":null})", 0, {}},
        {R"({"Flags":["Undefined"]})", 0, {kFlagAssertion}},
        {R"({"Flags":["Enabled"]})", 0, {"false", kFlagAssertion}},
    };
    for (const Case& c : cases) {
        UserInfo user;
        EXPECT_EQ(testsupport::AssertionsOf(recorder, [&] { UserInfoJson::Read(Parse(c.text), user); }),
                  c.assertions)
            << c.text;
        // Flags stays present even when no bit is set, so every case reads as a present set.
        ASSERT_TRUE(user.Flags.IsPresent()) << c.text;
        EXPECT_EQ(user.Flags.Value().ToRaw(), c.bits) << c.text;
    }
    UserInfo empty;
    // A present but empty flag set writes as null, next to the Name and Password that are always
    // written.
    empty.Flags = UserFlagSet();
    EXPECT_EQ(Written(empty, UserInfoJson::Write), R"({"Flags":null,"Name":null,"Password":null})");

    UserInfo user;
    // "Count" is refused with an exception, unlike "Undefined", which only raises an assertion.
    EXPECT_EQ(testsupport::ErrorText([&] { UserInfoJson::Read(Parse(R"({"Flags":["Count"]})"), user); }),
              R"(JsonRpc: Key "Flags" was not parsed: invalid bitset<N> position)");

    UserInfoJson::Read(Parse(R"({"DoubleCheckStatus":"Disabled"})"), user);
    EXPECT_EQ(user.DoubleCheckStatus.Value(), DoubleCheckState::Disabled);
    // An unknown status name raises "false" and leaves the status present as Undefined instead of
    // keeping Disabled.
    EXPECT_EQ(testsupport::AssertionsOf(
                  recorder, [&] { UserInfoJson::Read(Parse(R"({"DoubleCheckStatus":"Customer"})"), user); }),
              std::vector<std::string>{"false"});
    ASSERT_TRUE(user.DoubleCheckStatus.IsPresent());
    EXPECT_EQ(user.DoubleCheckStatus.Value(), DoubleCheckState::Undefined);
}

TEST(UserFormsTest, AuthenticationReplies) {
    DoubleCheckAuthenticationStatus status;
    // Only Status is given: WasPushSent reads as true and DenyReason stays absent.
    DoubleCheckAuthenticationStatusJson::Read(Parse(R"({"Status":"Pending"})"), status);
    EXPECT_TRUE(status.WasPushSent);
    EXPECT_EQ(status.Status, DoubleCheckAuthenticationState::Pending);
    EXPECT_FALSE(status.DenyReason.IsPresent());
    // A null WasPushSent is refused rather than taken as false.
    EXPECT_EQ(testsupport::ErrorText([&] {
                  DoubleCheckAuthenticationStatusJson::Read(Parse(R"({"WasPushSent":null})"), status);
              }),
              R"(JsonRpc: Key "WasPushSent" was not parsed: JsonRpc: Bool value is expected)");

    AuthenticateResult pending;
    // TaskId comes from the Id inside the nested Task object; with no LoggedInUserInfo key the
    // user stays absent.
    AuthenticateResultJson::Read(Parse(R"({"Result":"InProgress","Task":{"Id":"t-9"}})"), pending);
    EXPECT_EQ(pending.Result, AuthenticationStage::InProgress);
    EXPECT_EQ(pending.TaskId, OptionalValue<std::string>(std::string("t-9")));
    EXPECT_FALSE(pending.LoggedInUser.IsPresent());

    // A reused result: the task without "Id" is empty, the earlier user's members do not survive.
    AuthenticateResult reused;
    reused.TaskId = std::string("old");
    UserInfo earlier;
    earlier.EmailAddress = std::string("old@x");
    earlier.Name = OptionalNonEmptyString("old");
    reused.LoggedInUser = earlier;
    {
        // The recorder exists only in this block; the assertions this read raises are collected
        // and never checked.
        testsupport::AssertionRecorder recorder;
        AuthenticateResultJson::Read(Parse(R"({"Result":"Authenticated","Task":{},"LoggedInUserInfo":{"Id":3}})"),
                                     reused);
    }
    // Unlike TaskIdJson::Read on "{}" further down, which keeps the old id, a reply whose Task has
    // no Id leaves TaskId as an empty string, not "old".
    EXPECT_EQ(reused.TaskId.Value(), "");
    ASSERT_TRUE(reused.LoggedInUser.IsPresent());
    EXPECT_EQ(reused.LoggedInUser.Value().Id.Value(), 3);
    EXPECT_FALSE(reused.LoggedInUser.Value().Name.IsPresent());

    AuthenticateResult broken;
    EXPECT_EQ(testsupport::ErrorText([&] {
                  // The error carries both key prefixes and ends with the array message, because
                  // Flags must be a list.
                  AuthenticateResultJson::Read(Parse(R"({"LoggedInUserInfo":{"Flags":"x"}})"), broken);
              }),
              R"(JsonRpc: Key "LoggedInUserInfo" was not parsed: JsonRpc: Key "Flags" was not parsed: )"
              R"(JsonRpc: Array value is expected.)");
}

TEST(UserFormsTest, ContextAndTaskWritten) {
    AuthenticationContext context;
    context.VisiblePartnerEntity = PartnerEntityKind::Customer;
    // Unset Labels and PartnerId are left out, and the entity kind is written by name.
    EXPECT_EQ(Written(context, AuthenticationContextJson::Write), R"({"VisiblePartnerEntityName":"Customer"})");
    // A present but empty Labels set writes as null.
    context.Labels = std::set<std::string>();
    EXPECT_EQ(Written(context, AuthenticationContextJson::Write),
              R"({"Labels":null,"VisiblePartnerEntityName":"Customer"})");
    // The set orders labels by byte value, so "B" comes before "a" and "b"; the version is written
    // under the lowercase key darvexVersion.
    context.Labels = std::set<std::string>{"b", "B", "a"};
    context.PartnerId = 7;
    context.DarvexVersion = std::string("1.2");
    EXPECT_EQ(Written(context, AuthenticationContextJson::Write),
              R"({"Labels":["B","a","b"],"PartnerId":7,"VisiblePartnerEntityName":"Customer","darvexVersion":"1.2"})");

    // A default task id writes as an Id key holding an empty string.
    EXPECT_EQ(Written(std::string(), TaskIdJson::Write), R"({"Id":""})");
    std::string task = "kept";
    // Reading an object without Id leaves the string unchanged.
    TaskIdJson::Read(Parse("{}"), task);
    EXPECT_EQ(task, "kept");
    TaskIdJson::Read(Parse(R"({"Id":"t-1"})"), task);
    EXPECT_EQ(task, "t-1");
}

TEST(DoubleCheckRegistrationFormsTest, CodeAndStatus) {
    DoubleCheckRegistrationCode code;
    // With only IsReady false given, the code equals a default-constructed one.
    DoubleCheckRegistrationCodeJson::Read(Parse(R"({"IsReady":false})"), code);
    EXPECT_EQ(code, DoubleCheckRegistrationCode());
    // IsReady accepts the string "TRUE", and RegistrationCode "" stays present as an empty string,
    // unlike the OptionalNonEmptyString members.
    DoubleCheckRegistrationCodeJson::Read(Parse(R"({"IsReady":"TRUE","RegistrationCode":"","RegistrationQrCode":"x"})"),
                                          code);
    EXPECT_TRUE(code.IsReady);
    EXPECT_EQ(code.RegistrationCode, OptionalValue<std::string>(std::string()));
    EXPECT_EQ(code.RegistrationQrCode.Value(), "x");
    EXPECT_EQ(testsupport::ErrorText(
                  [&] { DoubleCheckRegistrationCodeJson::Read(Parse(R"({"IsReady":null})"), code); }),
              R"(JsonRpc: Key "IsReady" was not parsed: JsonRpc: Bool value is expected)");

    testsupport::AssertionRecorder recorder;
    struct Case {
        const char* text;
        DoubleCheckState::Enum state;
        size_t assertions;
    };
    // A state read by name raises no assertion, "Count" included, which reads as the value the
    // case lists; a null state becomes Undefined with one assertion.
    const Case cases[] = {
        {R"({"UserId":12,"State":"WaitingDevice"})", DoubleCheckState::WaitingDevice, 0},
        {R"({"State":"Disabled"})", DoubleCheckState::Disabled, 0},
        {R"({"State":"Count"})", static_cast<DoubleCheckState::Enum>(3), 0},
        {R"({"State":null})", DoubleCheckState::Undefined, 1},
    };
    for (const Case& c : cases) {
        DoubleCheckRegistrationStatus status;
        // State starts as Enabled so each case shows the read overwrote it, and DeviceInfo stays
        // absent for all four inputs.
        status.State = DoubleCheckState::Enabled;
        const auto read = [&] { DoubleCheckRegistrationStatusJson::Read(Parse(c.text), status); };
        EXPECT_EQ(testsupport::AssertionsOf(recorder, read).size(), c.assertions) << c.text;
        EXPECT_EQ(status.State, c.state) << c.text;
        EXPECT_FALSE(status.DeviceInfo.IsPresent());
    }
    DoubleCheckRegistrationStatus status;
    EXPECT_EQ(testsupport::ErrorText([&] {
                  // A quoted UserId fails; rfind from position 0 checks only that the message
                  // starts with the key prefix.
                  DoubleCheckRegistrationStatusJson::Read(Parse(R"({"UserId":"12"})"), status);
              }).rfind(R"(JsonRpc: Key "UserId" was not parsed: )", 0),
              0u);
}

TEST(DoubleCheckRegistrationFormsTest, RolesAndFilters) {
    std::vector<UserRoleInfo> roles;
    // ReadListWith applies UserRoleInfoJson::Read to each element in turn, and a missing Id reads
    // as 0.
    JsonSerialization::ReadListWith(Parse(R"([{"Id":3,"Name":"x"},{"Name":"y"}])"), roles, UserRoleInfoJson::Read);
    EXPECT_EQ(roles, (std::vector<UserRoleInfo>{{3, "x"}, {0, "y"}}));

    UserFilter filter{"ann", {}};
    // PartnerId is left out while unset and written once given; NameOrEmail is always written and
    // is empty by default.
    EXPECT_EQ(Written(filter, UserFilterJson::Write), R"({"NameOrEmail":"ann"})");
    filter.PartnerId = 42;
    EXPECT_EQ(Written(filter, UserFilterJson::Write), R"({"NameOrEmail":"ann","PartnerId":42})");
    EXPECT_EQ(Written(UserFilter(), UserFilterJson::Write), R"({"NameOrEmail":""})");
}

}  // namespace
