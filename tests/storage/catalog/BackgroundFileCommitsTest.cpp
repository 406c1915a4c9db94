// Finished files flushed and renamed on worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "storage/catalog/BackgroundFileCommits.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

using namespace catalogtest;

// Returns the folder's entry names sorted, so the comparisons below do not depend on the order of
// directory iteration.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BackgroundFileCommitsTest, EveryFileArrivesAndAFailureIsReportedOnceWithoutStoppingTheOthers) {
    // Runs once with a single worker and once with three, so the outcome must not depend on how
    // commits are spread over threads.
    for (const size_t workers : {1, 3}) {
        SCOPED_TRACE(workers);
        testsupport::TempFolder folder;
        // The existing f3 holding "old" shows that a commit replaces a target that is already
        // there.
        WriteTestFile(folder / "f3", "old");
        BackgroundFileCommits commits(workers);
        for (int i = 0; i < 8; ++i) {
            const std::string name = "f" + std::to_string(i);
            // The fifth temporary was never written: its flush fails.
            if (i != 5) WriteTestFile(folder / ("_" + name), "contents " + std::to_string(i));
            // The arguments are the temporary, the final target, and the name shown in failure
            // text, which is why f5's message quotes "shown/f5".
            commits.Commit(folder / ("_" + name), folder / name, "shown/" + name);
        }
        // Finish returns the failures gathered so far. Only f5 fails, because its temporary was
        // never written, and the other seven still land.
        const std::vector<BackgroundFileCommits::Failure> failures = commits.Finish();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].target, folder / "f5");
        EXPECT_NE(failures[0].text.find("Unable to create file \"shown/f5\""), std::string::npos) << failures[0].text;
        // A second Finish returns nothing, so each failure is handed out only once.
        EXPECT_TRUE(commits.Finish().empty());
        // No "_" temporaries are left, f5 is absent, and f3 now holds the new contents.
        EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4", "f6", "f7"}));
        for (int i : {0, 3, 7})
            EXPECT_EQ(testsupport::ReadTextFile(folder / ("f" + std::to_string(i))),
                      "contents " + std::to_string(i));
    }
}

TEST(BackgroundFileCommitsTest, FilesHandedOverAreCommittedBeforeTheCommitsEnd) {
    testsupport::TempFolder folder;
    {
        // The commits object is destroyed without Finish, and the listing after the scope shows
        // that its pending commits still complete.
        BackgroundFileCommits commits(2);
        for (const std::string name : {"a", "b", "c"}) {
            WriteTestFile(folder / ("_" + name), name);
            commits.Commit(folder / ("_" + name), folder / name, name);
        }
    }
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"a", "b", "c"}));
}

// A crash-proof writer that handed its file over may end before the flush
// runs; the file still arrives, and not before its data was flushed.
TEST(BackgroundFileCommitsTest, AWriterEndingBeforeItsCommitRunsLeavesTheFileToIt) {
    testsupport::TempFolder folder;
    // A single worker, shared with the catalog so that the writer hands its finished file to it.
    const auto commits = std::make_shared<BackgroundFileCommits>(1);
    SynchronizationLegacy::CrashProofLocalFileSystem catalog(folder.Path(), commits);
    std::promise<void> writerGone;
    std::shared_future<void> gone = writerGone.get_future().share();
    std::vector<std::string> steps;
    // The injector holds the Sync step until the writer's scope has ended, then records sync and
    // rename in order. Returning 0 lets every step go ahead.
    platform::SetFileFaultInjector([&](platform::FileStep step, const std::string& path) {
        if (step == platform::FileStep::Sync) {
            EXPECT_EQ(gone.wait_for(std::chrono::seconds(60)), std::future_status::ready);
            steps.push_back("sync after the writer ended");
        } else if (step == platform::FileStep::Rename) {
            steps.push_back("rename " + std::filesystem::path(path).filename().string());
        }
        return 0;
    });
    {
        const DataStreamPtr writer = catalog.CreateFileWriter("held.bin");
        const std::vector<uint8_t> data = Pattern(300000);
        SynchronizationLegacy::TransferWithRetries(std::make_shared<VectorReadStream>("s", data), writer,
                                                   OptionalByteCount(static_cast<int64_t>(data.size())), 0);
        // Close hands the file over. Its sync stays blocked in the injector, so the writer object
        // is destroyed before its data is flushed.
        writer->Close();
    }
    // Releases the blocked sync only once the writer is gone.
    writerGone.set_value();
    EXPECT_TRUE(commits->Finish().empty());
    // Clears the injector so that later tests run with real file steps.
    platform::SetFileFaultInjector(nullptr);
    // Sync comes before rename, so the file took its final name only after its data was flushed.
    EXPECT_EQ(steps, (std::vector<std::string>{"sync after the writer ended", "rename held.bin"}));
    const std::string contents = testsupport::ReadTextFile(folder / "held.bin");
    EXPECT_EQ(std::vector<uint8_t>(contents.begin(), contents.end()), Pattern(300000));
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"held.bin"});
}

}  // namespace
