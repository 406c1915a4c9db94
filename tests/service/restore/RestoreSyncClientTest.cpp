/*
 * Tests SyncClient's session handling and retry rules against ScriptedRestoreChannel, which
 * replays per-method outcomes synchronously and records each sent call with its visa and compact
 * params. The fixture builds a client for device-1 and installs a ScopedFakeClock, whose Sleeps
 * list records the waits between retries. The tests cover a lazy log-in on the first operation,
 * carrying the newest visa forward, retrying error 14000 with doubling delays, passing other codes
 * through at once, logging in again after a rejected visa, and retrying a failed log-in on the
 * next operation.
 */
#include <gtest/gtest.h>
#include <json/writer.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/OtherExceptions.h"
#include "service/restore/RestoreSyncClient.h"
#include "tests/support/FakeClock.h"

using namespace RestoreManager;
using Security::AuthenticationHelper::FraudVisaException;

namespace {

// One call as the channel saw it, with params written as single-line JSON.
struct SentRestoreCall {
    std::string visa;
    std::string method;
    std::string params;
};

// Answers each method from its script, in order, on the caller's thread;
// a method without script left answers an empty object under a fixed visa.
class ScriptedRestoreChannel : public IJsonRpcChannel {
public:
    struct Outcome {
        Json::Value result;
        std::string visa;
        std::exception_ptr failure;
    };

    explicit ScriptedRestoreChannel(std::vector<SentRestoreCall>& sent) : m_sent(sent) {}

    void Script(const std::string& method, Outcome outcome) { m_scripts[method].push_back(std::move(outcome)); }

    // SyncClient is expected to send every call through CallWithVisa, so any use of this overload
    // fails the test.
    uint32_t Call(const std::string&, const Json::Value&, std::unique_ptr<IJsonRpcResultHandler>) override {
        ADD_FAILURE() << "the restore client always sends a visa";
        return 0;
    }

    uint32_t CallWithVisa(const std::string& visa, const std::string& method, const Json::Value& params,
                          std::unique_ptr<IJsonRpcVisaResultHandler> handler) override {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        m_sent.push_back({visa, method, Json::writeString(builder, params)});
        // operator[] gives a method with no script an empty deque, which leads to the default
        // answer.
        std::deque<Outcome>& script = m_scripts[method];
        if (script.empty()) {
            // The default answer's visa is "visa-" plus the method, for example "visa-Login".
            handler->OnResult(Json::Value(Json::objectValue), "visa-" + method);
        } else {
            // Copied before pop_front, which destroys the front element.
            const Outcome outcome = script.front();
            script.pop_front();
            if (outcome.failure) {
                handler->OnFailure(outcome.failure);
            } else {
                handler->OnResult(outcome.result, outcome.visa);
            }
        }
        // The running count of sent calls serves as the call id.
        return static_cast<uint32_t>(m_sent.size());
    }

private:
    std::vector<SentRestoreCall>& m_sent;
    std::map<std::string, std::deque<Outcome>> m_scripts;
};

// A service failure carrying its numeric code, delivered through OnFailure.
ScriptedRestoreChannel::Outcome RestoreFailure(int32_t code) {
    return {Json::Value(), std::string(),
            std::make_exception_ptr(Exception("service says " + std::to_string(code), code))};
}

// A visa rejection, signalled by FraudVisaException.
ScriptedRestoreChannel::Outcome RestoreRejection() {
    return {Json::Value(), std::string(), std::make_exception_ptr(FraudVisaException("visa rejected"))};
}

// The reply has the form {"result": value} with the given visa. An empty visa stands for a reply
// with no new visa.
ScriptedRestoreChannel::Outcome RestoreAnswer(const std::string& visa, bool value) {
    Json::Value result;
    result["result"] = value;
    return {result, visa, nullptr};
}

class RestoreSyncClientTest : public testing::Test {
protected:
    // The client owns the channel, and the raw pointer is kept for scripting. m_sent is declared
    // before m_client, so the channel's reference to m_sent stays valid while the client is
    // destroyed.
    RestoreSyncClientTest() {
        auto channel = std::make_unique<ScriptedRestoreChannel>(m_sent);
        m_channel = channel.get();
        m_client = std::make_unique<SyncClient>(std::move(channel), "device-1", "secret");
    }

    std::vector<std::string> Methods() const {
        std::vector<std::string> methods;
        for (const SentRestoreCall& call : m_sent) methods.push_back(call.method);
        return methods;
    }

    ScopedFakeClock m_clock;
    std::vector<SentRestoreCall> m_sent;
    ScriptedRestoreChannel* m_channel = nullptr;
    std::unique_ptr<SyncClient> m_client;
};

TEST_F(RestoreSyncClientTest, TheFirstOperationLogsInAndLaterOnesUseTheVisa) {
    EXPECT_TRUE(m_sent.empty());
    m_channel->Script("Login", RestoreAnswer("v1", true));
    m_channel->Script("VerifyEncryptionKeyHash", RestoreAnswer("v2", true));
    m_channel->Script("VerifyEncryptionKeyHash", RestoreAnswer("", false));
    // The first operation sends Login first, and its visa v1 goes with the next call.
    EXPECT_TRUE(m_client->VerifyEncryptionKeyHash("h"));
    EXPECT_FALSE(m_client->VerifyEncryptionKeyHash("h"));
    m_client->EnumerateSessions();
    ASSERT_EQ(Methods(), (std::vector<std::string>{"Login", "VerifyEncryptionKeyHash", "VerifyEncryptionKeyHash",
                                                   "EnumerateSessions"}));
    EXPECT_EQ(m_sent[0].visa, "");
    EXPECT_EQ(m_sent[0].params, R"({"deviceName":"device-1","devicePassword":"secret"})");
    EXPECT_EQ(m_sent[1].visa, "v1");
    EXPECT_EQ(m_sent[2].visa, "v2");
    // A reply without a visa leaves the one in force.
    EXPECT_EQ(m_sent[3].visa, "v2");
    // No failure occurred, so nothing slept.
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

TEST_F(RestoreSyncClientTest, TheInternalErrorIsTriedFourTimesTwoFourAndEightSecondsApart) {
    for (int i = 0; i < 3; ++i) m_channel->Script("VerifyEncryptionKeyHash", RestoreFailure(14000));
    m_channel->Script("VerifyEncryptionKeyHash", RestoreAnswer("v", true));
    EXPECT_TRUE(m_client->VerifyEncryptionKeyHash("h"));
    // Three failures with 14000 bring three waits, each twice the one before, and the fourth try
    // succeeds.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int64_t>{2000, 4000, 8000}));

    // The client is already logged in, so only the retried method is logged from here on.
    m_sent.clear();
    for (int i = 0; i < 4; ++i) m_channel->Script("EnumerateSessions", RestoreFailure(14000));
    try {
        m_client->EnumerateSessions();
        ADD_FAILURE() << "four internal errors must fail";
    } catch (const SpecificException<14000>& failure) {
        EXPECT_STREQ(failure.what(), "service says 14000");
    }
    EXPECT_EQ(Methods(), std::vector<std::string>(4, "EnumerateSessions"));
}

TEST_F(RestoreSyncClientTest, OtherServiceErrorsPassAtOnceWithTheirCodes) {
    // Each code fails the call on its first try. The first round also sends Login, so only
    // EnumerateErrors is counted.
    for (int32_t code : {14001, 14002, 14003, 101}) {
        m_sent.clear();
        m_channel->Script("EnumerateErrors", RestoreFailure(code));
        try {
            m_client->EnumerateErrors(1, {});
            ADD_FAILURE() << code;
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), code);
        }
        const std::vector<std::string> methods = Methods();
        EXPECT_EQ(std::count(methods.begin(), methods.end(), "EnumerateErrors"), 1) << code;
    }
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

TEST_F(RestoreSyncClientTest, ARejectedVisaLogsInAgainAtMostThreeTimes) {
    m_channel->Script("Login", RestoreAnswer("v1", true));
    m_channel->Script("Login", RestoreAnswer("v2", true));
    m_channel->Script("EnumerateCabinets", RestoreRejection());
    // One rejection brings a log-in for v2 and a second try, which gets the default empty-object
    // answer.
    EXPECT_NE(m_client->EnumerateCabinets({}), nullptr);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"Login", "EnumerateCabinets", "Login", "EnumerateCabinets"}));
    EXPECT_EQ(m_sent[3].visa, "v2");

    m_sent.clear();
    for (int i = 0; i < 3; ++i) m_channel->Script("EnumerateCabinets", RestoreRejection());
    // Three rejections in a row exhaust the tries, and the rejection itself reaches the caller.
    EXPECT_THROW(m_client->EnumerateCabinets({}), FraudVisaException);
    // The visa held is used first; each rejection brings a new log-in.
    EXPECT_EQ(Methods(), (std::vector<std::string>{"EnumerateCabinets", "Login", "EnumerateCabinets", "Login",
                                                   "EnumerateCabinets"}));
}

TEST_F(RestoreSyncClientTest, AFailedLoginIsTriedAgainByTheNextOperation) {
    m_channel->Script("Login", RestoreFailure(14002));
    try {
        m_client->EnumerateSessions();
        ADD_FAILURE() << "the log-in failed";
    } catch (const Exception& failure) {
        // The log-in failure reaches the caller with its own code.
        EXPECT_EQ(failure.Code(), 14002);
    }
    // No visa was kept, so this operation logs in again; the unscripted Login then succeeds.
    m_client->EnumerateSessions();
    EXPECT_EQ(Methods(), (std::vector<std::string>{"Login", "Login", "EnumerateSessions"}));
}

}  // namespace
