#include "platform/ProcessList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class ProcessListTest : public ::testing::Test {
protected:
    void AddProcess(const std::string& id, const std::string& stat, const std::string& comm) {
        fs::create_directories(m_root / id);
        std::ofstream(m_root / id / "stat") << stat << "\n";
        std::ofstream(m_root / id / "comm") << comm << "\n";
    }

    const testsupport::TempFolder m_folder;
    const fs::path m_root = m_folder.Path();
};

TEST_F(ProcessListTest, ReadsParentAndNameEvenWithParenthesesInTheName) {
    AddProcess("42", "42 (odd) name) S 7 42 42 0", "odd) name");
    fs::create_directories(m_root / "self-not-a-process");
    std::vector<platform::ProcessEntry> entries;
    ASSERT_EQ(platform::ListProcesses(entries, m_root.string()), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].processId, 42u);
    EXPECT_EQ(entries[0].parentProcessId, 7u);
    EXPECT_EQ(entries[0].executableName, "odd) name");
}

// A process that ends while the list is read leaves its folder half gone; the
// failed read of it must not turn into a failure of the whole list.
TEST_F(ProcessListTest, ProcessEndedMeanwhileIsSkippedNotAnError) {
    fs::create_directories(m_root / "77");
    std::vector<platform::ProcessEntry> entries;
    EXPECT_EQ(platform::ListProcesses(entries, m_root.string()), 0);
    EXPECT_TRUE(entries.empty());
}

TEST_F(ProcessListTest, MissingRootIsAnError) {
    std::vector<platform::ProcessEntry> entries;
    EXPECT_NE(platform::ListProcesses(entries, (m_root / "absent").string()), 0);
}

}  // namespace
