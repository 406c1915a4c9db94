// Storages and storage-node environment reports over their CodeBase tables.
#include <gtest/gtest.h>

#include "persistency/codebase/StorageNodeEnvironmentPersistencyCodeBase.h"
#include "persistency/codebase/StoragePersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

StorageInfo MakeStorage(int32_t partnerId, int32_t locationId, const std::string& name) {
    StorageInfo storage;
    storage.Id = 99;  // ignored
    storage.Name = OptionalNonEmptyString(name);
    storage.PartnerId = partnerId;
    storage.LocationId = locationId;
    return storage;
}

// Fixture giving each test a fresh folder and a storage persistency over `m_factory`, built with
// `true`. The conversion test instead passes `false` and calls `Open` itself.
class StorageTest : public FolderFixture {
protected:
    StoragePersistencyCodeBase m_storages{m_factory, true};
};

// Ids are handed out from 1 in add order, and names must be unique only within a partner. So "a"
// under partner 4 gets id 2, while "a" again under partner 3 is refused with 1801 even though its
// location differs.
TEST_F(StorageTest, AddsReadsAndFindsByNameWithinThePartner) {
    EXPECT_EQ(m_storages.AddStorage(MakeStorage(3, 1, "a")), 1);
    EXPECT_EQ(m_storages.AddStorage(MakeStorage(4, 1, "a")), 2);  // same name, other partner
    EXPECT_EQ(CatchFailure([&] { m_storages.AddStorage(MakeStorage(3, 2, "a")); }).code, 1801);

    // Read-back by id fills in the assigned id, not the 99 that `MakeStorage` put in.
    const StorageInfo read = m_storages.GetStorageInfo(1);
    EXPECT_EQ(read.Id, 1);
    EXPECT_EQ(read.Name.Value().Get(), "a");
    // Absent triggers are written as empty texts and read back present.
    ASSERT_TRUE(read.NodeFullTrigger.IsPresent());
    EXPECT_EQ(read.NodeFullTrigger.Value(), "");
    EXPECT_EQ(read.NodeEmptierTrigger, OptionalValue<std::string>(""));

    // Lookup by name needs the partner too. A missing name and a missing id fail with different
    // texts, and both texts are compared exactly.
    EXPECT_EQ(m_storages.GetStorageInfoByName(4, "a").Id, 2);
    EXPECT_EQ(CatchFailure([&] { m_storages.GetStorageInfoByName(3, "b"); }).message,
              "Storage b for partner 3 not found in the database.");
    EXPECT_EQ(CatchFailure([&] { m_storages.GetStorageInfo(7); }).message, "Storage #7 not found in the database.");
}

// A 50-character name round-trips, so 50 fits the name key. A 51-character query fails with 1802
// instead of matching the stored name by its first 50 bytes.
TEST_F(StorageTest, ANameLongerThanTheKeyIsNeverFoundByItsFirstBytes) {
    const std::string fifty(50, 'n');
    m_storages.AddStorage(MakeStorage(3, 1, fifty));
    EXPECT_EQ(m_storages.GetStorageInfoByName(3, fifty).Id, 1);
    EXPECT_EQ(CatchFailure([&] { m_storages.GetStorageInfoByName(3, fifty + "x"); }).code, 1802);
    // And such a name cannot be stored.
    EXPECT_NE(CatchFailure([&] { m_storages.AddStorage(MakeStorage(3, 1, fifty + "x")); }, true).message, "");
}

// Replacing the name with an empty `NameText` makes `AddStorage` fail. Afterwards the full
// enumeration is empty, so the refusal comes before any record is appended.
TEST_F(StorageTest, AbsentNameIsRefusedAndNothingIsAppended) {
    StorageInfo nameless = MakeStorage(3, 1, "x");
    nameless.Name = NameText();
    EXPECT_NE(CatchFailure([&] { m_storages.AddStorage(nameless); }, true).message, "");
    EXPECT_TRUE(Drain(*m_storages.EnumerateAllStorages()).empty());
}

// `ModifyStorage` takes the target id as its own argument, and `changes` sets only
// `NodeFullTrigger`. Record 2 gets the new trigger but keeps name "b" and location 1. Record 1
// keeps its empty trigger, and modifying the absent id 5 gives 1802.
TEST_F(StorageTest, ModifyWritesOnlyThePresentMembersOfTheArgumentId) {
    m_storages.AddStorage(MakeStorage(3, 1, "a"));
    m_storages.AddStorage(MakeStorage(3, 1, "b"));
    StorageInfo changes;
    changes.Id = 9;  // ignored: the argument id decides
    changes.NodeFullTrigger = std::string("full > 90");
    m_storages.ModifyStorage(2, changes);
    const StorageInfo read = m_storages.GetStorageInfo(2);
    EXPECT_EQ(read.NodeFullTrigger.Value(), "full > 90");
    EXPECT_EQ(read.Name.Value().Get(), "b");
    EXPECT_EQ(read.LocationId, 1);
    EXPECT_EQ(m_storages.GetStorageInfo(1).NodeFullTrigger.Value(), "");
    EXPECT_EQ(CatchFailure([&] { m_storages.ModifyStorage(5, changes); }).code, 1802);
}

// Ids 1 to 5 go to partners 2, 3, 4, 3 and 3, and id 5 ("gone") is removed. Removing it a second
// time fails with 1802. Partner 3's live storages come out as id 4 ("early", location 2) before id
// 2 ("late", location 5), so location decides the order, not id. The full enumeration counts 4 of
// the 5.
TEST_F(StorageTest, EnumeratesThePartnersStoragesByLocationAndSkipsRemovedOnes) {
    m_storages.AddStorage(MakeStorage(2, 1, "p2"));
    m_storages.AddStorage(MakeStorage(3, 5, "late"));
    m_storages.AddStorage(MakeStorage(4, 1, "p4"));
    m_storages.AddStorage(MakeStorage(3, 2, "early"));
    m_storages.AddStorage(MakeStorage(3, 3, "gone"));
    m_storages.RemoveStorage(5);
    EXPECT_EQ(CatchFailure([&] { m_storages.RemoveStorage(5); }).code, 1802);

    std::vector<std::string> names;
    for (const StorageInfo& s : Drain(*m_storages.EnumerateStorages(3))) names.push_back(s.Name.Value().Get());
    EXPECT_EQ(names, (std::vector<std::string>{"early", "late"}));
    EXPECT_TRUE(Drain(*m_storages.EnumerateStorages(9)).empty());
    EXPECT_EQ(Drain(*m_storages.EnumerateAllStorages()).size(), 4u);
    // A removed storage's id is not given again.
    EXPECT_EQ(m_storages.AddStorage(MakeStorage(3, 3, "gone")), 6);
}

// Writes a table by hand in the older four-field layout, which has no trigger fields. It holds ids
// 10 and 20, and the second record is deleted. The persistency is built with `false` and then
// opened, and `Open` converts the file.
TEST(StorageConversionTest, TheOlderStructureGetsEmptyTriggers) {
    TempFolder folder;
    const auto old = MakeStructure({{"Id", FieldInfo::Int32},
                                    {"Name", FieldInfo::Character, 52},
                                    {"PartnerId", FieldInfo::Int32},
                                    {"LocationId", FieldInfo::Int32}});
    // Checks that the hand-built structure is exactly the older layout the converter knows. The
    // fingerprint is compared only as a whole.
    ASSERT_EQ(ComputeTableFingerprint(*old), "0D1FB0ADB89AD4C756BC");
    WithTable(folder.Path().string(), "storage", old.get(), [](CodeBaseTable& table) {
        for (int i = 1; i <= 2; ++i) {
            auto append = table.Append(TableEditOptions{});
            table.SetInt32(0, i * 10);
            table.SetString(1, "s" + std::to_string(i));
            table.SetInt32(2, 7);
            table.SetInt32(3, i);
            append->Commit();
        }
        // `Go(2)` moves to the second record, id 20, so that record is the one deleted.
        table.Go(2);
        table.Delete(TableEditOptions{})->Commit();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    StoragePersistencyCodeBase storages(factory, false);
    storages.Open(nullptr);
    // After `Open` the file fingerprint changes, so the file was rewritten in the current layout.
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "storage"), "62A3C4B0D56DAE6A52A1");
    const StorageInfo read = storages.GetStorageInfo(10);
    EXPECT_EQ(read.Name.Value().Get(), "s1");
    EXPECT_EQ(read.LocationId, 1);
    EXPECT_EQ(read.NodeFullTrigger.Value(), "");
    EXPECT_EQ(read.NodeEmptierTrigger.Value(), "");
    // The deleted record is carried over, still deleted.
    EXPECT_EQ(CatchFailure([&] { storages.GetStorageInfo(20); }).code, 1802);
    // The new id is 21, one past the largest stored id 20, and that id belongs to the deleted
    // record.
    EXPECT_EQ(storages.AddStorage(MakeStorage(7, 1, "new")), 21);
}

class NodeEnvironmentTest : public FolderFixture {
protected:
    StorageNodeEnvironmentPersistencyCodeBase m_reports{m_factory};
};

// A 50-character version string is accepted. Two reports with the same node and version are both
// kept as ids 1 and 2, so no uniqueness rule applies. A 51-character version is refused with 1800
// and the field-length text.
TEST_F(NodeEnvironmentTest, AppendsReportsAndReadsThemBackInIdOrder) {
    StorageNodeEnvironmentInfo report;
    report.StorageNodeId = 5;
    report.StorageNodeVersion = std::string(50, 'v');
    report.Intention = StorageNodeIntention::UpdateStarted;
    report.Timestamp = UnixTime::FromSeconds(1700000000);
    EXPECT_EQ(m_reports.AddStorageNodeEnvironment(report), 1);
    StorageNodeEnvironmentInfo untimed = report;
    untimed.Timestamp = OptionalValue<UnixTime>();
    EXPECT_EQ(m_reports.AddStorageNodeEnvironment(untimed), 2);  // same node and version: kept

    StorageNodeEnvironmentInfo tooLong = report;
    tooLong.StorageNodeVersion += "x";
    const Failure failure = CatchFailure([&] { m_reports.AddStorageNodeEnvironment(tooLong); });
    EXPECT_EQ(failure.code, 1800);
    EXPECT_EQ(failure.message, "The field length should be less or equal 50 symbols.");

    // Reports come back in id order. The first equals what was added, timestamp and 50-character
    // version included.
    const auto reports = Drain(*m_reports.EnumerateStorageNodeEnvironments());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], report);
    // An absent timestamp reads back as a present zero, so the second report does not equal
    // `untimed`.
    EXPECT_EQ(reports[1].Timestamp, OptionalValue<UnixTime>(UnixTime::FromSeconds(0)));
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "storage_node_environment"), "17EF6C7F1115F3FC4AE0");
}

// 2147483648 seconds is 2^31, one past the largest signed 32-bit value. It is refused with 1800,
// the message names the TIMESTAMP field, and no report is appended.
TEST_F(NodeEnvironmentTest, ATimeBeyondTheFieldIsRefusedNamingIt) {
    StorageNodeEnvironmentInfo report;
    report.Timestamp = UnixTime::FromSeconds(2147483648LL);
    const Failure failure = CatchFailure([&] { m_reports.AddStorageNodeEnvironment(report); });
    EXPECT_EQ(failure.code, 1800);
    EXPECT_NE(failure.message.find("TIMESTAMP"), std::string::npos);
    EXPECT_TRUE(Drain(*m_reports.EnumerateStorageNodeEnvironments()).empty());
}

}  // namespace
