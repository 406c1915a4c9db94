/*
 * Makes a queued channel call synchronous. A handler and the waiting caller share a
 * WaitedCallState through a shared_ptr. The handler fills the state once and signals, and
 * CallAndWait waits up to the limit before returning the result or rethrowing the failure.
 */
#include "service/json/JsonRpcWaitedCall.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "base/Exception.h"

namespace {

// The handler's shared_ptr keeps this state alive after a timed-out waiter has returned.
struct WaitedCallState {
    std::mutex mutex;
    std::condition_variable done;
    bool completed = false;
    Json::Value result;
    std::string visa;
    std::exception_ptr failure;
};

class WaitedCallHandler : public IJsonRpcVisaResultHandler {
public:
    explicit WaitedCallHandler(std::shared_ptr<WaitedCallState> state) : m_state(std::move(state)) {}

    void OnResult(const Json::Value& result, const std::string& visa) override {
        Complete([&] {
            m_state->result = result;
            m_state->visa = visa;
        });
    }
    void OnFailure(std::exception_ptr failure) override {
        Complete([&] { m_state->failure = failure; });
    }

private:
    template <typename Fill>
    void Complete(Fill&& fill) {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            // Only the first outcome is stored; any later one is dropped.
            if (m_state->completed) return;
            fill();
            m_state->completed = true;
        }
        // Notifying after the lock is released lets the woken waiter take the mutex at once.
        m_state->done.notify_all();
    }

    std::shared_ptr<WaitedCallState> m_state;
};

}  // namespace

Json::Value CallAndWait(IJsonRpcChannel& channel, const std::string& visa, const std::string& method,
                        const Json::Value& params, std::chrono::milliseconds limit, std::string& newVisa) {
    auto state = std::make_shared<WaitedCallState>();
    // The lock is taken only after queuing, because a channel that cannot run the call invokes the
    // handler on this thread, and that handler locks the same mutex.
    channel.CallWithVisa(visa, method, params, std::make_unique<WaitedCallHandler>(state));
    std::unique_lock<std::mutex> lock(state->mutex);
    // The predicate covers both an outcome that arrived before the wait began and spurious
    // wakeups.
    if (!state->done.wait_for(lock, limit, [&] { return state->completed; })) {
        throw Exception("JsonRpc: The call of \"" + method + "\" did not complete in time.", 201);
    }
    // The failure is rethrown with its original type.
    if (state->failure) std::rethrow_exception(state->failure);
    newVisa = state->visa;
    // A completed call is never filled again: the result is moved out, not
    // copied, so a large reply is not held twice.
    return std::move(state->result);
}
