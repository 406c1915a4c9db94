#include "core/util/FileReadStreams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"
#include "core/util/OtherExceptions.h"
#include "platform/SystemError.h"
#include "tests/core/util/FileTestSupport.h"

namespace {

class DebugLog {
public:
    DebugLog() : m_level(DefaultLogger().GetLevel()) {
        DefaultLogger().SetLevel(LogLevel::Debug);
        static_cast<Logger&>(DefaultLogger()).SetSink([this](int32_t, const std::string& text) {
            if (text.rfind("[FileReadStreamWin32]", 0) == 0) {
                lines.push_back(text);
            }
        });
    }
    ~DebugLog() {
        static_cast<Logger&>(DefaultLogger()).SetSink(nullptr);
        DefaultLogger().SetLevel(m_level);
    }
    std::vector<std::string> lines;

private:
    int32_t m_level;
};

// Fails the first `failures` reads with `error`, then reads for real.
FileReadHooks FailingReads(int failures, int32_t error, std::vector<int64_t>* sleeps) {
    FileReadHooks hooks = FileReadHooks::System();
    auto left = std::make_shared<int>(failures);
    auto real = hooks.read;
    hooks.read = [left, error, real](int fd, void* buffer, uint32_t count, uint32_t& done, int32_t& out) {
        if (*left > 0) {
            --*left;
            out = error;
            return false;
        }
        return real(fd, buffer, count, done, out);
    };
    hooks.sleep = [sleeps](int64_t milliseconds) { sleeps->push_back(milliseconds); };
    return hooks;
}

std::string ReadAll(ISkippableContentReadStream& stream) {
    std::string result;
    char buffer[7];
    for (;;) {
        const ReadResult read = stream.Read(buffer, sizeof(buffer));
        if (read.Type == ReadResult::End) {
            return result;
        }
        result.append(buffer, read.Size);
    }
}

}  // namespace

TEST(FileReadStreamsTest, ReadsAFileWithItsSizeAndIdentity) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "f", "the file's contents");
    LocalFileReadStream stream(PathSource(folder / "f"), 3, 1);
    EXPECT_EQ(stream.GetSize(), 19u);
    struct stat status;
    ::stat((folder / "f").c_str(), &status);
    const FileIdentity identity = stream.GetIdentity();
    ASSERT_EQ(identity.Identity.size(), 12u);
    uint64_t inode = 0;
    for (int i = 0; i < 8; ++i) {
        inode |= static_cast<uint64_t>(static_cast<uint8_t>(identity.Identity[4 + i])) << (8 * i);
    }
    EXPECT_EQ(inode, status.st_ino);
    EXPECT_EQ(identity.Links, 1u);
    EXPECT_EQ(ReadAll(stream), "the file's contents");
}

TEST(FileReadStreamsTest, RetriesOnlyForWantOfResources) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "f", "data");
    {
        DebugLog log;
        std::vector<int64_t> sleeps;
        LocalFileReadStream stream(PathSource(folder / "f"), 3, 1, FailingReads(2, 1450, &sleeps));
        EXPECT_EQ(ReadAll(stream), "data");
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0], "[FileReadStreamWin32] ReadFile error: 1450 on attempt #1 for file " + (folder / "f"));
        EXPECT_NE(log.lines[1].find("attempt #2"), std::string::npos);
        EXPECT_EQ(sleeps, (std::vector<int64_t>{1000, 1000}));
    }
    {
        std::vector<int64_t> sleeps;
        LocalFileReadStream stream(PathSource(folder / "f"), 2, 1, FailingReads(2, 1450, &sleeps));
        char buffer[4];
        EXPECT_THROW(stream.Read(buffer, 4), FileReadStreamException);
        EXPECT_EQ(sleeps.size(), 1u);
    }
    {
        std::vector<int64_t> sleeps;
        LocalFileReadStream stream(PathSource(folder / "f"), 3, 1, FailingReads(1, 5, &sleeps));
        char buffer[4];
        EXPECT_THROW(stream.Read(buffer, 4), AccessDeniedException);
        EXPECT_TRUE(sleeps.empty());
    }
}

TEST(FileReadStreamsTest, SkipsStopAtTheEnd) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "f", std::string(110, 'x'));
    LocalFileReadStream stream(PathSource(folder / "f"), 3, 1);
    EXPECT_EQ(stream.Skip(100).Size, 100u);
    const ReadResult last = stream.Skip(100);
    EXPECT_EQ(last.Size, 10u);
    EXPECT_EQ(last.Type, ReadResult::Skipped);
    EXPECT_EQ(stream.Skip(100).Type, ReadResult::End);
}

TEST(FileReadStreamsTest, OpenFailures) {
    testsupport::TempFolder folder;
    try {
        LocalFileReadStream stream(PathSource(folder / "missing"), 3, 1);
        FAIL();
    } catch (const FileReadStreamException& error) {
        EXPECT_EQ(error.SystemError(), 2);
        EXPECT_EQ(error.Path(), folder / "missing");
    }
    folder.OpenToEveryone();
    WriteTestFile(folder / "secret", "x");
    ::chmod((folder / "secret").c_str(), 0600);
    if (::geteuid() == 0) {
        const int result = RunUnprivileged([&] {
            try {
                LocalFileReadStream stream(PathSource(folder / "secret"), 3, 1);
            } catch (const AccessDeniedException& error) {
                return error.Path() == folder / "secret" ? 0 : 2;
            }
            return 1;
        });
        EXPECT_EQ(result, 0);
    }
}

TEST(FileReadStreamsTest, AccessErrorsAreTold) {
    const PathSource local("/data/file");
    try {
        ThrowFileAccessError(33, local, 10, 20);
        FAIL();
    } catch (const NodeInUseException& error) {
        EXPECT_EQ(std::string(error.what()),
                  "File size during backup 10 differs from size during scan 20. "
                  "Please check if VSS is enabled and operational on the system");
    }
    EXPECT_THROW(ThrowFileAccessError(33, PathSource("\\\\server\\share\\f"), 10, 20), FileReadStreamException);
    EXPECT_THROW(ThrowFileAccessError(5, local, 0, 0), AccessDeniedException);
    EXPECT_THROW(ThrowFileAccessError(53, local, 0, 0), Exception);
    try {
        ThrowFileAccessError(2, local, 0, 0);
        FAIL();
    } catch (const FileReadStreamException& error) {
        EXPECT_EQ(error.Code(), 101);
        EXPECT_EQ(error.SystemError(), 2);
    }
}
