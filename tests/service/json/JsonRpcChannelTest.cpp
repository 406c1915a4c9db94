/*
 * Tests the asynchronous JSON-RPC channel and the blocking wrapper around it, using scripted HTTP
 * replies shared by every client the factory builds. The channel runs a fixed number of worker
 * threads, each with its own client from the factory. Calls are queued with a visa and a handler,
 * and each handler should receive exactly one of OnResult or OnFailure. RecordingHandler turns
 * each outcome into a line in ChannelOutcomes, and tests wait on that with a 60-second bound, so a
 * lost outcome fails the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/RetryableActionException.h"
#include "service/json/JsonRpcChannel.h"
#include "service/json/JsonRpcWaitedCall.h"
#include "tests/model/LogCapture.h"
#include "tests/service/json/ScriptedHttpRequest.h"

namespace {

// Outcomes of every handler of a test, and a bounded wait for them.
struct ChannelOutcomes {
    std::mutex mutex;
    std::condition_variable changed;
    // Outcome lines in the order handlers reported them, guarded by mutex.
    std::vector<std::string> seen;

    void Add(std::string text) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(std::move(text));
        }
        // Notifies after the lock is released, so a woken waiter can take the mutex at once.
        changed.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns false if fewer than count outcomes arrive within 60 seconds; tests assert on
        // this so they fail rather than block.
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return seen.size() >= count; });
    }
    // Returns a copy, so callers can read it while workers keep adding lines.
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
};

// Exceptions of the project's type add their code, giving lines such as failure 14001 gone; other
// standard exceptions give only their text.
std::string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return "failure " + std::to_string(e.Code()) + " " + e.what();
    } catch (const std::exception& e) {
        return std::string("failure ") + e.what();
    }
}

class RecordingHandler : public IJsonRpcVisaResultHandler {
public:
    RecordingHandler(std::shared_ptr<ChannelOutcomes> outcomes, std::string name, bool throwOnResult = false)
        : m_outcomes(std::move(outcomes)), m_name(std::move(name)), m_throwOnResult(throwOnResult) {}
    void OnResult(const Json::Value& result, const std::string& visa) override {
        // Keeps only the first character of the styled result, such as 1 for a number or { for an
        // object, so expected lines stay short.
        m_outcomes->Add(m_name + " result " + result.toStyledString().substr(0, 1) + " visa " + visa);
        // Throws after recording, so a test can check that the channel does not then also call
        // OnFailure.
        if (m_throwOnResult) throw std::runtime_error("handler broke");
    }
    void OnFailure(std::exception_ptr failure) override { m_outcomes->Add(m_name + " " + FailureText(failure)); }

private:
    std::shared_ptr<ChannelOutcomes> m_outcomes;
    std::string m_name;
    bool m_throwOnResult;
};

class JsonRpcChannelTest : public testing::Test {
protected:
    JsonRpcThreadPool::ClientFactory Factory(uint64_t attemptsLimit = 0) {
        // Captures the shared state by value, so every worker's client reads one common queue of
        // steps, and the factory stays valid apart from the fixture member.
        return [shared = m_shared, attemptsLimit] {
            return std::make_unique<JsonRpcClient>("https://restore.test/",
                                                   std::make_unique<ScriptedHttpRequest>(shared), attemptsLimit);
        };
    }
    std::unique_ptr<IJsonRpcVisaResultHandler> Handler(const std::string& name, bool throwOnResult = false) {
        return std::make_unique<RecordingHandler>(m_outcomes, name, throwOnResult);
    }

    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    std::shared_ptr<ChannelOutcomes> m_outcomes = std::make_shared<ChannelOutcomes>();
};

TEST_F(JsonRpcChannelTest, QueuedCallsRunAndCompleteOnce) {
    // With one worker, the two scripted replies are used in call order. Handler a gets the result
    // with visa v2, and handler b gets the error whose data 14001 becomes the failure code.
    // CallWithVisa returns ids counting from 0.
    m_shared->script.push_back(ServeJson(R"({"result":1,"visa":"v2"})"));
    m_shared->script.push_back(ServeJson(R"({"error":{"code":-32603,"message":"gone","data":14001}})"));
    JsonRpcChannel channel(1, Factory());
    EXPECT_EQ(channel.CallWithVisa("v1", "GetSessions", Json::Value(), Handler("a")), 0u);
    EXPECT_EQ(channel.CallWithVisa("v2", "GetSessions", Json::Value(), Handler("b")), 1u);
    ASSERT_TRUE(m_outcomes->WaitFor(2));
    EXPECT_EQ(m_outcomes->Seen(), (std::vector<std::string>{"a result 1 visa v2", "b failure 14001 gone"}));
}

// A handler that throws from OnResult has had its outcome: it is not told
// a failure as well.
TEST_F(JsonRpcChannelTest, AThrowingResultHandlerIsNotCompletedTwice) {
    LogCapture log;
    {
        // The channel is scoped so that its destruction finishes before the outcomes and log
        // records are read.
        JsonRpcChannel channel(1, Factory());
        channel.CallWithVisa("", "GetSessions", Json::Value(), Handler("a", true));
        channel.CallWithVisa("", "GetSessions", Json::Value(), Handler("b"));
        ASSERT_TRUE(m_outcomes->WaitFor(2));
    }
    EXPECT_EQ(m_outcomes->Seen(), (std::vector<std::string>{"a result { visa ", "b result { visa "}));
    // One failed line in the log records the throwing handler, while the outcome list shows that a
    // was never told a failure.
    size_t failedLines = 0;
    for (const auto& [level, text] : log.Records()) {
        if (text.rfind("[JsonApiClient] Method \"GetSessions\" failed(", 0) == 0) ++failedLines;
    }
    EXPECT_EQ(failedLines, 1u);
}

TEST_F(JsonRpcChannelTest, NoThreadsIsRefused) {
    // A channel with zero threads is refused at construction with SpecificException code 105.
    EXPECT_THROW(JsonRpcChannel(0, Factory()), SpecificException<105>);
}

// Workers that cannot connect leave no task waiting forever.
TEST_F(JsonRpcChannelTest, WithoutALiveWorkerCallsFailAtOnce) {
    LogCapture log;
    // The factory always throws, so no worker ever gets a client.
    JsonRpcChannel channel(2, []() -> std::unique_ptr<JsonRpcClient> { throw std::runtime_error("no TLS store"); });
    // Calls keep being placed, up to 200 of them 10 ms apart, until some handler reports; the test
    // only needs one call to fail with code 104.
    for (int i = 0; i < 200 && m_outcomes->Seen().empty(); ++i) {
        channel.CallWithVisa("", "GetSessions", Json::Value(), Handler("t" + std::to_string(i)));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(m_outcomes->WaitFor(1));
    EXPECT_NE(m_outcomes->Seen().front().find("failure 104"), std::string::npos);
    bool logged = false;
    for (const auto& [level, text] : log.Records()) {
        logged |= text == "[JsonRpcThreadPool] Error in working thread: no TLS store";
    }
    EXPECT_TRUE(logged);
}

// Stopping the channel interrupts a worker waiting between attempts and
// fails its call and the queued ones.
TEST_F(JsonRpcChannelTest, StoppingInterruptsRetriesAndFailsWhatIsLeft) {
    LogCapture log;
    std::atomic<int> attempts{0};
    // Every attempt fails with a connection error that the client retries. An attempts limit of
    // 1000 keeps the running call in its wait between attempts instead of giving up.
    m_shared->beforeStep = [&] {
        ++attempts;
        throw NoConnectionException("refused", 209);
    };
    {
        JsonRpcChannel channel(1, Factory(1000));
        channel.CallWithVisa("", "GetSessions", Json::Value(), Handler("running"));
        channel.CallWithVisa("", "GetSessions", Json::Value(), Handler("queued"));
        // Waits up to about 2 seconds for three attempts, so the worker is inside its retry loop
        // when the channel is destroyed.
        for (int i = 0; i < 2000 && attempts < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto seen = m_outcomes->Seen();
    // Both handlers are expected to get code 104, the running call first and the queued one
    // second.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].rfind("running failure 104", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1].rfind("queued failure 104", 0), 0u) << seen[1];
    bool interrupted = false;
    for (const auto& [level, text] : log.Records()) {
        interrupted |= level == LogLevel::Log && text == "[JsonRpcThreadPool] Thread interrupted";
    }
    EXPECT_TRUE(interrupted);
}

}  // namespace

namespace {

// Reuses the channel fixture's scripted replies and factory for the blocking wrapper.
class JsonRpcWaitedCallTest : public JsonRpcChannelTest {};

TEST_F(JsonRpcWaitedCallTest, AWaitedCallGivesItsOutcomeOrGivesUpInTime) {
    // Declared before the channel, so that it outlives the workers.
    std::mutex gate;
    // The first CallAndWait returns the result object and writes v2 into visa. The second throws
    // with the error data 14001 as its code.
    m_shared->script.push_back(ServeJson(R"({"result":{"n":1},"visa":"v2"})"));
    m_shared->script.push_back(ServeJson(R"({"error":{"code":-32603,"message":"gone","data":14001}})"));
    JsonRpcChannel channel(2, Factory());
    std::string visa;
    const Json::Value result =
        CallAndWait(channel, "v1", "GetSessions", Json::Value(), std::chrono::seconds(60), visa);
    EXPECT_EQ(result["n"].asInt(), 1);
    EXPECT_EQ(visa, "v2");
    try {
        CallAndWait(channel, "v2", "GetSessions", Json::Value(), std::chrono::seconds(60), visa);
        ADD_FAILURE();
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 14001);
    }

    // A reply that comes after the waiter gave up lands in the shared state.
    std::unique_lock<std::mutex> held(gate);
    // Each step now blocks on gate, which this test holds, so the call cannot finish within 50 ms
    // and CallAndWait throws code 201.
    m_shared->beforeStep = [&] { std::lock_guard<std::mutex> wait(gate); };
    try {
        CallAndWait(channel, "v2", "GetSessions", Json::Value(), std::chrono::milliseconds(50), visa);
        ADD_FAILURE();
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 201);
        EXPECT_STREQ(failure.what(), "JsonRpc: The call of \"GetSessions\" did not complete in time.");
    }
    // Releasing gate lets the blocked worker finish its step before the channel is destroyed.
    held.unlock();
}

}  // namespace
