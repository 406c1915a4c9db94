#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/util/LocalProcessStateCenter.h"
#include "core/util/PosixProcessManager.h"
#include "platform/ProcessControl.h"
#include "tests/model/LogCapture.h"
#include "tests/support/AssertionRecorder.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Shared log of notifications, so the order across waiters shows.
struct NotificationLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;

    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60),
                                [&] { return entries.size() >= count; });
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

class RecordingWaiter : public IProcessStateWaiter {
public:
    RecordingWaiter(NotificationLog& log, std::string name, bool throws = false)
        : m_log(log), m_name(std::move(name)), m_throws(throws) {}

    void OnProcessStateChanged(int32_t processId) override {
        {
            std::lock_guard<std::mutex> lock(m_log.mutex);
            m_log.entries.push_back(m_name + ":" + std::to_string(processId));
        }
        m_log.changed.notify_all();
        if (m_throws) {
            throw std::runtime_error("waiter failed");
        }
    }

private:
    NotificationLog& m_log;
    std::string m_name;
    bool m_throws;
};

// A child to watch, with a process descriptor of the test's own.
struct WatchedChild {
    std::shared_ptr<IProcess> process;
    platform::UniqueDescriptor descriptor;
    int32_t id = 0;

    WatchedChild() {
        ProcessStartInfo request;
        request.arguments = {"sleep", "30"};
        process = ProcessManager().StartProcess(request);
        id = static_cast<int32_t>(process->GetProcessId());
        platform::OpenProcessDescriptor(id, descriptor);
    }
    void End() {
        process->Kill();
        process->WaitForExit();
    }
};

TEST(ProcessStateCenter, TellsWaitersOfTheProcessThenThoseOfEveryProcess) {
    LogCapture capture;
    NotificationLog log;
    RecordingWaiter anyProcess(log, "any");
    RecordingWaiter thrower(log, "thrower", true);
    RecordingWaiter specific(log, "specific");
    RecordingWaiter unrelated(log, "unrelated");
    WatchedChild child;
    {
        LocalProcessStateCenterPosix center;
        center.RegisterWaiter(&anyProcess, -1);
        center.RegisterWaiter(&thrower, child.id);
        center.RegisterWaiter(&specific, child.id);
        center.RegisterWaiter(&specific, child.id);  // the same registration again
        center.RegisterWaiter(&unrelated, child.id + 1);
        center.RegisterProcess(child.id, child.descriptor.Get());
        child.End();
        ASSERT_TRUE(log.WaitForCount(3));
        center.UnregisterProcess(child.id);
        for (IProcessStateWaiter* waiter :
             std::vector<IProcessStateWaiter*>{&anyProcess, &thrower, &specific, &unrelated}) {
            center.UnregisterWaiter(waiter);
        }
    }
    std::vector<std::string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    const std::string id = std::to_string(child.id);
    // The waiters of the id (in address order) come before the one for -1,
    // and a throwing waiter does not stop the others.
    EXPECT_EQ(entries.back(), "any:" + id);
    EXPECT_THAT(entries, Contains("thrower:" + id));
    EXPECT_THAT(entries, Contains("specific:" + id));

    std::vector<std::string> texts;
    for (const auto& record : capture.Records()) {
        texts.push_back(record.second);
    }
    const std::string prefix = "[LocalProcessStateCenterWin32] ";
    EXPECT_THAT(texts, Contains(prefix + "Registered process #" + id + "."));
    EXPECT_THAT(texts, Contains(prefix + "Notifying of process #" + id + " status."));
    EXPECT_THAT(texts, Contains(prefix + "Unregistered process #" + id + "."));
    EXPECT_THAT(texts, Contains(HasSubstr(" callback finished with unhandled error: waiter failed")));
}

TEST(ProcessStateCenter, CountsRegistrationsOfOneProcess) {
    LogCapture capture;
    NotificationLog log;
    RecordingWaiter waiter(log, "waiter");
    WatchedChild child;
    LocalProcessStateCenterPosix center;
    center.RegisterWaiter(&waiter, child.id);
    center.RegisterProcess(child.id, child.descriptor.Get());
    center.RegisterProcess(child.id, child.descriptor.Get());
    center.UnregisterProcess(child.id);  // only lowers the counter: still watched
    child.End();
    ASSERT_TRUE(log.WaitForCount(1));
    center.UnregisterProcess(child.id);
    center.UnregisterWaiter(&waiter);

    const std::string prefix = "[LocalProcessStateCenterWin32] ";
    const std::string id = std::to_string(child.id);
    std::vector<std::string> texts;
    for (const auto& record : capture.Records()) {
        texts.push_back(record.second);
    }
    EXPECT_THAT(texts, Contains(prefix + "Increased process #" + id + " reference counter."));
    EXPECT_THAT(texts, Contains(prefix + "Reduced process #" + id + " reference counter."));
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(ProcessStateCenter, UnregisteredProcessIsNoLongerReported) {
    NotificationLog log;
    RecordingWaiter waiter(log, "waiter");
    WatchedChild ended;
    WatchedChild marker;
    LocalProcessStateCenterPosix center;
    center.RegisterWaiter(&waiter, -1);
    center.RegisterProcess(ended.id, ended.descriptor.Get());
    center.RegisterProcess(marker.id, marker.descriptor.Get());
    center.UnregisterProcess(ended.id);
    ended.End();
    marker.End();
    ASSERT_TRUE(log.WaitForCount(1));
    center.UnregisterProcess(marker.id);
    center.UnregisterWaiter(&waiter);
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"waiter:" + std::to_string(marker.id)});
}

TEST(ProcessStateCenter, MisuseOnlyTripsTheAssertionHook) {
    testsupport::AssertionRecorder assertions;
    NotificationLog log;
    RecordingWaiter waiter(log, "waiter");
    LocalProcessStateCenterPosix center;
    center.UnregisterWaiter(&waiter);
    center.UnregisterProcess(12345);
    EXPECT_EQ(assertions.Expressions(),
              (std::vector<std::string>{"unregisteredSomeone", "it != m_callbacks.end()"}));
}

TEST(ProcessStateCenter, ProcessObjectsNotifyThroughTheProcessWideCentre) {
    NotificationLog log;
    RecordingWaiter waiter(log, "waiter");
    ProcessStateCenter access;
    ProcessStartInfo request;
    request.arguments = {"sleep", "30"};
    auto process = ProcessManager().StartProcess(request);
    const int32_t id = static_cast<int32_t>(process->GetProcessId());
    access.RegisterWaiter(&waiter, id);
    process->Terminate();
    ASSERT_TRUE(log.WaitForCount(1));
    access.UnregisterWaiter(&waiter);
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"waiter:" + std::to_string(id)});
}

}  // namespace
