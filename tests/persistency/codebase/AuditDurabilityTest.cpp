// An audit record is on the disk when its append returns: the memo file is
// synced before the data file, and a power cut after any append loses
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "tests/codebase/engine/FaultyFileSystem.h"
#include "tests/codebase/engine/PowerCutFileSystem.h"
#include "tests/support/flushes/FlushRecorder.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

constexpr int kDurableRecords = 50;

AuditActionInfo DurableAction(int i) {
    AuditActionInfo action;
    action.Timestamp = UnixTime::FromSeconds(1700000000 + i);
    action.PartnerId = 3;
    action.Operation = AuditActionOperation::Add;
    action.Details = "change " + std::to_string(i);
    return action;
}

size_t CountAuditRecords(const std::string& folder) {
    CodeBaseTableFactory factory(folder);
    ManagementAuditPersistencyCodeBase audit(factory);
    return Drain(*audit.EnumerateAllAuditActions()).size();
}

class AuditDurabilityTest : public ::testing::Test {
protected:
    AuditDurabilityTest() { ResetAuditDayMarker(); }
    ~AuditDurabilityTest() override { ResetAuditDayMarker(); }

    TempFolder m_folder;
};

TEST_F(AuditDurabilityTest, EachRecordIsSyncedMemoFirst) {
    xbase::test::FaultyFileSystem files;
    CodeBaseTableFactory factory(m_folder.Path().string(), files);
    ManagementAuditPersistencyCodeBase audit(factory);
    audit.AddAuditAction(DurableAction(0));  // creates the table
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        const size_t before = files.state.syncs.size();
        audit.AddAuditAction(DurableAction(i));
        // The memo file first, so that no durable record points at memo
        // bytes that are not.
        ASSERT_EQ(files.state.syncs.size(), before + 2);
        EXPECT_EQ(files.state.syncs[before], m_folder.File("audit.e"));
        EXPECT_EQ(files.state.syncs[before + 1], m_folder.File("audit.d"));
    }
}

// The same through the real file system, seen at the flushes the kernel
// is asked for: each append reaches the disk itself, memo file first.
TEST_F(AuditDurabilityTest, EachRecordReachesTheDiskMemoFirst) {
    CodeBaseTableFactory factory(m_folder.Path().string());
    ManagementAuditPersistencyCodeBase audit(factory);
    audit.AddAuditAction(DurableAction(0));  // creates the table
    const auto real = [&](const char* name) {
        return std::filesystem::canonical(m_folder.File(name)).string();
    };
    const std::string folder = std::filesystem::canonical(m_folder.Path()).string() + "/";
    testsupport::FlushRecorder flushes;
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        flushes.Clear();
        audit.AddAuditAction(DurableAction(i));
        std::vector<std::string> flushed;  // the table's own, not a log's
        for (const std::string& path : flushes.FlushedPaths()) {
            if (path.rfind(folder, 0) == 0) flushed.push_back(path);
        }
        EXPECT_EQ(flushed, (std::vector<std::string>{real("audit.e"), real("audit.d")}));
    }
}

TEST_F(AuditDurabilityTest, APowerCutAfterAnAppendLosesNoRecord) {
    xbase::test::PowerCutFileSystem files;
    {
        CodeBaseTableFactory factory(m_folder.Path().string(), files);
        ManagementAuditPersistencyCodeBase audit(factory);
        for (int i = 0; i < kDurableRecords; ++i) {
            audit.AddAuditAction(DurableAction(i));
            // A power cut now would lose nothing.
            for (const auto& [path, changes] : files.state.unsynced) ASSERT_TRUE(changes.empty()) << path << " after " << i;
        }
    }
    ResetAuditDayMarker();
    EXPECT_EQ(CountAuditRecords(m_folder.Path().string()), static_cast<size_t>(kDurableRecords));
}

}  // namespace
