#include "core/util/FileSystemHelper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/Files.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TextFile.h"

using namespace FileSystemHelper;

namespace {

template <typename Function>
FileSystemError CatchFileSystemError(Function function) {
    try {
        function();
    } catch (const FileSystemError& error) {
        return error;
    }
    ADD_FAILURE() << "no FileSystemError";
    return FileSystemError("", 0, "", "");
}

mode_t ModeOf(const std::string& path) {
    struct stat status;
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(FileSystemHelperTest, KindTestsOnRealEntries) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "file", "x");
    std::filesystem::create_directory(folder / "dir");
    struct Case {
        std::string path;
        bool exists, isDirectory, isRegularFile;
    };
    const Case cases[] = {
        {folder / "file", true, false, true},
        {folder / "dir", true, true, false},
        {folder / "missing", false, false, false},
        {folder / "missing/below", false, false, false},
        {folder / "file/below", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exists(c.path), c.exists) << c.path;
        EXPECT_EQ(IsDirectory(c.path), c.isDirectory) << c.path;
        EXPECT_EQ(IsRegularFile(c.path), c.isRegularFile) << c.path;
    }
}

TEST(FileSystemHelperTest, CreatingFolders) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "file", "x");
    EXPECT_TRUE(CreateDirectoriesIfMissing(folder / "file"));  // exists: nothing created
    EXPECT_TRUE(IsRegularFile(folder / "file"));
    EXPECT_TRUE(CreateDirectoriesIfMissing(folder / "a/b/c"));
    EXPECT_TRUE(IsDirectory(folder / "a/b/c"));

    EXPECT_TRUE(CreateDirectories(folder / "x/y"));
    EXPECT_FALSE(CreateDirectories(folder / "x/y"));
    const FileSystemError error = CatchFileSystemError([&] { CreateDirectories(folder / "file"); });
    EXPECT_EQ(error.Code(), 11001);
    EXPECT_EQ(error.Path1(), folder / "file");

    const FileSystemError below = CatchFileSystemError([&] { CreateDirectoriesIfMissing(folder / "file/sub"); });
    EXPECT_EQ(below.Code(), 11000);
}

TEST(FileSystemHelperTest, RemovingEntriesAndTrees) {
    testsupport::TempFolder folder;
    EXPECT_FALSE(Remove(folder / "missing"));
    EXPECT_EQ(RemoveAll(folder / "missing"), 0u);

    std::filesystem::create_directories(folder / "tree/a/b");
    WriteTestFile(folder / "tree/a/b/f1", "1");
    WriteTestFile(folder / "tree/f2", "2");
    const FileSystemError notEmpty = CatchFileSystemError([&] { Remove(folder / "tree"); });
    EXPECT_EQ(notEmpty.Code(), 11008);
    try {
        Remove(folder / "tree");
    } catch (const AccessDeniedError&) {
        ADD_FAILURE() << "a full folder is no refused access";
    } catch (const FileSystemError&) {
    }

    EXPECT_TRUE(Remove(folder / "tree/f2"));
    EXPECT_EQ(RemoveAll(folder / "tree"), 4u);  // tree, a, b, f1
    EXPECT_FALSE(Exists(folder / "tree"));
}

TEST(FileSystemHelperTest, RenameRefusesAnExistingTargetAndNamesBothPaths) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "from", "new");
    WriteTestFile(folder / "to", "old");
    const FileSystemError error = CatchFileSystemError([&] { Rename(folder / "from", folder / "to"); });
    EXPECT_EQ(error.Code(), 11009);
    EXPECT_TRUE(EndsWith(error.what(), " (" + (folder / "from") + ", " + (folder / "to") + ")")) << error.what();
    EXPECT_EQ(std::string(error.what()).rfind("Failed to rename file system object: ", 0), 0u) << error.what();
    EXPECT_EQ(testsupport::ReadTextFile(folder / "to"), "old");

    RenameReplacing(folder / "from", folder / "to");
    EXPECT_EQ(testsupport::ReadTextFile(folder / "to"), "new");
    EXPECT_FALSE(Exists(folder / "from"));

    Rename(folder / "to", folder / "moved");
    EXPECT_EQ(testsupport::ReadTextFile(folder / "moved"), "new");
    EXPECT_EQ(CatchFileSystemError([&] { Rename(folder / "gone", folder / "x"); }).Code(), 11009);
    EXPECT_EQ(CatchFileSystemError([&] { RenameReplacing(folder / "gone", folder / "x"); }).Code(), 11010);

    std::filesystem::create_directory(folder / "dirA");
    std::filesystem::create_directory(folder / "dirB");
    EXPECT_EQ(CatchFileSystemError([&] { Rename(folder / "dirA", folder / "dirB"); }).Code(), 11009);
    Rename(folder / "dirA", folder / "dirC");
    EXPECT_TRUE(IsDirectory(folder / "dirC"));
}

TEST(FileSystemHelperTest, CopyFileOverwritesOnlyWhenAsked) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "source", "source");
    WriteTestFile(folder / "target", "target");
    EXPECT_EQ(CatchFileSystemError([&] { CopyFile(folder / "source", folder / "target", false); }).Code(), 11011);
    EXPECT_EQ(testsupport::ReadTextFile(folder / "target"), "target");
    CopyFile(folder / "source", folder / "target", true);
    EXPECT_EQ(testsupport::ReadTextFile(folder / "target"), "source");
    CopyFile(folder / "source", folder / "fresh", false);
    EXPECT_EQ(testsupport::ReadTextFile(folder / "fresh"), "source");
}

TEST(FileSystemHelperTest, SizesAndListings) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "five", "12345");
    std::filesystem::create_directory(folder / "sub");
    EXPECT_EQ(GetFileSize(folder / "five"), 5u);
    EXPECT_EQ(CatchFileSystemError([&] { GetFileSize(folder / "missing"); }).Code(), 11013);

    std::vector<FileInfo> entries = ListDirectory(folder.Path());
    std::sort(entries.begin(), entries.end(), [](const FileInfo& a, const FileInfo& b) { return a.Name < b.Name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "five");
    EXPECT_EQ(entries[0].Size, 5u);
    EXPECT_FALSE(entries[0].IsDirectory);
    EXPECT_GT(entries[0].LastWriteTime, 1600000000);
    EXPECT_EQ(entries[1].Name, "sub");
    EXPECT_EQ(entries[1].Size, 0u);
    EXPECT_TRUE(entries[1].IsDirectory);
    EXPECT_EQ(CatchFileSystemError([&] { ListDirectory(folder / "missing"); }).Code(), 11012);
}

TEST(FileSystemHelperTest, RecursiveListingIsBreadthFirstAndSkipsLinkedFolders) {
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder / "root/a/deep");
    WriteTestFile(folder / "root/top", "");
    WriteTestFile(folder / "root/a/mid", "");
    WriteTestFile(folder / "root/a/deep/low", "");
    std::filesystem::create_directory_symlink(folder / "root/a", folder / "root/link");

    const std::vector<std::string> full = ListFilesRecursively(folder / "root", false, false);
    ASSERT_EQ(full.size(), 3u);
    EXPECT_EQ(full[0], folder / "root/top");
    EXPECT_EQ(full[1], folder / "root/a/mid");
    EXPECT_EQ(full[2], folder / "root/a/deep/low");

    const std::vector<std::string> relative = ListFilesRecursively(folder / "root/", true, true);
    const std::vector<std::string> expected = {"a", "top", "a/deep", "a/mid", "a/deep/low"};
    std::vector<std::string> sortedTop(relative.begin(), relative.begin() + 2);
    std::sort(sortedTop.begin(), sortedTop.end());
    EXPECT_EQ(sortedTop, (std::vector<std::string>{"a", "top"}));
    EXPECT_EQ(relative.size(), 5u);
    EXPECT_EQ(relative.back(), "a/deep/low");
    EXPECT_EQ(CatchFileSystemError([&] { ListFilesRecursively(folder / "missing", false, false); }).Code(), 11017);
}

TEST(FileSystemHelperTest, SpaceInfo) {
    testsupport::TempFolder folder;
    SpaceInfo info;
    GetSpaceInfo(folder.Path(), info);
    EXPECT_GT(info.TotalBytes, 0u);
    EXPECT_LE(info.FreeBytes, info.TotalBytes);
    EXPECT_LE(info.AvailableBytes, info.FreeBytes);

    const FileSystemError error = CatchFileSystemError([&] { GetSpaceInfo(folder / "missing", info); });
    EXPECT_EQ(error.Code(), 11018);
    EXPECT_EQ(std::string(error.what()).rfind("Error #11018: ", 0), 0u) << error.what();
    EXPECT_TRUE(EndsWith(error.what(), "(" + (folder / "missing") + ")"));
}

TEST(FileSystemHelperTest, AccessDeniedIsItsOwnClassWithTheOperationCode) {
    testsupport::TempFolder folder;
    folder.OpenToEveryone();
    std::filesystem::create_directory(folder / "closed");
    WriteTestFile(folder / "closed/inside", "x");
    std::filesystem::permissions(folder / "closed", std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to own the folder as another user";
    }
    const int result = RunUnprivileged([&] {
        try {
            Exists(folder / "closed/inside");
        } catch (const AccessDeniedError& error) {
            return error.Code() == 11003 && error.Path1() == folder / "closed/inside" ? 0 : 2;
        } catch (const FileSystemError&) {
            return 3;
        }
        return 4;
    });
    EXPECT_EQ(result, 0);
}

TEST(FileSystemHelperTest, RemoveAllClearsReadOnlyOnlyInMode1) {
    testsupport::TempFolder folder;
    folder.OpenToEveryone();
    const int result = RunUnprivileged([&] {
        for (int mode : {RemoveAllMode::Plain, RemoveAllMode::ClearReadOnly}) {
            const std::string tree = folder / ("tree" + std::to_string(mode));
            std::filesystem::create_directories(tree + "/locked");
            WriteTestFile(tree + "/locked/file", "x");
            ChangeReadOnlyAttribute(tree + "/locked/file", false);
            std::filesystem::permissions(tree + "/locked", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_exec);
            try {
                RemoveAll(tree, mode);
                if (mode == RemoveAllMode::Plain || Exists(tree)) {
                    return 10 + mode;
                }
            } catch (const AccessDeniedError& error) {
                if (mode != RemoveAllMode::Plain || error.Code() != 11007) {
                    return 20 + mode;
                }
            }
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(FileSystemHelperTest, WholeFileReadAndWrite) {
    testsupport::TempFolder folder;
    const std::string bytes("a\0b\r\nc", 6);
    EXPECT_TRUE(WriteWholeFile(folder / "f", bytes));
    std::string read;
    EXPECT_TRUE(ReadWholeFile(folder / "f", read));
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(ModeOf(folder / "f"), 0644u);
    EXPECT_TRUE(WriteWholeFile(folder / "empty", ""));
    EXPECT_TRUE(ReadWholeFile(folder / "empty", read));
    EXPECT_EQ(read, "");
    EXPECT_FALSE(ReadWholeFile(folder / "missing", read));
    EXPECT_FALSE(WriteWholeFile(folder / "missing/f", "x"));
    EXPECT_FALSE(ReadWholeFile(folder.Path(), read));
}

TEST(FileSystemHelperTest, ReplacingAFileKeepsItsModeAndGoesThroughLinks) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "secret", "old");
    ::chmod((folder / "secret").c_str(), 0600);
    EXPECT_TRUE(WriteWholeFile(folder / "secret", "new"));
    EXPECT_EQ(testsupport::ReadTextFile(folder / "secret"), "new");
    EXPECT_EQ(ModeOf(folder / "secret"), 0600u);

    std::filesystem::create_symlink(folder / "secret", folder / "link");
    EXPECT_TRUE(WriteWholeFile(folder / "link", "through"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(testsupport::ReadTextFile(folder / "secret"), "through");

    WriteTestFile(folder / "replacement", "fresh");
    ReplaceFile(folder / "secret", folder / "replacement");
    EXPECT_EQ(testsupport::ReadTextFile(folder / "secret"), "fresh");
    EXPECT_EQ(ModeOf(folder / "secret"), 0600u);
    EXPECT_FALSE(Exists(folder / "replacement"));
}

TEST(FileSystemHelperTest, AFailureAtAnyStepOfAWholeFileWriteKeepsTheOldFile) {
    testsupport::TempFolder folder;
    for (platform::FileStep failing : {platform::FileStep::Create, platform::FileStep::Write,
                                       platform::FileStep::Sync, platform::FileStep::Rename}) {
        WriteTestFile(folder / "data", "old contents");
        platform::SetFileFaultInjector([failing](platform::FileStep step, const std::string&) {
            return step == failing ? EIO : 0;
        });
        const bool written = WriteWholeFile(folder / "data", "new contents");
        platform::SetFileFaultInjector(nullptr);
        EXPECT_FALSE(written) << static_cast<int>(failing);
        EXPECT_EQ(testsupport::ReadTextFile(folder / "data"), "old contents") << static_cast<int>(failing);
        EXPECT_EQ(ListDirectory(folder.Path()).size(), 1u) << "temporary file left behind";
    }
}

TEST(FileSystemHelperTest, AReadOnlyFolderRefusesTheWriteAndKeepsTheOldFile) {
    testsupport::TempFolder folder;
    folder.OpenToEveryone();
    const int result = RunUnprivileged([&] {
        const std::string sub = folder / "sub";
        std::filesystem::create_directory(sub);
        WriteTestFile(sub + "/data", "old");
        std::filesystem::permissions(sub, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (WriteWholeFile(sub + "/data", "new")) {
            return 1;
        }
        return testsupport::ReadTextFile(sub + "/data") == "old" ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

TEST(FileSystemHelperTest, ReadOnlyAttribute) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "f", "x");
    ChangeReadOnlyAttribute(folder / "f", false);
    EXPECT_EQ(ModeOf(folder / "f") & 0222, 0u);
    ChangeReadOnlyAttribute(folder / "f", true);
    EXPECT_NE(ModeOf(folder / "f") & 0200, 0u);
    try {
        ChangeReadOnlyAttribute(folder / "missing", true);
        FAIL();
    } catch (const Win32Exception& error) {
        EXPECT_EQ(error.Code(), 101);
        EXPECT_EQ(error.Win32Code(), 2);
        EXPECT_EQ(std::string(error.what()).rfind("Can't change read only attribute. ", 0), 0u);
    }
    std::filesystem::create_directories(folder / "tree/sub");
    WriteTestFile(folder / "tree/sub/g", "x");
    ChangeReadOnlyAttributesRecursively(folder / "tree", false);
    EXPECT_EQ(ModeOf(folder / "tree/sub/g") & 0222, 0u);
    EXPECT_NE(ModeOf(folder / "tree/sub") & 0200, 0u);  // folders keep theirs
}

TEST(FileSystemHelperTest, DriveRootAndTrailingBackslashTexts) {
    EXPECT_EQ(CompleteDriveRoot("D:"), "D:\\");
    EXPECT_EQ(CompleteDriveRoot("D:\\data"), "D:\\data");
    EXPECT_EQ(CompleteDriveRoot(""), "");
    EXPECT_EQ(RemoveTrailingBackslash("a\\\\"), "a\\");
    EXPECT_EQ(RemoveTrailingBackslash("a"), "a");
    EXPECT_EQ(RemoveTrailingBackslash(""), "");
}
