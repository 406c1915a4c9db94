#include "platform/PrivateFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SignalRemovals.h"
#include "tests/support/TempFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

unsigned Mode(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A tree with a file, a folder, and a link that leads out of it.
void FillTree(const std::string& folder, const std::string& outside) {
    std::ofstream(folder + "/copy.d") << "register";
    fs::create_directories(folder + "/reg/device-1");
    std::ofstream(folder + "/reg/device-1/c.d") << "cabinets";
    fs::create_directory_symlink(outside, folder + "/reg/out");
}

TEST(PrivateFolderTest, IsMadeOwnerOnlyAndEverythingMadeInsideIsTheOwnersAlone) {
    const testsupport::TempFolder parent;
    int error = -1;
    std::unique_ptr<PrivateFolder> folder = PrivateFolder::Create(parent.Path(), "quindle-test-", error);
    ASSERT_NE(folder, nullptr) << error;
    const std::string name = fs::path(folder->Path()).filename().string();
    EXPECT_EQ(name.rfind("quindle-test-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
    EXPECT_EQ(Mode(folder->Path()), 0700u);

    // Makers that ask for modes open to others, under the usual umask.
    const mode_t saved = ::umask(022);
    const int fd = ::open((folder->Path() + "/c.d").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ::close(fd);
    fs::create_directories(folder->Path() + "/reg/device-1");
    std::ofstream(folder->Path() + "/reg/device-1/cl.d") << "x";
    ::umask(saved);
    EXPECT_EQ(Mode(folder->Path() + "/c.d"), 0600u);
    EXPECT_EQ(Mode(folder->Path() + "/reg"), 0700u);
    EXPECT_EQ(Mode(folder->Path() + "/reg/device-1"), 0700u);
    EXPECT_EQ(Mode(folder->Path() + "/reg/device-1/cl.d"), 0600u);
}

TEST(PrivateFolderTest, GoesWithEverythingInItButNotWhatALinkLeadsTo) {
    const testsupport::TempFolder parent;
    const testsupport::TempFolder outside;
    std::ofstream(outside / "kept") << "kept";
    int error = 0;
    std::unique_ptr<PrivateFolder> folder = PrivateFolder::Create(parent.Path(), "quindle-test-", error);
    ASSERT_NE(folder, nullptr) << error;
    FillTree(folder->Path(), outside.Path());
    folder.reset();
    EXPECT_TRUE(Names(parent.Path()).empty());
    EXPECT_EQ(Names(outside.Path()), std::vector<std::string>{"kept"});
}

// What a signal removes: the registered folder with everything in it, a
// lock file, and never what took the folder's name since.
TEST(PrivateFolderTest, ARemovalOnASignalTakesTheFolderOnlyWhileItsPathNamesIt) {
    const testsupport::TempFolder parent;
    const testsupport::TempFolder outside;
    std::ofstream(outside / "kept") << "kept";
    int error = 0;
    std::unique_ptr<PrivateFolder> removed = PrivateFolder::Create(parent.Path(), "quindle-a-", error);
    std::unique_ptr<PrivateFolder> replaced = PrivateFolder::Create(parent.Path(), "quindle-b-", error);
    ASSERT_TRUE(removed && replaced);
    FillTree(removed->Path(), outside.Path());
    const std::string replacedPath = replaced->Path();
    fs::rename(replacedPath, parent / "moved");
    fs::create_directory(replacedPath);
    std::ofstream(replacedPath + "/other") << "another run's";

    RemoveRegisteredOnSignal();
    EXPECT_FALSE(fs::exists(removed->Path()));
    EXPECT_TRUE(fs::exists(replacedPath + "/other"));
    EXPECT_EQ(Names(outside.Path()), std::vector<std::string>{"kept"});
    removed.reset();
    replaced.reset();
    EXPECT_TRUE(fs::exists(replacedPath + "/other"));
}

// A signal that arrives while the owner removes the folder takes what is
// left of it (the folder stays registered until it is gone), and the
// owner's removal then ends without a complaint.
TEST(PrivateFolderTest, ASignalHalfWayThroughTheOwnersRemovalTakesWhatIsLeft) {
    const testsupport::TempFolder parent;
    const testsupport::TempFolder outside;
    int error = 0;
    std::unique_ptr<PrivateFolder> folder = PrivateFolder::Create(parent.Path(), "quindle-test-", error);
    ASSERT_NE(folder, nullptr) << error;
    for (int i = 0; i < 8; ++i) std::ofstream(folder->Path() + "/copy" + std::to_string(i) + ".d") << "copy";
    FillTree(folder->Path(), outside.Path());
    size_t leftAtSignal = 0;
    bool goneAfterSignal = false;
    SetFolderRemovalHook([&](const std::string& path) {
        if (leftAtSignal != 0) return;
        leftAtSignal = Names(path).size();
        RemoveRegisteredOnSignal();
        goneAfterSignal = !fs::exists(path);
    });
    const int removed = folder->Remove();
    SetFolderRemovalHook(nullptr);
    EXPECT_EQ(removed, 0);
    EXPECT_GT(leftAtSignal, 1u);
    EXPECT_TRUE(goneAfterSignal);
    EXPECT_TRUE(Names(parent.Path()).empty());
}

// What runs that no longer run left is removed; a running process's
// folder, another prefix, a link, a file and a folder of another user are
// left alone.
TEST(PrivateFolderTest, StaleFoldersOfEndedRunsAreRemovedAndNothingElse) {
    const testsupport::TempFolder parent;
    const testsupport::TempFolder outside;
    std::ofstream(outside / "kept") << "kept";
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getppid());
    struct Case {
        std::string name;
        enum Kind { Folder, Link, File, ForeignFolder } kind;
        bool removed;
    };
    std::vector<Case> cases = {
        {"quindle-seeds-" + ended + "-Ab12Cd", Case::Folder, true},
        {"quindle-seeds-" + running + "-Ab12Cd", Case::Folder, false},
        {"quindle-seeds-" + std::to_string(::getpid()) + "-Ab12Cd", Case::Folder, false},
        {"quindle-other-" + ended + "-Ab12Cd", Case::Folder, false},
        {"quindle-seeds-" + ended + "-Link01", Case::Link, false},
        {"quindle-seeds-" + ended + "-File01", Case::File, false},
        {"quindle-seeds-x" + ended + "-Ab12Cd", Case::Folder, false},
    };
    if (::geteuid() == 0) cases.push_back({"quindle-seeds-" + ended + "-Nobody", Case::ForeignFolder, false});
    for (const Case& entry : cases) {
        const std::string path = parent / entry.name;
        switch (entry.kind) {
            case Case::Folder:
            case Case::ForeignFolder:
                fs::create_directories(path + "/reg");
                std::ofstream(path + "/reg/c.d") << "copy";
                if (entry.kind == Case::ForeignFolder) {
                    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                }
                break;
            case Case::Link: fs::create_directory_symlink(outside.Path(), path); break;
            case Case::File: std::ofstream(path) << "file"; break;
        }
    }

    const std::vector<StaleFolder> stale = RemoveStalePrivateFolders(parent.Path(), "quindle-seeds-");
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(stale[0].path, parent / cases[0].name);
    EXPECT_EQ(stale[0].processId, std::stol(ended));
    EXPECT_EQ(stale[0].error, 0);
    for (const Case& entry : cases) {
        EXPECT_EQ(fs::exists(fs::symlink_status(parent / entry.name)), !entry.removed) << entry.name;
    }
    EXPECT_EQ(Names(outside.Path()), std::vector<std::string>{"kept"});
    // A parent that does not exist holds nothing stale.
    EXPECT_TRUE(RemoveStalePrivateFolders(parent / "missing", "quindle-seeds-").empty());
}

TEST(PrivateFolderTest, AFolderThatCannotBeMadeGivesTheError) {
    const testsupport::TempFolder parent;
    int error = 0;
    EXPECT_EQ(PrivateFolder::Create(parent / "missing", "quindle-test-", error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST(UnnamedFileTest, IsTheOwnersAloneAndLeavesNoNameInTheFolder) {
    const testsupport::TempFolder folder;
    const int fd = OpenUnnamedFile(folder.Path());
    ASSERT_GE(fd, 0) << errno;
    ASSERT_EQ(::write(fd, "sorted", 6), 6);
    struct stat status {};
    ASSERT_EQ(::fstat(fd, &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(Names(folder.Path()).empty());
    ::close(fd);
    EXPECT_EQ(OpenUnnamedFile(folder / "missing"), -1);
}

}  // namespace
