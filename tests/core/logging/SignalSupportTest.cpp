/*
 * Exercises signal support inside the test process: the table that maps its signal numbers to
 * names and native numbers, the handler modes, and the per-process endpoint through which signals
 * arrive as messages and are handled on a dedicated thread. That thread logs after the sender has
 * already returned, so most checks install a DefaultLoggerCapture and poll it with WaitFor instead
 * of reading it once. The first test shows that ignoring PIPE brings the endpoint up, which is why
 * later tests ignore PIPE before sending raw messages to it.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "core/logging/SignalSupport.h"
#include "platform/MessageEndpoint.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/support/AssertionRecorder.h"

namespace {

using logtest::DefaultLoggerCapture;

// Waits (a minute at most) until the capture holds the text.
bool WaitFor(const DefaultLoggerCapture& capture, const std::string& text) {
    // Polled every 10 ms because the signal thread writes its lines asynchronously; a false result
    // lets the caller's EXPECT or ASSERT report the missing text.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (capture.Contains(text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Sends raw bytes straight to this process's own endpoint, so tests can feed well-formed and
// malformed messages alike; answer is zeroed first so a stale value never passes for an
// acknowledgement byte.
int64_t Transaction(const void* request, size_t size, uint8_t& answer) {
    int error = 0;
    answer = 0;
    return platform::MessageTransaction(GetSignalPipeName(getpid()), request, size, &answer,
                                        sizeof answer, 1000, error);
}

TEST(SignalTableTest, NamesNativesAndDescriptions) {
    struct Case {
        int32_t signal;
        std::string name;
        int native;
    };
    // Native 0 means the signal has no native counterpart here; numbers outside the table fall
    // back to "unknown (n)", while 0 alone is plain "unknown".
    const Case cases[] = {{0, "unknown", 0},        {1, "HUP", 0},          {2, "INT", SIGINT},
                          {3, "QUIT", 0},           {4, "ILL", SIGILL},     {5, "ABRT", SIGABRT},
                          {6, "FPE", SIGFPE},       {7, "KILL", 0},         {8, "BUS", 0},
                          {9, "SEGV", SIGSEGV},     {10, "PIPE", SIGPIPE},  {11, "TERM", SIGTERM},
                          {12, "CHLD", 0},          {13, "USR1", 0},        {42, "unknown (42)", 0},
                          {-1, "unknown (-1)", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SignalName(c.signal), c.name);
        EXPECT_EQ(SignalToNative(c.signal), c.native) << c.name;
        // The reverse lookup is only checked for mapped signals, since many entries share native
        // 0, and 0 itself maps back to 0 (checked below).
        if (c.native != 0) {
            EXPECT_EQ(NativeToSignal(c.native), c.signal) << c.name;
        }
    }
    EXPECT_EQ(NativeToSignal(0), 0);
    EXPECT_EQ(NativeToSignal(SIGUSR2), 0);
    // With a native number the description is a number followed by the name in parentheses; with
    // native 0 it is the name alone.
    EXPECT_EQ(SignalDescription(Signal::INT, SIGINT), "2 (INT)");
    EXPECT_EQ(SignalDescription(Signal::USR1, 0), "USR1");
    // Only 0 and 1 have names of their own; any other mode value, negative or large, reads as
    // custom.
    EXPECT_EQ(SignalHandlerModeName(0), "default");
    EXPECT_EQ(SignalHandlerModeName(1), "ignore");
    EXPECT_EQ(SignalHandlerModeName(-1), "custom");
    EXPECT_EQ(SignalHandlerModeName(5), "custom");
    // A fixed prefix plus the decimal process id: this is how Transaction and the forked child
    // below find a given process's endpoint.
    EXPECT_EQ(GetSignalPipeName(4212), "zorv-signal-support-4212");
}

TEST(SignalSupportTest, IgnoringPipeStartsTheThreadAndReallyIgnoresIt) {
    DefaultLoggerCapture capture;
    EXPECT_TRUE(SignalSupport::IgnoreSignal(Signal::PIPE));
    EXPECT_TRUE(capture.Contains("[Signal] Setting handler for signal PIPE, native signal " +
                                 std::to_string(SIGPIPE)));
    EXPECT_TRUE(capture.Contains("[Signal] Set up native (ignore) handler for signal PIPE"));
    EXPECT_TRUE(SignalSupport::IsEndpointListening());

    // Writing to a socket whose peer is gone fails instead of ending the process.
    int ends[2];
    // Closing one end of a connected pair makes the write below hit a gone peer; errno is checked
    // right after the write, before close can change it.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    close(ends[1]);
    EXPECT_EQ(write(ends[0], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[0]);
}

TEST(SignalSupportTest, AnEndpointSignalRunsTheCallbackOnTheSignalThread) {
    DefaultLoggerCapture capture;
    // The callback runs on another thread, so threadName is only touched under this mutex.
    std::mutex mutex;
    std::string threadName;
    ASSERT_TRUE(SignalSupport::SetCustomHandler(Signal::USR1, [&](Signal::Enum) {
        std::lock_guard<std::mutex> lock(mutex);
        char name[32] = {};
        // pthread_getname_np is a GNU extension; 32 bytes is more than a thread name can hold.
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
    }));
    EXPECT_TRUE(SignalSupport::SendSignalThroughPipe(getpid(), Signal::USR1));
    // This line is logged before the callback is invoked, so its presence does not yet mean
    // threadName is set; the loop below waits for that separately.
    ASSERT_TRUE(WaitFor(capture, "[Signal] Calling custom callback for signal USR1"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!threadName.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(threadName, "Signal Support ");  // the kernel keeps 15 bytes
    }
    EXPECT_TRUE(capture.Contains("[Signal] Received signal USR1"));

    // Without a callback the sender still gets its acknowledgement.
    EXPECT_TRUE(SignalSupport::SetHandler(Signal::USR1, SignalHandlerMode::Default, nullptr));
    EXPECT_TRUE(capture.Contains("[Signal] Removing custom callback for signal USR1"));
    EXPECT_TRUE(SignalSupport::SendSignalThroughPipe(getpid(), Signal::USR1));
    EXPECT_TRUE(WaitFor(capture, "[Signal] No custom callback for signal USR1 found"));
}

TEST(SignalSupportTest, CallbackFailuresAreLoggedAndTheThreadGoesOn) {
    DefaultLoggerCapture capture;
    int calls = 0;
    // The first call throws a std::exception and the second an int, so both catch paths of the
    // signal thread are reached; the second signal is only handled if the thread survived the
    // first exception.
    SignalSupport::SetCustomHandler(Signal::CHLD, [&calls](Signal::Enum) {
        if (++calls == 1) throw std::runtime_error("boom");
        throw 7;
    });
    // Signals without a native number raised here travel through the thread too.
    EXPECT_TRUE(SignalSupport::RaiseSignal(Signal::CHLD));
    EXPECT_TRUE(WaitFor(capture, "[Signal] Uncaught exception during CHLD signal processing: boom"));
    EXPECT_TRUE(SignalSupport::SendSignal(getpid(), Signal::CHLD));
    EXPECT_TRUE(WaitFor(capture, "[Signal] Unknown uncaught exception during CHLD signal processing"));
    // Moves CHLD off the custom callback, which captures the local counter by reference and must
    // not stay installed after this test returns.
    SignalSupport::IgnoreSignal(Signal::CHLD);
}

TEST(SignalSupportTest, BadMessagesAreRefusedAndUnknownNumbersDescribed) {
    DefaultLoggerCapture capture;
    // Makes sure the endpoint thread is listening even when this test runs alone.
    SignalSupport::IgnoreSignal(Signal::PIPE);
    uint8_t answer = 0;
    const int32_t unknown = 42;
    // A four-byte int32 is an accepted message: the sender gets one answer byte of 1 even for a
    // number the table does not know.
    EXPECT_EQ(Transaction(&unknown, sizeof unknown, answer), 1);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(WaitFor(capture, "[Signal] Received signal unknown (42)"));

    const char shortMessage[2] = {1, 0};
    // Two and eight bytes are both refused: no answer byte comes back, and the refusal is logged
    // with the size and the sending process.
    EXPECT_LE(Transaction(shortMessage, sizeof shortMessage, answer), 0);
    EXPECT_TRUE(WaitFor(capture, "[Signal] Refused signal message of 2 bytes from process " +
                                     std::to_string(getpid())));
    const char longMessage[8] = {11, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_LE(Transaction(longMessage, sizeof longMessage, answer), 0);
    EXPECT_TRUE(WaitFor(capture, "[Signal] Refused signal message of 8 bytes from process " +
                                     std::to_string(getpid())));
}

TEST(SignalSupportTest, APeerOfAnotherUserIsRefused) {
    // Switching to another user id needs root; without it no peer of a different user can be made.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    DefaultLoggerCapture capture;
    SignalSupport::IgnoreSignal(Signal::PIPE);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    // The child sends TERM to the parent's endpoint as another user and reports through the pipe:
    // 'a' accepted, 'r' refused, 'e' could not switch user; gtest assertions made in the child
    // would not reach the parent.
    const pid_t child = fork();
    if (child == 0) {
        char verdict = 'e';
        // Group first, because once the user id is dropped the process may no longer change its
        // group.
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            const int32_t term = Signal::TERM;
            uint8_t answer = 0;
            int error = 0;
            const int64_t size = platform::MessageTransaction(GetSignalPipeName(getppid()), &term,
                                                              sizeof term, &answer, 1, 1000, error);
            verdict = size == 1 && answer == 1 ? 'a' : 'r';
        }
        (void)!write(result[1], &verdict, 1);
        // _exit skips the atexit handlers and test state the child inherited from the parent.
        _exit(0);
    }
    char verdict = 0;
    ASSERT_EQ(read(result[0], &verdict, 1), 1);
    waitpid(child, nullptr, 0);
    close(result[0]);
    close(result[1]);
    // The child counts anything other than a one-byte answer of 1 as refused; the log line names
    // the child's pid and its user.
    EXPECT_EQ(verdict, 'r');
    EXPECT_TRUE(WaitFor(capture, "[Signal] Refused signal from process " + std::to_string(child) +
                                     " of user 65534"));
}

TEST(SignalSupportTest, InvalidTargetsAndCallbacksAreRefused) {
    testsupport::AssertionRecorder assertions;
    // For kill, pid 0 and negative pids address process groups rather than one process; SendSignal
    // refuses both.
    EXPECT_FALSE(SignalSupport::SendSignal(0, Signal::TERM));
    EXPECT_FALSE(SignalSupport::SendSignal(-5, Signal::KILL));
    // A null callback fails and reports the failed check, which the recorder keeps as its
    // expression text.
    EXPECT_FALSE(SignalSupport::SetCustomHandler(Signal::USR1, nullptr));
    EXPECT_EQ(assertions.Expressions(), (std::vector<std::string>{"callback"}));
    // A process without an endpoint (or gone) cannot be signalled through it.
    EXPECT_FALSE(SignalSupport::SendSignalThroughPipe(999999999, Signal::TERM));
}

}  // namespace
