/*
 * Tests the synchronous JSON-RPC client against scripted HTTP steps: how it hands back the result
 * and visa, which failures it retries, how it waits and logs between attempts, and how its
 * protocol log masks secrets. Each client gets a ScriptedHttpRequest over the fixture's Shared
 * state, which queues the steps and records each request's URL and body. A FakeClock is installed
 * for the fixture's lifetime, so retry waits are recorded as sleep lengths instead of passing real
 * time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/logging/Logger.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "service/json/JsonRpcClient.h"
#include "service/json/JsonRpcException.h"
#include "tests/model/LogCapture.h"
#include "tests/service/json/ScriptedHttpRequest.h"
#include "tests/support/FakeClock.h"

namespace {

class JsonRpcClientTest : public testing::Test {
protected:
    std::unique_ptr<JsonRpcClient> MakeClient(uint64_t attemptsLimit) {
        return std::make_unique<JsonRpcClient>("https://node.test/jsonapi",
                                               std::make_unique<ScriptedHttpRequest>(m_shared), attemptsLimit);
    }
    void Script(std::vector<ScriptedHttpRequest::Step> steps) {
        for (auto& step : steps) m_shared->script.push_back(std::move(step));
    }

    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    FakeClock m_clock;
    // Declared after m_clock, so the clock is built before the scope installs it and is destroyed
    // after the scope ends.
    ScopedClock m_clockScope{m_clock};
};

TEST_F(JsonRpcClientTest, CallWithVisaHandsBackResultAndVisa) {
    auto client = MakeClient(0);
    // The second reply carries no visa, so the visa output is expected to be reset to empty rather
    // than left as next.
    Script({ServeJson(R"({"result":{"result":5},"visa":"next"})"), ServeJson(R"({"result":7})")});
    Json::Value result;
    std::string visa = "stale";
    client->CallWithVisa("mine", "GetStorageInfo", Json::Value(), result, visa);
    EXPECT_EQ(result["result"].asInt(), 5);
    EXPECT_EQ(visa, "next");
    client->CallWithVisa("next", "GetStorageInfo", Json::Value(), result, visa);
    EXPECT_EQ(visa, "");
    // Call sends an empty visa, as the third recorded body shows.
    client->Call("GetStorageInfo", Json::Value(), result);
    EXPECT_EQ(m_shared->urls.at(0), "https://node.test/jsonapi");
    EXPECT_NE(m_shared->bodies.at(0).find("\"visa\":\"mine\""), std::string::npos);
    EXPECT_NE(m_shared->bodies.at(2).find("\"visa\":\"\""), std::string::npos);
}

// Which failures the connection tries again, and how often.
TEST_F(JsonRpcClientTest, OnlyFailuresThatCannotDoubleAnEffectAreRetried) {
    struct Case {
        const char* name;
        const char* method;
        ScriptedHttpRequest::Step failure;
        size_t attempts;  // with attempts limit 3 and four failures scripted
    };
    // Connect and resolve failures are retried for any method. A timeout or lost reply is retried
    // for EnumerateStorageNodes but not for AddStorage or UpdateStorageNodeState. HTTP 503 and
    // method-not-found are never retried. With limit 3, a retried failure makes 4 attempts: one
    // plus three retries.
    const Case cases[] = {
        {"never connected", "AddStorage", FailWith<NoConnectionException>("connect", 209), 4},
        {"host not found", "RemoveStorageNode", FailWith<NoConnectionException>("resolve", 205), 4},
        {"timed out while adding", "AddStorage", FailWith<NoConnectionException>("timeout", 201), 1},
        {"reply lost while updating", "UpdateStorageNodeState", FailWith<NoConnectionException>("recv", 101), 1},
        {"timed out while reading", "EnumerateStorageNodes", FailWith<NoConnectionException>("timeout", 201), 4},
        {"HTTP 503", "GetStorageInfo", ServeStatus(503), 1},
        {"method not found", "GetStorageInfo", ServeJson(R"({"error":{"code":-32601,"message":"m"}})"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing bodies and script for each case makes the body count belong to this case alone.
        m_shared->bodies.clear();
        m_shared->script.clear();
        Script({c.failure, c.failure, c.failure, c.failure});
        auto client = MakeClient(3);
        Json::Value result;
        EXPECT_ANY_THROW(client->Call(c.method, Json::Value(), result));
        EXPECT_EQ(m_shared->bodies.size(), c.attempts);
    }
}

TEST_F(JsonRpcClientTest, RetriesWaitDoublingAndLogTheirCourse) {
    LogCapture log;
    auto client = MakeClient(3);
    const auto lost = FailWith<NoConnectionException>("refused", 209);
    Script({lost, lost, ServeJson(R"({"result":1})")});
    Json::Value result;
    client->Call("AddStorage", Json::Value(), result);
    EXPECT_EQ(result.asInt(), 1);
    // Waits start at 2 and double, so two failures give sleeps of 2 and 4 before the third attempt
    // succeeds.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int64_t>{2, 4}));
    std::vector<std::string> lines;
    for (const auto& [level, text] : log.Records()) {
        if (text.rfind("Retryable", 0) == 0) lines.push_back(text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Retryable action failed: refused. Retrying...",
                                               "Retryable action done on 2 attempt."}));

    // Attempts limit 0: one attempt, two lines, the failure itself.
    auto single = MakeClient(0);
    Script({lost});
    EXPECT_THROW(single->Call("AddStorage", Json::Value(), result), NoConnectionException);
    // Sleeps still holds only the 2 and 4 from the first client, because a single attempt never
    // waits.
    EXPECT_EQ(m_clock.Sleeps().size(), 2u);
}

}  // namespace

namespace {

// What the "Protocol" logger writes while alive.
class ProtocolLogCapture {
public:
    // The cast reaches SetLevel and SetSink on the concrete Logger; a dynamic_cast to a reference
    // throws std::bad_cast if the logger is of another type.
    ProtocolLogCapture() : m_logger(dynamic_cast<Logger&>(ProtocolLogger())) {
        m_logger.SetLevel(LogLevel::Debug);
        m_logger.SetSink([this](int32_t, const std::string& text) {
            // Guarded because Texts may read the list while the logger is writing to it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_texts.push_back(text);
        });
    }
    ~ProtocolLogCapture() {
        // The sink captures this, so it is cleared before the object goes away. The level is left
        // at None afterwards, not restored to its earlier value.
        m_logger.SetSink(nullptr);
        m_logger.SetLevel(LogLevel::None);
    }
    ProtocolLogCapture(const ProtocolLogCapture&) = delete;
    ProtocolLogCapture& operator=(const ProtocolLogCapture&) = delete;

    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    Logger& m_logger;
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

TEST_F(JsonRpcClientTest, TheProtocolLogShowsNoSecrets) {
    ProtocolLogCapture log;
    auto client = MakeClient(0);
    Json::Value params;
    params["partner"] = "Acme";
    params["password"] = "s3cret";
    params["accessToken"] = "t0ken";
    Json::Value result;
    std::string visa;
    // The logged POST line is expected to show id 1 and compact JSON with sorted keys. The visa,
    // password and accessToken appear as three asterisks, while partner stays readable.
    client->CallWithVisa("12-3-2-secretvisa", "Login", params, result, visa);
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "[JsonRpc] POST https://node.test/jsonapi {\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"Login\","
              "\"params\":{\"accessToken\":\"***\",\"partner\":\"Acme\",\"password\":\"***\"},\"visa\":\"***\"}");
    // The request itself carries them.
    EXPECT_NE(m_shared->bodies.at(0).find("s3cret"), std::string::npos);
}

}  // namespace
