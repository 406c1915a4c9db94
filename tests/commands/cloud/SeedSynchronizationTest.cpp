// One location of seed.download copied in-process from nginx into a local
// folder, where finished files are flushed and renamed in the background.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "commands/cloud/seeding/SeedSynchronization.h"
#include "net/management/CommunicationEndpoints.h"
#include "platform/Files.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/RefusingEndpointProvider.h"
#include "tests/support/TextFile.h"

namespace {

using webdavtest::SharedNginx;

// Appends lines of the form "<name> <size so far>" until the text reaches at least 600000 bytes.
// For "a/one.bin" the first line is "a/one.bin 0\n" (12 bytes) and the next is "a/one.bin 12\n".
// Every line holds its own offset and the file's name, so a file that is cut short, shifted or
// swapped with another fails the byte comparison.
std::string SeedSyncContents(const std::string& name) {
    std::string text;
    while (text.size() < 600000) text += name + " " + std::to_string(text.size()) + "\n";
    return text;
}

// Lists every regular file below root as a path relative to root. Folders are left out, so empty
// folders left behind do not count. The list is sorted so the comparison does not depend on the
// order the directory iteration yields.
std::vector<std::string> SeedSyncTree(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A file whose flush fails fails the location with its name and never
// stands under that name; the others arrive whole, and the next attempt
// brings the missing one.
TEST(SeedSynchronizationTest, AFileWhoseFlushFailsFailsTheLocationAndIsFetchedByTheNextAttempt) {
    // The files are written straight into the disk folder behind the served URL, so the
    // synchronizer can reach them only over HTTP through endpoint.Path.
    const std::string folder = SharedNginx::FreshFolder("files");
    const std::string remote = SharedNginx::Root() + folder;
    const std::vector<std::string> files = {"a/one.bin", "a/two.bin", "b/three.bin", "b/c/four.bin"};
    for (const std::string& file : files) {
        std::filesystem::create_directories(std::filesystem::path(remote + "/" + file).parent_path());
        WriteTestFile(remote + "/" + file, SeedSyncContents(file));
    }
    StorageNodeEndpoint endpoint;
    endpoint.Family = "WEBDAV";
    endpoint.Address = NetworkAddress::Parse("127.0.0.1:" + std::to_string(SharedNginx::Peer().http));
    endpoint.Path = folder;
    testsupport::RefusingEndpointProvider nodes;
    // The whole scenario runs once with one worker and once with three, so the failure and the
    // retry are checked for sequential and for concurrent flushing. Each pass gets its own empty
    // TempFolder.
    for (const uint64_t threads : {1, 3}) {
        SCOPED_TRACE(threads);
        testsupport::TempFolder local;
        std::ostringstream out;
        SeedSynchronizer synchronizer(std::make_shared<RemoteCatalogsFactory>(1), nodes, threads, out);
        // Only the Sync step on a leaf that begins with "_two.bin" fails, with EIO. rfind(..., 0)
        // == 0 is a prefix test. Every other step and every other file goes through.
        platform::SetFileFaultInjector([](platform::FileStep step, const std::string& path) {
            const std::string leaf = std::filesystem::path(path).filename().string();
            return step == platform::FileStep::Sync && leaf.rfind("_two.bin", 0) == 0 ? EIO : 0;
        });
        const bool first = synchronizer.SynchronizeLocation("Storage node L", local.Path(), endpoint);
        // The injector is cleared before any check and before the second synchronizer runs, so the
        // retry sees no faults.
        platform::SetFileFaultInjector(nullptr);
        EXPECT_FALSE(first);
        EXPECT_NE(out.str().find("Processing of Storage node L failed: Failed to process \"two.bin\":Unable to create "
                                 "file"),
                  std::string::npos)
            << out.str();
        // SeedSyncTree lists every regular file, so this also shows that no partial copy of
        // two.bin is left under any name.
        EXPECT_EQ(SeedSyncTree(local.Path()), (std::vector<std::string>{"a/one.bin", "b/c/four.bin", "b/three.bin"}));
        for (const std::string file : {"a/one.bin", "b/c/four.bin", "b/three.bin"}) {
            EXPECT_EQ(testsupport::ReadTextFile(local / file), SeedSyncContents(file)) << file;
        }

        std::ostringstream again;
        // A fresh synchronizer with its own output stream runs against the same local folder that
        // the failed attempt left. It must bring in two.bin and keep the three files that already
        // arrived.
        SeedSynchronizer next(std::make_shared<RemoteCatalogsFactory>(1), nodes, threads, again);
        EXPECT_TRUE(next.SynchronizeLocation("Storage node L", local.Path(), endpoint)) << again.str();
        EXPECT_EQ(SeedSyncTree(local.Path()),
                  (std::vector<std::string>{"a/one.bin", "a/two.bin", "b/c/four.bin", "b/three.bin"}));
        EXPECT_EQ(testsupport::ReadTextFile(local / "a/two.bin"), SeedSyncContents("a/two.bin"));
    }
}

}  // namespace
