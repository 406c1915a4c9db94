// Two processes writing one target through the crash-proof local catalogs at
// the same time: each has its own temporary file, and the last to close
// leaves its whole data. The steps of the two are ordered by pipes.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/LegacyMemoryCatalog.h"
#include "storage/catalog/MemoryCatalog.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/storage/catalog/LegacyCatalogBehaviourTable.h"
#include "tests/support/TextFile.h"

namespace {

using namespace catalogtest;
namespace fs = std::filesystem;

// Bound for every wait on a child, so a stuck child fails the test instead of hanging it.
constexpr int kRaceGuardMs = 60000;

// True when the byte arrived on the pipe within the hang guard.
bool AwaitByte(int descriptor, char expected) {
    pollfd ready{descriptor, POLLIN, 0};
    // Anything but one ready descriptor, that is a timeout or an error, counts as failure.
    if (poll(&ready, 1, kRaceGuardMs) != 1) return false;
    char got = 0;
    // A read of 0 means the child closed its end, for instance by exiting early; it fails like a
    // wrong byte.
    return read(descriptor, &got, 1) == 1 && got == expected;
}

// The result of write is discarded; a lost byte shows up as a failed wait on the other side.
void SendByte(int descriptor, char byte) { (void)!write(descriptor, &byte, 1); }

// A child process that writes the first half of its data, says 'h', waits
// for a byte, writes the rest, closes the writer and says 'd'.
class RacingWriter {
public:
    RacingWriter(const std::function<DataStreamPtr()>& makeWriter, const std::vector<uint8_t>& data) {
        int toParent[2];
        int toChild[2];
        // One pipe for each direction: the child reports progress on toParent and waits for the go
        // signal on toChild.
        if (pipe(toParent) != 0 || pipe(toChild) != 0) throw std::runtime_error("pipe");
        m_pid = fork();
        // In the child each end it does not use is closed, so EOF reaches the parent when the
        // child exits.
        if (m_pid == 0) {
            close(toParent[0]);
            close(toChild[1]);
            int code = 0;
            try {
                // The writer is made in the child, so each process opens the target on its own.
                const DataStreamPtr writer = makeWriter();
                RecordingCallback supply(data);
                writer->StartTransfer();
                // The first half goes out and the rest is written by the second Transfer; the same
                // callback resumes from where its supply stopped.
                writer->Transfer(supply, OptionalByteCount(int64_t(data.size() / 2)));
                SendByte(toParent[1], 'h');
                char go = 0;
                // EOF, when the parent is gone, ends the child with code 3 without finishing.
                if (read(toChild[0], &go, 1) != 1) _exit(3);
                writer->Transfer(supply, OptionalByteCount());
                writer->EndTransfer();
                writer->Close();
                SendByte(toParent[1], 'd');
            } catch (...) {
                code = 2;
            }
            // _exit leaves without running the state copied from the parent, such as the test
            // framework's handlers.
            _exit(code);
        }
        close(toParent[1]);
        close(toChild[0]);
        m_fromChild = toParent[0];
        m_toChild = toChild[1];
    }
    ~RacingWriter() {
        // A child that was never reaped is killed and waited for, so none outlives the test.
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_fromChild);
        close(m_toChild);
    }
    RacingWriter(const RacingWriter&) = delete;
    RacingWriter& operator=(const RacingWriter&) = delete;

    // True once the child has written half and is blocked waiting for the go byte.
    bool HalfWritten() { return AwaitByte(m_fromChild, 'h'); }
    bool FinishAndClose() {
        SendByte(m_toChild, 'g');
        return AwaitByte(m_fromChild, 'd');
    }
    // The exit code, -1 when the child did not end within the guard.
    int Exit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRaceGuardMs);
        int status = 0;
        // Polls every 5 ms instead of blocking, so the guard can end the wait.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_reaped = true;
        // A child killed by a signal also gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_fromChild = -1;
    int m_toChild = -1;
    bool m_reaped = false;
};

TEST(CatalogWriterRaceTest, TwoProcessesWritingOneTargetLeaveTheLastWholeFile) {
    testsupport::TempFolder folder;
    const std::string root = folder.Path();
    const std::vector<uint8_t> first = Pattern(300000);
    const std::vector<uint8_t> second(200000, 'B');
    struct Case {
        const char* name;
        std::function<DataStreamPtr()> makeWriter;
        std::string target;
        std::string temporaryPrefix;
    };
    // The two catalog kinds name their temporary files with different prefixes, checked after each
    // race.
    const Case cases[] = {
        {"path-based", [&] { return CrashProofLocalFileSystem(SharedPath(root)).CreateFileWriter(SharedPath("a/t")); },
         root + "/a/t", "~t"},
        {"navigable",
         [&] {
             SynchronizationLegacy::CrashProofLocalFileSystem catalog(root);
             catalog.Descend("b", true);
             return catalog.CreateFileWriter("t");
         },
         root + "/b/t", "_t"},
    };
    for (const Case& c : cases) {
        // Both close orders are tried, so either writer can be the last to close.
        for (const bool firstClosesLast : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (firstClosesLast ? ", first closes last" : ", second closes last"));
            RacingWriter one(c.makeWriter, first);
            ASSERT_TRUE(one.HalfWritten());
            RacingWriter two(c.makeWriter, second);
            // Both children now hold an open writer with half their data written, so their
            // temporary files exist side by side.
            ASSERT_TRUE(two.HalfWritten());
            RacingWriter& early = firstClosesLast ? two : one;
            RacingWriter& late = firstClosesLast ? one : two;
            EXPECT_TRUE(early.FinishAndClose());
            EXPECT_TRUE(late.FinishAndClose());
            EXPECT_EQ(one.Exit(), 0);
            EXPECT_EQ(two.Exit(), 0);
            // The last to close wins. The data sizes differ, 300000 and 200000, so a write in
            // place would leave 100000 stray bytes when the shorter data closes last.
            const std::vector<uint8_t>& winner = firstClosesLast ? first : second;
            EXPECT_TRUE(testsupport::ReadTextFile(c.target) == std::string(winner.begin(), winner.end()));
            for (const auto& entry : fs::directory_iterator(fs::path(c.target).parent_path())) {
                // No entry in the target's folder may start with the temporary prefix, so neither
                // temporary file is left behind.
                EXPECT_NE(entry.path().filename().string().rfind(c.temporaryPrefix, 0), 0u) << entry.path();
            }
        }
    }
}

// Two writers of one target in one process (threads take turns the same
// way): the interleaved halves never mix, the last to close wins.
TEST(CatalogWriterRaceTest, TwoWritersInOneProcessKeepTheirDataApart) {
    testsupport::TempFolder folder;
    MemoryCatalog memory(false, 4096);
    SynchronizationLegacy::MemoryCatalog legacyMemory("race", false, 4096);
    CrashProofLocalFileSystem local{SharedPath(folder.Path())};
    struct Case {
        const char* name;
        std::function<DataStreamPtr()> makeWriter;
        std::function<std::vector<uint8_t>()> read;
    };
    const Case cases[] = {
        {"memory", [&] { return memory.CreateFileWriter(SharedPath("t")); },
         [&] { return ReadFile(memory, SharedPath("t")); }},
        {"legacy memory", [&] { return legacyMemory.CreateFileWriter("t"); },
         [&] {
             const std::string text = LegacyRead(legacyMemory, "t");
             return std::vector<uint8_t>(text.begin(), text.end());
         }},
        {"local", [&] { return local.CreateFileWriter(SharedPath("t")); },
         [&] { return ReadFile(local, SharedPath("t")); }},
    };
    // Different sizes make any mix of the two writers' data show in the result.
    const std::vector<uint8_t> first = Pattern(30000);
    const std::vector<uint8_t> second(20000, 'B');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataStreamPtr one = c.makeWriter();
        // Both writers are open before either writes.
        const DataStreamPtr two = c.makeWriter();
        RecordingCallback supplyOne(first);
        RecordingCallback supplyTwo(second);
        one->StartTransfer();
        two->StartTransfer();
        // Halves interleave: one, two, then one finishes and closes before two writes its rest.
        one->Transfer(supplyOne, OptionalByteCount(int64_t(first.size() / 2)));
        two->Transfer(supplyTwo, OptionalByteCount(int64_t(second.size() / 2)));
        one->Transfer(supplyOne, OptionalByteCount());
        one->EndTransfer();
        one->Close();
        two->Transfer(supplyTwo, OptionalByteCount());
        two->EndTransfer();
        two->Close();
        // Two closed last, so only its 20000 bytes may remain, with nothing left from the longer
        // first data.
        EXPECT_TRUE(c.read() == second);
    }
}

}  // namespace
