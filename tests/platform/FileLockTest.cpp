#include "platform/FileLock.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// How many descriptors of this process have the file open.
int OpenCount(const std::string& path) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) == path) ++count;
    }
    return count;
}

// Polls for a condition, up to a hang guard of 60 s.
template <typename Condition>
bool Eventually(const Condition& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(FileLockTest, TheLockFileGoesWithTheLock) {
    const testsupport::TempFolder folder;
    const std::string path = folder.File("run.lock");
    {
        FileLock lock;
        ASSERT_FALSE(lock.Acquire(path, std::chrono::milliseconds(0)).Failed());
        EXPECT_TRUE(fs::exists(path));
        FileLock other;
        EXPECT_EQ(other.Acquire(path, std::chrono::milliseconds(0)).code, Win32Error::LockViolation);
    }
    EXPECT_FALSE(fs::exists(path));
    // A file left by a run that was killed holds no lock: it is taken over.
    std::ofstream(path).close();
    FileLock lock;
    EXPECT_FALSE(lock.Acquire(path, std::chrono::milliseconds(0)).Failed());
    lock.Release();
    EXPECT_FALSE(fs::exists(path));
}

// A run that waited on the file its holder then removed does not hold a
// lock on a file nobody else can find: it locks the path anew, so a third
// run is shut out.
TEST(FileLockTest, AWaiterOnARemovedFileLocksThePathAnew) {
    const testsupport::TempFolder folder;
    const std::string path = folder.File("run.lock");
    auto first = std::make_unique<FileLock>();
    ASSERT_FALSE(first->Acquire(path, std::chrono::milliseconds(0)).Failed());

    FileLock second;
    std::atomic<bool> secondHolds{false};
    std::thread waiter([&] {
        EXPECT_FALSE(second.Acquire(path, std::chrono::seconds(60)).Failed());
        secondHolds = true;
    });
    // The waiter has the first run's file open and waits on its lock.
    const bool waiting = Eventually([&] { return OpenCount(path) == 2; });
    first.reset();
    const bool held = Eventually([&] { return secondHolds.load(); });
    waiter.join();
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(held);

    EXPECT_TRUE(fs::exists(path));
    FileLock third;
    EXPECT_EQ(third.Acquire(path, std::chrono::milliseconds(0)).code, Win32Error::LockViolation);
    second.Release();
    EXPECT_FALSE(third.Acquire(path, std::chrono::milliseconds(0)).Failed());
}

}  // namespace
