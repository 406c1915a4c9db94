#include "core/util/Win32Helpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/logging/Logger.h"
#include "core/logging/LogLevel.h"
#include "tests/core/util/FileTestSupport.h"

namespace {

// Collects what the default logger writes while it lives.
class RecordedLog {
public:
    RecordedLog() {
        m_previousLevel = DefaultLogger().GetLevel();
        DefaultLogger().SetLevel(LogLevel::Debug);
        Logger& logger = static_cast<Logger&>(DefaultLogger());
        logger.SetSink([this](int32_t level, const std::string& text) {
            m_lines.push_back(LogLevelLetter(level) + " " + text);
        });
    }
    ~RecordedLog() {
        static_cast<Logger&>(DefaultLogger()).SetSink(nullptr);
        DefaultLogger().SetLevel(m_previousLevel);
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    int32_t m_previousLevel;
    std::vector<std::string> m_lines;
};

}  // namespace

TEST(Win32HelpersTest, ExceptionTextsCarryTheSystemDescription) {
    const Win32Exception blank("", 5);
    EXPECT_EQ(blank.Code(), 101);
    EXPECT_EQ(blank.Win32Code(), 5);
    EXPECT_EQ(std::string(blank.what()), std::string(" ") + std::strerror(EACCES));

    try {
        ThrowWin32Exception("Unable to open process", 5);
        FAIL();
    } catch (const Exception& error) {
        EXPECT_EQ(error.Code(), 101);
        EXPECT_EQ(std::string(error.what()), std::string("Unable to open process: ") + std::strerror(EACCES));
    }
    try {
        ThrowLoginError("Unable to login as \"someone\"", 0x1234ab);
        FAIL();
    } catch (const SpecificException<232>& error) {
        EXPECT_STREQ(error.what(), "Unable to login as \"someone\": No error description found (0x1234ab)");
    }
    EXPECT_EQ(GetSystemErrorDescription(2), std::strerror(ENOENT));
    EXPECT_EQ(GetSystemErrorDescription(0x1234ab), "No error description found (0x1234ab)");
}

TEST(Win32HelpersTest, CheckedResultsThrowOnlyForARealError) {
    EXPECT_NO_THROW(Win32Helpers::ThrowIfWin32Error(0, "text"));
    errno = 0;
    EXPECT_NO_THROW(Win32Helpers::CheckWin32Result(false, "text"));
    errno = EACCES;
    try {
        Win32Helpers::CheckWin32Result(false, "text");
        FAIL();
    } catch (const Win32Exception& error) {
        EXPECT_EQ(error.Win32Code(), 5);
    }
    CodedMessageStream stream(32);
    stream << "busy";
    try {
        RaiseWin32Exception(stream);
        FAIL();
    } catch (const Win32Exception& error) {
        EXPECT_EQ(error.Win32Code(), 32);
        EXPECT_EQ(std::string(error.what()).rfind("busy ", 0), 0u);
    }
}

TEST(Win32HelpersTest, FileTimes) {
    RecordedLog log;
    EXPECT_EQ(Win32Helpers::FileTimeToTimeT(static_cast<uint32_t>(EPOCH_DIFF), EPOCH_DIFF >> 32), 0);
    EXPECT_TRUE(log.Lines().empty());
    const uint64_t before = EPOCH_DIFF - 1;
    EXPECT_EQ(Win32Helpers::FileTimeToTimeT(static_cast<uint32_t>(before), before >> 32), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0],
              "D [Win32Helpers] [FileTimeToTimeT] Incoming value of FILETIME is incorrect: "
              "116444735999999999 is less than EPOCH_DIFF (116444736000000000). std::time_t(0) will be returned.");
    const uint64_t later = EPOCH_DIFF + 19999999;
    EXPECT_EQ(Win32Helpers::FileTimeToTimeT(static_cast<uint32_t>(later), later >> 32), 1);
}

TEST(Win32HelpersTest, FolderListing) {
    testsupport::TempFolder folder;
    EXPECT_TRUE(Win32Helpers::ListDirectory(folder.Path()).empty());
    WriteTestFile(folder / "f", "abc");
    std::filesystem::create_directory(folder / "d");
    const std::vector<FileInfo> entries = Win32Helpers::ListDirectory(folder.Path());
    ASSERT_EQ(entries.size(), 2u);
    for (const FileInfo& entry : entries) {
        EXPECT_EQ(entry.Size, entry.IsDirectory ? 0u : 3u) << entry.Name;
        EXPECT_EQ(entry.Existence, 0);
    }
    try {
        Win32Helpers::ListDirectory(folder / "missing/deeper");
        FAIL();
    } catch (const Win32Exception& error) {
        EXPECT_EQ(error.Code(), 101);
        EXPECT_EQ(error.Win32Code(), 3);
    }
}

TEST(Win32HelpersTest, AttributesAndReads) {
    testsupport::TempFolder folder;
    int32_t error = 0;
    EXPECT_TRUE(Win32Helpers::ClearFileAttributes(folder / "missing", Win32Helpers::FileAttributes::ReadOnlyBit, error));
    WriteTestFile(folder / "f", "x");
    std::filesystem::permissions(folder / "f", std::filesystem::perms::owner_read);
    Win32Helpers::FileAttributes attributes;
    ASSERT_TRUE(Win32Helpers::GetFileAttributes(folder / "f", attributes));
    EXPECT_EQ(attributes.value & 1u, 1u);
    EXPECT_TRUE(Win32Helpers::ClearFileAttributes(folder / "f", Win32Helpers::FileAttributes::ReadOnlyBit, error));
    ASSERT_TRUE(Win32Helpers::GetFileAttributes(folder / "f", attributes));
    EXPECT_EQ(attributes.value & 1u, 0u);

    char buffer[4];
    try {
        Win32Helpers::ReadFileChecked(0, buffer, 4, nullptr, nullptr);
        FAIL();
    } catch (const Exception& failure) {
        EXPECT_EQ(std::string(failure.what()), "ReadFile: invalid input parameters.");
    }
}

TEST(Win32HelpersTest, ProcessAndThreadIdentity) {
    EXPECT_EQ(Win32Helpers::GetCurrentProcessImagePath(), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(Win32Helpers::IsVistaOrLater());
    EXPECT_NE(Win32Helpers::GetLoadedModuleFunction("", "malloc"), nullptr);
    EXPECT_THROW(Win32Helpers::GetLoadedModuleFunction("libnot-loaded-anywhere.so", "f"), Exception);
    EXPECT_THROW(Win32Helpers::GetLoadedModuleFunction("", "NoSuchFunctionAnywhere"), Exception);

    std::string name200;
    for (int i = 0; i < 200; ++i) {
        name200 += static_cast<char>('a' + i % 26);
    }
    const std::string shortened = ThreadNameForDebugger(name200);
    EXPECT_EQ(shortened.size(), 127u);
    EXPECT_EQ(shortened, name200.substr(0, 63) + "~" + name200.substr(137));
    EXPECT_EQ(ThreadNameForDebugger(std::string(127, 'x')), std::string(127, 'x'));

    std::string seenName;
    std::thread worker([&] {
        SetCurrentThreadName("Signal Support Thread");
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        seenName = name;
    });
    worker.join();
    EXPECT_EQ(seenName, "Signal Support ");
    EXPECT_FALSE(GetCurrentThreadIdText().empty());
}
