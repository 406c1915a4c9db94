#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/storagenode/StagedFiles.h"
#include "platform/Files.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"
#include "tests/support/flushes/FlushRecorder.h"

namespace {

// Fails the flush of every staged file beside one target, as a disk that
// reports a write error only when the data must reach it.
class FailingStagedSync {
public:
    explicit FailingStagedSync(const std::string& target) {
        const std::string staged = target + ".staged-";
        platform::SetFileFaultInjector([staged](platform::FileStep step, const std::string& path) {
            return step == platform::FileStep::Sync && path.rfind(staged, 0) == 0 ? EIO : 0;
        });
    }
    ~FailingStagedSync() { platform::SetFileFaultInjector(nullptr); }
    FailingStagedSync(const FailingStagedSync&) = delete;
    FailingStagedSync& operator=(const FailingStagedSync&) = delete;
};

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each staged file reaches the disk itself (the kernel is asked to flush
// it, not only the fault hook told) while it is staged, before Commit
// replaces any target.
TEST(StagedFilesTest, EachStagedFileIsFlushedToTheDiskBeforeTheCommit) {
    testsupport::TempFolder folder;
    const std::string first = folder / "first.conf";
    const std::string second = folder / "second.conf";
    WriteTestFile(first, "old first");
    StagedFiles staged;
    testsupport::FlushRecorder flushes;
    staged.Stage(first, "new first", 0644);
    staged.Stage(second, "new second", 0600);
    const std::vector<std::string> flushed = flushes.FlushedPaths();
    for (const std::string& target : {first, second}) {
        const std::string prefix = std::filesystem::weakly_canonical(target).string() + ".staged-";
        EXPECT_EQ(std::count_if(flushed.begin(), flushed.end(),
                                [&](const std::string& path) { return path.rfind(prefix, 0) == 0; }),
                  1)
            << target;
    }
    staged.Commit();
    EXPECT_EQ(testsupport::ReadTextFile(first), "new first");
    EXPECT_EQ(testsupport::ReadTextFile(second), "new second");
}

// A flush that fails for any one of the files leaves every target as it
// was: no target is replaced before all staged files are on the disk.
TEST(StagedFilesTest, AFailedFlushOfAnyFileLeavesEveryTargetAsItWas) {
    for (const char* failing : {"first.conf", "second.conf"}) {
        SCOPED_TRACE(failing);
        testsupport::TempFolder folder;
        const std::string first = folder / "first.conf";
        const std::string second = folder / "second.conf";
        WriteTestFile(first, "old first");
        WriteTestFile(second, "old second");
        std::string failure;
        {
            const FailingStagedSync fault(folder / std::string(failing));
            StagedFiles staged;
            try {
                staged.Stage(first, "new first", 0644);
                staged.Stage(second, "new second", 0600);
                staged.Commit();
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        EXPECT_EQ(failure.rfind("Failed to write " + (folder / std::string(failing)) + ".staged-", 0), 0u) << failure;
        EXPECT_NE(failure.find(std::strerror(EIO)), std::string::npos) << failure;
        EXPECT_EQ(testsupport::ReadTextFile(first), "old first");
        EXPECT_EQ(testsupport::ReadTextFile(second), "old second");
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"first.conf", "second.conf"}));
    }
}

}  // namespace
