#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/logging/Signal.h"

namespace platform {
class MessageEndpoint;
}

// Turns every process signal into a call of an ordinary callback on one
// thread, the "Signal Support Thread": native signals (the handler only
// writes the number into a self-pipe), a terminal hang-up (handled as a
// TERM raised in this process) and signals sent by other processes through
// this process's endpoint, a local message socket named after the process
// id that accepts only peers of the same user or root (4 bytes in, 1 byte
// of value 1 out). Callbacks run one at a time without any lock held.
// The first use of any operation starts the thread.
class SignalSupport {
public:
    using Callback = std::function<void(Signal::Enum)>;

    // Installs a callback for the signal (its native handler forwards to the thread).
    static bool SetCustomHandler(Signal::Enum signal, Callback callback);
    // Ignores the signal (natively when it has a native number) and drops its callback.
    static bool IgnoreSignal(Signal::Enum signal);
    // mode: SignalHandlerMode; false only when the native handler cannot be
    // installed (or a custom mode comes without a callback).
    static bool SetHandler(Signal::Enum signal, int32_t mode, Callback callback);
    // Raises the signal in this process: natively when it has a native
    // number, else through the thread.
    static bool RaiseSignal(Signal::Enum signal);
    // KILL ends the process for good (killed by the system's KILL signal);
    // any other signal goes to this process (RaiseSignal) or to the
    // process's endpoint. False for identifiers of 0 or less.
    static bool SendSignal(int64_t processId, Signal::Enum signal);
    // One transaction with that process's endpoint (250 ms per step); true
    // when it answered with a non-zero byte.
    static bool SendSignalThroughPipe(int64_t processId, Signal::Enum signal);
    // Stops the thread (run at process exit).
    static void Shutdown();
    // Whether other processes can reach this one (the endpoint exists).
    static bool IsEndpointListening();

    ~SignalSupport();
    SignalSupport(const SignalSupport&) = delete;
    SignalSupport& operator=(const SignalSupport&) = delete;

private:
    SignalSupport();
    static SignalSupport& Object();
    static SignalSupport& Instance();
    void EnsureThreadStarted();
    void ThreadMain();
    void PipeLoop();
    void MarkStartFinished(bool started);
    void DrainSelfPipe();
    void ServeEndpointClient();
    bool Dispatch(int32_t signal, int native);
    bool DoSetHandler(Signal::Enum signal, int32_t mode, Callback callback);
    void DoShutdown();

    std::thread m_thread;
    std::mutex m_startMutex;
    std::condition_variable m_startCondition;
    bool m_started = false;
    bool m_startFinished = false;
    bool m_isStopping = false;
    std::mutex m_handlersMutex;
    std::map<Signal::Enum, Callback> m_handlers;
    std::unique_ptr<platform::MessageEndpoint> m_endpoint;
    std::atomic<bool> m_endpointListening{false};
};

// The endpoint name of a process: "zorv-signal-support-" and its id.
std::string GetSignalPipeName(int64_t processId);
