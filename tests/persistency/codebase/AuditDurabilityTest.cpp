// Audit records are synced once when a batch of them ends, not twice a
// record; whatever ends the owner (a Flush, its end, an error that unwinds
// it) leaves every record on the disk.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "tests/codebase/engine/FaultyFileSystem.h"
#include "tests/codebase/engine/PowerCutFileSystem.h"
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

TEST_F(AuditDurabilityTest, ABatchOfRecordsCostsTheSyncsOfOneFlush) {
    xbase::test::FaultyFileSystem files;
    CodeBaseTableFactory factory(m_folder.Path().string(), files);
    ManagementAuditPersistencyCodeBase audit(factory);
    audit.AddAuditAction(DurableAction(0));  // creates the table
    audit.Flush();
    const size_t before = files.state.syncs.size();
    for (int i = 1; i < kDurableRecords; ++i) audit.AddAuditAction(DurableAction(i));
    EXPECT_EQ(files.state.syncs.size(), before);
    audit.Flush();
    // The memo file first, so that no durable record points at memo bytes
    // that are not.
    ASSERT_EQ(files.state.syncs.size(), before + 2);
    EXPECT_EQ(files.state.syncs[before], m_folder.File("audit.e"));
    EXPECT_EQ(files.state.syncs[before + 1], m_folder.File("audit.d"));
    audit.Flush();
    EXPECT_EQ(files.state.syncs.size(), before + 2) << "nothing new, nothing synced";
}

TEST_F(AuditDurabilityTest, WhateverEndsTheOwnerLeavesNoRecordOnlyInTheCache) {
    struct EndCase {
        const char* name;
        bool flushFirst;
        bool failing;
    };
    for (const EndCase& c : {EndCase{"flushed", true, false}, EndCase{"ended", false, false},
                             EndCase{"unwound by an error", false, true}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        xbase::test::PowerCutFileSystem files;
        try {
            CodeBaseTableFactory factory(folder.Path().string(), files);
            ManagementAuditPersistencyCodeBase audit(factory);
            for (int i = 0; i < kDurableRecords; ++i) audit.AddAuditAction(DurableAction(i));
            EXPECT_FALSE(files.state.unsynced[folder.File("audit.d")].empty() &&
                         files.state.unsynced[folder.File("audit.e")].empty())
                << "records wait for the flush";
            if (c.flushFirst) audit.Flush();
            if (c.failing) throw std::runtime_error("the command failed");
        } catch (const std::runtime_error&) {
        }
        // A power cut now would lose nothing.
        for (const auto& [path, changes] : files.state.unsynced) EXPECT_TRUE(changes.empty()) << path;
        ResetAuditDayMarker();
        EXPECT_EQ(CountAuditRecords(folder.Path().string()), static_cast<size_t>(kDurableRecords));
    }
}

}  // namespace
