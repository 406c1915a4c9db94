#include "core/util/TemporaryFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/util/PathSource.h"
#include "core/util/ScopedTemporaryFile.h"
#include "tests/core/util/FileTestSupport.h"

TEST(TemporaryFilesTest, UniqueEmptyFilesAreCreated) {
    testsupport::TempFolder folder;
    const std::string first = GenerateTemporaryFileName(folder.Path(), "config.ini");
    const std::string second = GenerateTemporaryFileName(folder.Path(), "config.ini");
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_EQ(name.substr(0, 3), "con");
        EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
    }
    EXPECT_EQ(GenerateTemporaryFileName(folder / "missing", "x"), "");
}

TEST(TemporaryFilesTest, ScopedFileIsRemovedUnlessMovedAway) {
    testsupport::TempFolder folder;
    std::string path;
    {
        ScopedTemporaryFile file(folder.Path(), "abc");
        path = file.GetPathText();
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        ScopedTemporaryFile file(folder.Path(), "abc");
        std::filesystem::rename(file.GetPathText(), folder / "kept");
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "kept"));
    {
        ScopedTemporaryFile file(folder.Path(), "abc");
        path = file.GetPathText();
        file.Release();
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    RemoveTemporaryFile(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    RemoveTemporaryFile(path);  // nothing there: no complaint
}

TEST(PathSourceTest, KindsByPrefix) {
    struct Case {
        std::string path;
        PathSourceKind kind;
    };
    const Case cases[] = {
        {"C:\\data\\file.txt", PathSourceKind::Win32Path}, {"/var/lib/x", PathSourceKind::Win32Path},
        {"\\\\server\\share\\file", PathSourceKind::UncPath}, {"\\\\?\\D:\\x", PathSourceKind::LongPath},
        {"\\??\\D:\\x", PathSourceKind::NtObjectPath},     {"\\\\.\\D:\\x", PathSourceKind::DevicePath},
        {"data/file.txt", PathSourceKind::Win32Path},      {"", PathSourceKind::Win32Path},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathSource(c.path).GetKind(), c.kind) << c.path;
    }
}

TEST(PathSourceTest, ExtendedPathAndVolumeRoot) {
    testsupport::TempFolder folder;
    const PathSource source(folder / "not-yet/file");
    EXPECT_EQ(source.GetExtendedPath(), folder / "not-yet/file");
    EXPECT_STREQ(source.GetExtendedPathData(), (folder / "not-yet/file").c_str());
    const std::string root = source.GetVolumeRoot();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ((folder.File("")).rfind(root == "/" ? "/" : root + "/", 0), 0u) << root;
    EXPECT_EQ(PathSource("/").GetVolumeRoot(), "/");
    const PathSource empty("");
    EXPECT_EQ(empty.GetExtendedPath(), "");
    EXPECT_EQ(empty.GetVolumeRoot(), "");
}
