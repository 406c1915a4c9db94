/*
 * Tests the unattended installation calls: account takeover, account creation, reinstall, and
 * encryption key verification and upload. Each test checks which query names go out, which values
 * are scrambled or signed, and how node replies turn into statuses or exceptions. The fixture
 * queues an "auth" reply, but takeover and account creation are shown to send no login request.
 * Parameterized suites walk the takeover status codes and the verification error codes.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "core/util/Scrambler.h"
#include "model/StatisticsFields.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/net/management/ManagementNodeTestSupport.h"

namespace {

using nodetest::QueryNames;
using nodetest::QueryValue;

class NodeInstallationTest : public nodetest::ManagementNodeFixture {
protected:
    NodeInstallationTest() { Reply("auth", "tok"); }

    // These are the base takeover parameters: an account, a password and a partner uid, with no
    // key, hash, product or labels.
    static IUnattendedInstallationService::TakeoverParameters Takeover() {
        IUnattendedInstallationService::TakeoverParameters parameters;
        parameters.AccountName = "acc";
        parameters.AccountPassword = "secret";
        parameters.PartnerUid = "P-1";
        return parameters;
    }
};

// A hash sent alone is dropped, and no signature is added. A key sent with its hash makes both go
// out scrambled, plus a signature.
TEST_F(NodeInstallationTest, TakeoverSendsTheKeyPairScrambledAndSignedOrNeither) {
    Reply("account_takeover", "{\"Status\":1}");
    auto service = Service();
    auto onlyHash = Takeover();
    onlyHash.EncryptionKeyHash = "H";
    onlyHash.ProductName = "prod";
    onlyHash.Labels = "l1";
    EXPECT_EQ(service->TakeoverAccount(onlyHash), AccountTakeoverHelper::Status::TakenOver);
    auto withKey = Takeover();
    withKey.EncryptionKey = "K";
    withKey.EncryptionKeyHash = "H";
    service->TakeoverAccount(withKey);

    const auto sent = Node().Requests("account_takeover");
    ASSERT_EQ(sent.size(), 2u);
    // The hash is absent here, and the product name goes under the short name of statistics field
    // 10.
    EXPECT_EQ(QueryNames(sent[0].query),
              (std::vector<std::string>{StatisticsFieldShortName(10), "accountName", "accountPassword", "labels",
                                        "partnerUid"}));
    EXPECT_EQ(QueryValue(sent[0].query, StatisticsFieldShortName(10)), "prod");
    EXPECT_EQ(QueryNames(sent[1].query),
              (std::vector<std::string>{"accountName", "accountPassword", "encryptionKey", "encryptionKeyHash",
                                        "partnerUid", "signature"}));
    // Unscrambling the sent values with a null second argument gives back the plain "K" and "H".
    EXPECT_EQ(UnscrambleValue(QueryValue(sent[1].query, "encryptionKey"), nullptr), "K");
    EXPECT_EQ(UnscrambleValue(QueryValue(sent[1].query, "encryptionKeyHash"), nullptr), "H");
    // Takeover requests carry no login.
    EXPECT_TRUE(Node().Requests("auth").empty());
}

TEST_F(NodeInstallationTest, TakeoverWithAKeyButNoHashSendsNothing) {
    auto parameters = Takeover();
    parameters.EncryptionKey = "K";
    try {
        Service()->TakeoverAccount(parameters);
        FAIL() << "no failure";
    } catch (const SpecificException<105>& failure) {
        EXPECT_STREQ(failure.what(), "Must provide encryptionKeyHash along with encryptionKey");
    }
    // The check fails before any request of any kind is sent.
    EXPECT_TRUE(Node().Requests().empty());
}

// Each case holds a reply body, plus the exception code and message it should produce.
struct TakeoverReplyCase {
    const char* body;
    int32_t code;
    const char* text;
};

class TakeoverReplyTest : public NodeInstallationTest, public ::testing::WithParamInterface<TakeoverReplyCase> {};

// Only {"Status":1} gives TakenOver, as the first test shows. Status 2 is a refusal with code 105,
// other integer or missing statuses give code 101, and a non-integer or non-JSON body fails to
// deserialize.
TEST_P(TakeoverReplyTest, AnyStatusButOneFails) {
    Reply("account_takeover", GetParam().body);
    try {
        Service()->TakeoverAccount(Takeover());
        FAIL() << "no failure";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), GetParam().code);
        EXPECT_STREQ(failure.what(), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TakeoverReplyTest,
    ::testing::Values(TakeoverReplyCase{"{\"Status\":2}", 105, "Takeover is not allowed"},
                      TakeoverReplyCase{"{\"Status\":0}", 101, "Failed to perform account takeover"},
                      TakeoverReplyCase{"{}", 101, "Failed to perform account takeover"},
                      TakeoverReplyCase{"{\"Status\":3}", 101, "Failed to perform account takeover"},
                      TakeoverReplyCase{"{\"Status\":\"1\"}", 101, "Failed to deserialize AccountTakeoverHelper::Status"},
                      TakeoverReplyCase{"ok", 101, "Failed to deserialize AccountTakeoverHelper::Status"}));

TEST_F(NodeInstallationTest, AccountCreationReadsWhatTheReplyHasAndTakesARefusalAsAnAnswer) {
    // The replies are, in order: a partial success with only User, a server error with node code
    // "105", and a body that is not JSON.
    Reply("unattended_create_account", "{\"User\":\"u\"}", 0, 1);
    Fail("unattended_create_account", 500, "105", "no licence", 0, 1);
    Reply("unattended_create_account", "created", 0, 1);
    auto service = Service();
    StatisticsValues statistics;
    statistics.Set(0, Variant("dev"));
    UnattendedAccountCreationResult result;
    EXPECT_EQ(service->CreateAccount(statistics, std::string("lab"), "caller-key", result),
              UnattendedAccountCreationStatus::Created);
    // Fields the reply lacks stay empty optionals, not empty strings.
    EXPECT_EQ(result.User, std::optional<std::string>("u"));
    EXPECT_FALSE(result.Password.has_value());
    EXPECT_FALSE(result.EncryptionKey.has_value());

    // The signature is made with the caller's key.
    const auto first = Node().Requests("unattended_create_account").at(0);
    Uri check;
    // The signature is rebuilt from every other pair, in the order they were sent, and signed with
    // "caller-key". A match shows that this key, and no built-in one, signed the request.
    for (const auto& pair : nodetest::QueryPairs(first.query)) {
        if (pair.first != "signature") check.AddQueryParameter(pair);
    }
    check.AddSignature("signature", "caller-key");
    std::string signature;
    check.GetQueryParameter("signature", signature);
    EXPECT_EQ(QueryValue(first.query, "signature"), signature);
    EXPECT_EQ(QueryValue(first.query, "labels"), "lab");

    logtest::DefaultLoggerCapture log(1);
    // Node error code 105 is returned as Refused and logged rather than thrown.
    EXPECT_EQ(service->CreateAccount(statistics, std::nullopt, "k", result),
              UnattendedAccountCreationStatus::Refused);
    EXPECT_TRUE(log.Contains("Unattended account creation failed: [Management Service] Server error : no licence (105)"));
    // A refusal is taken as the answer, so no other node is tried.
    EXPECT_EQ(Node().Requests("unattended_create_account").size(), 2u);  // no other node
    // A refused call leaves the result from the earlier call as it was.
    EXPECT_EQ(result.User, std::optional<std::string>("u"));

    try {
        service->CreateAccount(statistics, std::nullopt, "k", result);
        FAIL() << "no failure";
    } catch (const Exception& failure) {
        // A reply that is not JSON is thrown with code 101, not taken as a refusal.
        EXPECT_EQ(failure.Code(), 101);
        EXPECT_STREQ(failure.what(), "Failed to deserialize UnattendedAccountCreationResult");
    }
    EXPECT_TRUE(Node().Requests("auth").empty());
}

TEST_F(NodeInstallationTest, ReinstallUnscramblesTheKeyAndRefusesAReplyWithoutOne) {
    Scrambler scrambler;
    // The node's EncryptionKey arrives scrambled, and Reinstall must return it unscrambled.
    Reply("reinstallation", "{\"EncryptionKey\":\"" + scrambler.Scramble("the key") + "\"}", 0, 1);
    Reply("reinstallation", "not json", 0, 1);
    Reply("reinstallation", "{}", 0, 1);
    auto service = Service();
    EXPECT_EQ(service->Reinstall("my phrase"), "the key");
    const auto sent = Node().Requests("reinstallation").at(0);
    // The passphrase goes out plain, not scrambled, alongside a signature and the token.
    EXPECT_EQ(QueryNames(sent.query), (std::vector<std::string>{"passphrase", "signature", "token"}));
    EXPECT_EQ(QueryValue(sent.query, "passphrase"), "my phrase");
    EXPECT_THROW(service->Reinstall("p"), SpecificException<105>);
    // A reply that is not JSON and a reply with no EncryptionKey both fail with code 105.
    EXPECT_THROW(service->Reinstall("p"), SpecificException<105>);
}

struct VerifyCase {
    const char* name;
    int status;
    const char* errorCode;
    const char* message;
    // The expected value is the returned status cast to int.
    int expected;  // -1: the failure reaches the caller
};

class VerifyEncryptionKeyTest : public NodeInstallationTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyEncryptionKeyTest, TheNodesAnswerGivesTheStatus) {
    // The failure is queued on the first node, and an empty success waits behind it. A case that
    // moves on to the next node therefore gets status 1.
    Fail("verify_encryption_key", GetParam().status, GetParam().errorCode, GetParam().message, Port(0));
    Reply("verify_encryption_key", "");
    int status = -1;
    try {
        // If the call throws, status stays -1, which matches cases where the failure reaches the
        // caller.
        status = static_cast<int>(Service()->VerifyEncryptionKey("HASH"));
    } catch (const Exception&) {
    }
    EXPECT_EQ(status, GetParam().expected);
    EXPECT_EQ(QueryValue(Node().Requests("verify_encryption_key").at(0).query, "encryptionKeyHash"), "HASH");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, VerifyEncryptionKeyTest,
    ::testing::Values(VerifyCase{"Accepted", 200, "", "", 1},
                      VerifyCase{"InvalidParameter", 500, "105", "bad hash", 2},
                      VerifyCase{"Aborted", 500, "104", "mismatch", 3},
                      VerifyCase{"RequestLimit", 500, "104", "You have reached the limit of requests", -1},
                      VerifyCase{"OtherError", 500, "7", "other", -1},
                      VerifyCase{"Busy6305GoesToTheNextNode", 500, "6305", "busy", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeInstallationTest, UploadSendsTheHashUnchanged) {
    Reply("upload_encryption_key", "");
    Service()->UploadEncryptionKey("H+1");
    const auto sent = Node().Requests("upload_encryption_key").at(0);
    EXPECT_EQ(QueryNames(sent.query), (std::vector<std::string>{"encryptionKeyHash", "signature", "token"}));
    // The hash comes back as "H+1", not scrambled and with the plus sign unchanged.
    EXPECT_EQ(QueryValue(sent.query, "encryptionKeyHash"), "H+1");
}

}  // namespace
