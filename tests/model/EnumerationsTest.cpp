/*
 * Checks the text conversions of several enumerations and how each one reacts to a value or text
 * it does not know. Protocol and node-state conversions report unknown input by throwing
 * SpecificException<105>, and Message105Of pulls out its message. Role and intention conversions
 * instead trip an assertion and then fall back to "Undefined". An AssertionRecorder collects those
 * assertions so the test can count them. Each test that counts assertions builds its own recorder.
 */
#include "model/Enumerations.h"

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "tests/support/AssertionRecorder.h"

namespace {

const char kRoleAssertion[] = "!\"Undefined node role\"";
const char kIntentionAssertion[] = "!\"Undefined intention type.\"";

// Runs the action and returns the message of the SpecificException<105> it throws, also checking
// its code. If nothing is thrown, the test fails and the empty string comes back, so the caller's
// comparison fails a second time with a readable value. Other exception types are not caught here.
template <typename Action>
std::string Message105Of(Action&& action) {
    try {
        action();
    } catch (const SpecificException<105>& e) {
        EXPECT_EQ(e.Code(), 105);
        return e.what();
    }
    ADD_FAILURE() << "no SpecificException<105>";
    return {};
}

TEST(ManagementProtocolTest, NamesAndInvalidValues) {
    EXPECT_EQ(ManagementProtocol::ToString(ManagementProtocol::Soap), "Soap");
    EXPECT_EQ(ManagementProtocol::ToString(ManagementProtocol::Json), "Json");
    // 2 is one past Json and -1 lies below the range; both must throw rather than print a name.
    for (const int value : {2, -1}) {
        EXPECT_EQ(Message105Of([&] {
                      ManagementProtocol::ToString(static_cast<ManagementProtocol::Enum>(value));
                  }),
                  "ManagementProtocol::ToString: invalid ManagementProtocol::Enum value.")
            << value;
    }
}

TEST(StorageNodeStateTest, TextsBothWays) {
    const StorageNodeStateSet online = StorageNodeStateFromString("Online");
    // Online is bit 0 of the set, so its raw form is 1, while "Offline" yields the empty set.
    EXPECT_EQ(online.ToRaw(), 1u);
    EXPECT_EQ(StorageNodeStateToString(online), "Online");
    EXPECT_TRUE(StorageNodeStateFromString("Offline").None());

    struct Case {
        uint32_t raw;
        const char* text;
    };
    // Only bit 0 decides the text. Raw 2 and 4 read as "Offline" although the set is not empty,
    // and 7 reads as "Online" because bit 0 is set.
    const Case cases[] = {{0, "Offline"}, {1, "Online"}, {2, "Offline"}, {4, "Offline"}, {7, "Online"}};
    for (const Case& c : cases) {
        EXPECT_EQ(StorageNodeStateToString(StorageNodeStateSet::FromRaw(c.raw)), c.text) << c.raw;
    }
}

TEST(StorageNodeStateTest, UnknownTextsThrowNamingTheText) {
    // Matching is exact: a change of case, a trailing space, the empty text and an unknown word
    // all throw, and the message quotes the text as given.
    for (const std::string text : {"online", "OFFLINE", "", "Online ", "Full"}) {
        EXPECT_EQ(Message105Of([&] { StorageNodeStateFromString(text); }),
                  "Cannot convert storage node state from string '" + text + "'");
    }
}

TEST(StorageNodeRoleTest, NamesAndUndefinedValues) {
    testsupport::AssertionRecorder recorder;
    const char* names[] = {"Home", "Cabs", "Reserve", "Temporary"};
    for (int value = 1; value <= 4; ++value) {
        EXPECT_EQ(StorageNodeRoleToString(static_cast<StorageNodeRole::Enum>(value)),
                  names[value - 1]);
    }
    // The valid roles 1 to 4 must not assert.
    EXPECT_TRUE(recorder.Expressions().empty());
    // 0 and 5 sit just outside the range 1..4 and -1 is negative. Each must assert exactly once
    // and still return "Undefined".
    for (const int value : {0, 5, -1}) {
        std::string text;
        EXPECT_EQ(
            testsupport::AssertionsOf(
                recorder, [&] { text = StorageNodeRoleToString(static_cast<StorageNodeRole::Enum>(value)); }),
            std::vector<std::string>{kRoleAssertion})
            << value;
        EXPECT_EQ(text, "Undefined");
    }
}

TEST(StorageNodeIntentionTest, EveryNameRoundTripsWithoutAssertion) {
    testsupport::AssertionRecorder recorder;
    const char* names[] = {"InstallStarted",    "InstallSucceeded",    "InstallFailed",
                           "UpdateStarted",     "UpdateSucceeded",     "UpdateFailed",
                           "AutoupdateStarted", "AutoupdateSucceeded", "AutoupdateFailed"};
    for (int value = 1; value <= 9; ++value) {
        const auto intention = static_cast<StorageNodeIntention::Enum>(value);
        EXPECT_EQ(StorageNodeIntentionToString(intention), names[value - 1]);
        // Parsing each printed name gives back the value it came from.
        EXPECT_EQ(StorageNodeIntentionFromString(names[value - 1]), intention);
    }
    EXPECT_TRUE(recorder.Expressions().empty());
}

TEST(StorageNodeIntentionTest, UndefinedValuesAndTextsAssertOnce) {
    testsupport::AssertionRecorder recorder;
    const std::vector<std::string> once{kIntentionAssertion};
    for (const int value : {0, 10, -1}) {
        std::string text;
        EXPECT_EQ(
            testsupport::AssertionsOf(
                recorder,
                [&] { text = StorageNodeIntentionToString(static_cast<StorageNodeIntention::Enum>(value)); }),
            once)
            << value;
        EXPECT_EQ(text, "Undefined");
    }
    // Even the text "Undefined" counts as unknown and asserts, and matching is sensitive to case
    // and spaces.
    for (const char* text : {"Undefined", "installstarted", "", "InstallStarted "}) {
        // Starting from UpdateFailed shows that FromString really assigned Undefined rather than
        // leaving the variable untouched.
        StorageNodeIntention::Enum value = StorageNodeIntention::UpdateFailed;
        EXPECT_EQ(testsupport::AssertionsOf(recorder, [&] { value = StorageNodeIntentionFromString(text); }),
                  once)
            << text;
        EXPECT_EQ(value, StorageNodeIntention::Undefined) << text;
    }
}

}  // namespace
