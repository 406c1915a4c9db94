#include "core/logging/FileItem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/logging/FileItemExceptions.h"
#include "core/util/OtherExceptions.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/AssertionRecorder.h"

TEST(FileItemTest, ReadWriteSeekAndSize) {
    testsupport::TempFolder folder;
    const PathSource path(folder / "item");
    {
        FileItem writer(path, FileItem::Mode::WriteData | FileItem::Mode::ReadFull);
        EXPECT_TRUE(writer.IsOpened());
        EXPECT_EQ(writer.GetMode(), 1u | 2u | 4u | 8u | 16u);
        EXPECT_EQ(writer.Write("hello world", 11), 11u);
        EXPECT_EQ(writer.Write("", 0), 0u);
        EXPECT_EQ(writer.GetSize(), 11u);
        writer.SetSize(5);
        EXPECT_EQ(writer.GetSize(), 5u);
        writer.Seek(1);
        char buffer[8] = {};
        EXPECT_EQ(writer.Read(buffer, 8), 4u);
        EXPECT_EQ(std::string(buffer, 4), "ello");
        EXPECT_EQ(writer.Read(buffer, 8), 0u);
    }
    FileItem reader(path, FileItem::Mode::ReadFull);
    FileItem copy = reader;
    reader.Close();
    EXPECT_FALSE(reader.IsOpened());
    EXPECT_EQ(reader.GetMode(), 0u);
    EXPECT_TRUE(copy.IsOpened());  // copies share the handle
    char buffer[8];
    EXPECT_EQ(copy.Read(buffer, 8), 5u);
}

TEST(FileItemTest, WritingClearsReadOnlyFirst) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "ro", "x");
    ::chmod((folder / "ro").c_str(), 0444);
    FileItem item(PathSource(folder / "ro"), FileItem::Mode::WriteData);
    EXPECT_TRUE(item.IsOpened());
    struct stat status;
    ::stat((folder / "ro").c_str(), &status);
    EXPECT_NE(status.st_mode & 0200, 0u);
}

TEST(FileItemTest, OpenFailuresAreTyped) {
    testsupport::TempFolder folder;
    EXPECT_THROW(FileItem(PathSource(folder / "missing/deeper"), FileItem::Mode::ReadFull), PathNotFoundException);
    try {
        FileItem(PathSource(folder / "missing"), FileItem::Mode::ReadFull);
        FAIL();
    } catch (const PathNotFoundException&) {
        FAIL() << "the folder exists";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Code(), 101);
    }
    FileItem quiet(PathSource(folder / "missing"), FileItem::Mode::ReadSecurity);
    EXPECT_FALSE(quiet.IsOpened());

    WriteTestFile(folder / "locked", "x");
    FileItem first(PathSource(folder / "locked"), FileItem::Mode::ReadFull | FileItem::Mode::Exclusive);
    EXPECT_THROW(FileItem(PathSource(folder / "locked"), FileItem::Mode::ReadFull | FileItem::Mode::Exclusive),
                 SharingViolationException);
}

TEST(FileItemTest, AFailedOpenKeepsThePreviousState) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "a", "abc");
    FileItem item(PathSource(folder / "a"), FileItem::Mode::ReadFull);
    EXPECT_THROW(item.Open(PathSource(folder / "missing/x"), FileItem::Mode::ReadFull | FileItem::Mode::WriteData),
                 Exception);
    EXPECT_TRUE(item.IsOpened());
    EXPECT_EQ(item.GetPath().GetPath(), folder / "a");
    EXPECT_EQ(item.GetMode(), 7u);
}

TEST(FileItemTest, ReadingWithoutDataAccessIsRefused) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "f", "abc");
    testsupport::AssertionRecorder assertions;
    FileItem item(PathSource(folder / "f"), FileItem::Mode::ReadAttributes);
    EXPECT_EQ(item.GetSize(), 3u);
    char buffer[4];
    EXPECT_THROW(item.Read(buffer, 4), AccessDeniedException);
    EXPECT_EQ(assertions.Expressions(), (std::vector<std::string>{"m_mode[Mode::ReadFull]"}));
}

TEST(FileItemTest, FoldersAndLinksOpenToo) {
    testsupport::TempFolder folder;
    FileItem dir(PathSource(folder.Path()), FileItem::Mode::ReadAttributes);
    EXPECT_TRUE(dir.IsOpened());
    EXPECT_TRUE(dir.GetStatus().isDirectory);
    std::filesystem::create_symlink(folder / "nowhere", folder / "link");
    FileItem link(PathSource(folder / "link"), FileItem::Mode::ReadAttributes | FileItem::Mode::OpenReparsePoint);
    EXPECT_TRUE(link.IsOpened());
}

TEST(FileItemTest, FileSystemKinds) {
    struct Case {
        std::string name;
        int32_t kind;
    };
    const Case cases[] = {{"NTFS", 7}, {"ReFS", 14}, {"ntfs", 7}, {"ext4", 23}, {"EXT4", 23},
                          {"xfs", 25}, {"tmpfs", 255}, {"ntfs3", 255}, {"", 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(FileSystemKindFromName(c.name), c.kind) << c.name;
    }
    int32_t kind = -1;
    EXPECT_FALSE(InspectVolumeFileSystem("", kind));
    EXPECT_TRUE(InspectVolumeFileSystem("/", kind));
    EXPECT_GT(kind, 0);
    EXPECT_FALSE(InspectVolumeFileSystem("/no/such/volume", kind));
}
