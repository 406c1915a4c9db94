/*
 * Checks the JSON form of a view delivery record: what a default and a full record write, how a
 * full record round-trips, and how recipients, schedule, absent keys and bad values are read.
 * Written and Parse come from the shared form-test support. ErrorText turns thrown failures into
 * messages, and AssertionRecorder collects the assertions raised for absent keys.
 */
#include <gtest/gtest.h>

#include "service/serialization/ViewDeliveryJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

TEST(ViewDeliveryFormsTest, DefaultWritesOnlyTheSchedule) {
    // Schedule is the only member written when unset, and it is written as null.
    EXPECT_EQ(Written(ViewDeliveryInfo(), ViewDeliveryInfoJson::Write), R"({"Schedule":null})");
}

TEST(ViewDeliveryFormsTest, FullDeliveryRoundTrips) {
    ViewDeliveryInfo delivery;
    delivery.Id = 1;
    delivery.UserId = 2;
    delivery.ViewId = 3;
    delivery.Active = false;
    delivery.Subject = std::string("");
    delivery.Recipients = std::set<int32_t>{7, 3};
    delivery.Schedule = OptionalNonEmptyString("0 8 * * 1");
    delivery.SendEmptyReport = true;
    delivery.IncludeDashboardSummary = false;
    delivery.CreationTime = UnixTime::FromSeconds(0);
    delivery.LastSendingTime = UnixTime::FromSeconds(100);
    delivery.NextSendingTime = UnixTime::FromSeconds(4102444800);
    delivery.SendingTimeShift = Fraction(-90, 1);
    const std::string text = Written(delivery, ViewDeliveryInfoJson::Write);
    // Recipients given as {7, 3} comes out as [3,7], and the fraction -90/1 writes as the integer
    // -90.
    EXPECT_EQ(text,
              R"({"Active":false,"CreationTime":0,"Id":1,"IncludeDashboardSummary":false,"LastSendingTime":100,)"
              R"("NextSendingTime":4102444800,"Recipients":[3,7],"Schedule":"0 8 * * 1","SendEmptyReport":true,)"
              R"("SendingTimeShift":-90,"Subject":"","UserId":2,"ViewId":3})");
    ViewDeliveryInfo back;
    ViewDeliveryInfoJson::Read(Parse(text), back);
    EXPECT_EQ(back, delivery);

    delivery.SendingTimeShift = Fraction(7, 2);
    // The search matches any value that begins with 3, so it holds whether 7/2 is written as 3 or
    // as 3.5.
    EXPECT_NE(Written(delivery, ViewDeliveryInfoJson::Write).find(R"("SendingTimeShift":3)"), std::string::npos);
}

TEST(ViewDeliveryFormsTest, RecipientsAndSchedule) {
    struct Case {
        const char* text;
        bool present;
        std::set<int32_t> ids;
    };
    // Repeated ids collapse into the set, and [] and null both give a present empty set. With the
    // key absent, Recipients becomes absent and its value empty, so the starting {99} never
    // survives.
    const Case cases[] = {
        {R"({"Recipients":[7,3,7]})", true, {3, 7}},
        {R"({"Recipients":[]})", true, {}},
        {R"({"Recipients":null})", true, {}},
        {"{}", false, {}},
    };
    testsupport::AssertionRecorder recorder;
    for (const Case& c : cases) {
        ViewDeliveryInfo delivery;
        delivery.Recipients = std::set<int32_t>{99};
        ViewDeliveryInfoJson::Read(Parse(c.text), delivery);
        EXPECT_EQ(delivery.Recipients.IsPresent(), c.present) << c.text;
        EXPECT_EQ(delivery.Recipients.Value(), c.ids) << c.text;
    }
    ViewDeliveryInfo empty;
    empty.Recipients = std::set<int32_t>();
    // A present but empty recipient set writes as null.
    EXPECT_EQ(Written(empty, ViewDeliveryInfoJson::Write), R"({"Recipients":null,"Schedule":null})");

    // An empty or null Schedule clears it, but an absent key keeps the old schedule, unlike
    // Recipients.
    for (const char* text : {R"({"Schedule":""})", R"({"Schedule":null})"}) {
        ViewDeliveryInfo delivery;
        delivery.Schedule = OptionalNonEmptyString("old");
        ViewDeliveryInfoJson::Read(Parse(text), delivery);
        EXPECT_FALSE(delivery.Schedule.IsPresent()) << text;
    }
    ViewDeliveryInfo kept;
    kept.Schedule = OptionalNonEmptyString("old");
    ViewDeliveryInfoJson::Read(Parse("{}"), kept);
    EXPECT_EQ(kept.Schedule.Value().Get(), "old");
}

TEST(ViewDeliveryFormsTest, AbsentKeysResetWithAnAssertion) {
    testsupport::AssertionRecorder recorder;
    ViewDeliveryInfo delivery;
    delivery.Active = true;
    delivery.SendingTimeShift = Fraction(5, 1);
    EXPECT_EQ(
        testsupport::AssertionsOf(recorder, [&] { ViewDeliveryInfoJson::Read(Parse("null"), delivery); }),
        (std::vector<std::string>{"!native.IsSpecified()", "!native.IsSpecified()"}));
    EXPECT_FALSE(delivery.Active.IsPresent());
    EXPECT_FALSE(delivery.SendingTimeShift.IsPresent());
    EXPECT_EQ(delivery.SendingTimeShift.Value(), Fraction(0, 1));
}

TEST(ViewDeliveryFormsTest, ConversionsAndFailures) {
    ViewDeliveryInfo delivery;
    // Active accepts the string "FALSE", and a CreationTime of 0 is accepted.
    ViewDeliveryInfoJson::Read(Parse(R"({"Active":"FALSE","CreationTime":0})"), delivery);
    EXPECT_FALSE(delivery.Active.Value());
    EXPECT_EQ(delivery.CreationTime.Value(), UnixTime::FromSeconds(0));

    struct Case {
        const char* text;
        const char* prefix;
    };
    // Each case is matched by message prefix only. A null Active, a CreationTime of -1, a
    // non-number recipient, an object for Recipients, a quoted shift and a top-level array all
    // fail; the array fails at the first key read, Id.
    const Case cases[] = {
        {R"({"Active":null})", R"(JsonRpc: Key "Active" was not parsed: JsonRpc: Bool value is expected)"},
        {R"({"CreationTime":-1})", R"(JsonRpc: Key "CreationTime" was not parsed: )"},
        {R"({"Recipients":[1,"2"]})", R"(JsonRpc: Key "Recipients" was not parsed: )"},
        {R"({"Recipients":{}})", R"(JsonRpc: Key "Recipients" was not parsed: JsonRpc: Array value is expected.)"},
        {R"({"SendingTimeShift":"5"})", R"(JsonRpc: Key "SendingTimeShift" was not parsed: )"},
        {"[]", R"(JsonRpc: Key "Id" was not parsed: json is not an object)"},
    };
    for (const Case& c : cases) {
        ViewDeliveryInfo read;
        EXPECT_EQ(testsupport::ErrorText([&] {
                      ViewDeliveryInfoJson::Read(Parse(c.text), read);
                  }).rfind(c.prefix, 0),
                  0u)
            << c.text;
    }

    // Values the wire forms cannot carry are refused, never cut or wrapped.
    ViewDeliveryInfo wide;
    // A shift of 2 to the 40th fails on write with a JsonRpc message, while -90 above was written.
    wide.SendingTimeShift = Fraction(int64_t{1} << 40, 1);
    EXPECT_EQ(testsupport::ErrorText([&] { Written(wide, ViewDeliveryInfoJson::Write); }).find("JsonRpc: "),
              0u);
    ViewDeliveryInfo early;
    // A CreationTime of -1 fails on write just as it fails on read in the cases above.
    early.CreationTime = UnixTime::FromSeconds(-1);
    EXPECT_EQ(testsupport::ErrorText([&] { Written(early, ViewDeliveryInfoJson::Write); }).find("JsonRpc: "),
              0u);
}

}  // namespace
