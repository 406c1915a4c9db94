// SalesForce integration records (a JSON memo per partner) and verbs.
#include <gtest/gtest.h>

#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"
#include "persistency/codebase/VerbPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

class SalesForceTest : public FolderFixture {
protected:
    SalesForceIntegrationPersistencyCodeBase m_integrations{m_factory};
};

TEST(SalesForceMemoTest, OnlyPresentMembersAsJsonStrings) {
    SalesForceInfo info;
    info.PartnerId = 4;
    // The memo holds no PartnerId, so a record with only PartnerId set gives an empty memo.
    EXPECT_EQ(WriteSalesForceMemo(info), "");
    info.BackupGBQuantity = 250;
    info.PartnerIsRemoved = true;
    // Present numbers and booleans are both written as JSON strings, and the memo ends with a
    // newline.
    EXPECT_EQ(WriteSalesForceMemo(info), "{\"SFGBQnt\":\"250\",\"SFIsRemoved\":\"true\"}\n");
    info.BackupStatus = static_cast<int32_t>(PartnerState::InProduction);
    info.Tier = static_cast<int32_t>(PartnerLevel::Reseller);
    info.UpdateTimestamp = UnixTime::FromSeconds(1700000000);
    SalesForceInfo read;
    // Every member set above survives a write and a read. PartnerId is assigned on the read copy
    // before the whole-struct comparison.
    ReadSalesForceMemo(WriteSalesForceMemo(info), 4, read);
    read.PartnerId = 4;
    EXPECT_EQ(read, info);
}

// An empty OptionalValue in a case means the member is expected to stay absent after the read.
struct SalesForceReadCase {
    const char* memo;
    OptionalValue<int32_t> serverQuantity;
    OptionalValue<bool> removed;
};

class SalesForceReadTest : public ::testing::TestWithParam<SalesForceReadCase> {};

TEST_P(SalesForceReadTest, ReadsTextsLeniently) {
    SalesForceInfo read;
    ReadSalesForceMemo(GetParam().memo, 1, read);
    EXPECT_EQ(read.BackupServerQuantity, GetParam().serverQuantity);
    EXPECT_EQ(read.PartnerIsRemoved, GetParam().removed);
}

// "TRUE" reads as true, and another word such as "yes" reads as false. "12abc" keeps its leading
// 12. "abc" gives a present 0. A JSON null, or an empty memo, leaves the member absent.
INSTANTIATE_TEST_SUITE_P(Cases, SalesForceReadTest,
                         ::testing::Values(SalesForceReadCase{"{\"SFIsRemoved\":\"TRUE\"}", {}, true},
                                           SalesForceReadCase{"{\"SFIsRemoved\":\"yes\"}", {}, false},
                                           SalesForceReadCase{"{\"SFQnt\":\"12abc\"}", 12, {}},
                                           SalesForceReadCase{"{\"SFQnt\":\"abc\"}", 0, {}},
                                           SalesForceReadCase{"{\"SFQnt\":null}", {}, {}},
                                           SalesForceReadCase{"", {}, {}}));

// The first Add returns 1. A second Add for the same partner is refused.
TEST_F(SalesForceTest, OneRecordPerPartnerReplacedWhole) {
    SalesForceInfo info;
    info.PartnerId = 4;
    info.BackupGBQuantity = 250;
    info.Tier = static_cast<int32_t>(PartnerLevel::Reseller);
    EXPECT_EQ(m_integrations.AddSalesForceIntegration(info), 1);
    EXPECT_EQ(CatchFailure([&] { m_integrations.AddSalesForceIntegration(info); }).message,
              "Partner #4 already integrated in SalesForce.");
    SalesForceInfo read;
    ASSERT_TRUE(m_integrations.FindSalesForceIntegration(4, read));
    EXPECT_EQ(read, info);

    SalesForceInfo changes;
    changes.PartnerId = 4;
    changes.BackupServerQuantity = 3;
    // Modify replaces the stored record with exactly the members of changes, so BackupGBQuantity
    // and Tier set earlier are gone on the next Find.
    m_integrations.ModifySalesForceIntegration(changes);
    ASSERT_TRUE(m_integrations.FindSalesForceIntegration(4, read));
    EXPECT_EQ(read, changes);  // absent members are dropped

    // A Modify for an unknown partner fails and creates nothing. Find then returns false and
    // leaves its out parameter at the default value, and the enumeration still yields one record.
    changes.PartnerId = 9;
    EXPECT_EQ(CatchFailure([&] { m_integrations.ModifySalesForceIntegration(changes); }).message,
              "Partner #9 not found in SalesForce.");
    SalesForceInfo untouched;
    EXPECT_FALSE(m_integrations.FindSalesForceIntegration(9, untouched));
    EXPECT_EQ(untouched, SalesForceInfo());
    EXPECT_EQ(Drain(*m_integrations.EnumerateSalesForceIntegrations()).size(), 1u);
    // The fingerprint pins the layout of the file on disk.
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "sales_force_integration"), "923E5B435DE920FA2C52");
}

// Records laid down by another writer before the object under test opens.
class SalesForceFileTest : public FolderFixture {};

// A memo corrupted on disk makes every read and write for that partner fail with code 101, and
// neither the failed reads nor the refused writes change the memo file.
TEST_F(SalesForceFileTest, ACorruptMemoFailsEveryReadOfThatPartnerAndStaysAsItIs) {
    {
        SalesForceInfo info;
        info.PartnerId = 4;
        // The temporary object is destroyed at the end of this block, so the record is on disk
        // before WithTable opens the file directly.
        SalesForceIntegrationPersistencyCodeBase(m_factory).AddSalesForceIntegration(info);
    }
    // A null structure opens the file as found. The memo cell at field position 2 of record 1 is
    // overwritten with truncated JSON.
    WithTable(m_folder.Path().string(), "sales_force_integration", nullptr, [](CodeBaseTable& table) {
        table.Go(1);
        auto modify = table.Modify(TableEditOptions{});
        table.SetMemoValue(2, "{\"SFQnt\":");
        modify->Commit();
    });
    SalesForceIntegrationPersistencyCodeBase m_integrations(m_factory);
    // These memo file bytes are compared at the end to prove nothing was rewritten.
    const auto before = FileBytes(m_folder.File("sales_force_integration.m"));
    SalesForceInfo read;
    const Failure failure = CatchFailure([&] { m_integrations.FindSalesForceIntegration(4, read); });
    EXPECT_EQ(failure.code, 101);
    EXPECT_NE(failure.message.find("SalesForce integration memo is corrupted for partner #4"), std::string::npos);
    SalesForceInfo changes;
    changes.PartnerId = 4;
    EXPECT_EQ(CatchFailure([&] { m_integrations.ModifySalesForceIntegration(changes); }).code, 101);
    // Add for the same partner also fails with code 101.
    EXPECT_EQ(CatchFailure([&] { m_integrations.AddSalesForceIntegration(changes); }).code, 101);
    // Creating the enumeration succeeds; the failure only comes while draining it.
    auto all = m_integrations.EnumerateSalesForceIntegrations();
    EXPECT_EQ(CatchFailure([&] { Drain(*all); }).code, 101);
    EXPECT_EQ(FileBytes(m_folder.File("sales_force_integration.m")), before);
}

class VerbTest : public FolderFixture {
protected:
    // Sets only Timestamp, which Modify writes alone, so this backdates one verb's creation time
    // without touching its other members.
    void Age(int32_t id, int64_t createdAt) {
        ShortLinkInfo change;
        change.Id = id;
        change.Timestamp = UnixTime::FromSeconds(createdAt);
        m_verbs.ModifyDownloadLink(change);
    }

    VerbPersistencyCodeBase m_verbs{m_factory};
};

// A new verb gets Id 1 and AccountId 0. OsName, Timestamp and Banned read as present but empty,
// zero or false.
TEST_F(VerbTest, ANewVerbHasEveryOtherMemberEmpty) {
    EXPECT_EQ(m_verbs.AddDownloadLink("apple"), 1);
    const ShortLinkInfo read = m_verbs.GetDownloadLinkByVerb("apple");
    EXPECT_EQ(read.Id, 1);
    EXPECT_EQ(read.AccountId, 0);
    EXPECT_EQ(read.OsName, OptionalValue<std::string>(""));
    EXPECT_EQ(read.Timestamp, OptionalValue<UnixTime>(UnixTime::FromSeconds(0)));
    EXPECT_EQ(read.Banned, OptionalValue<bool>(false));
    // Adding the same text again fails with 1801. Lookup is case-sensitive, so "Apple" does not
    // find "apple".
    EXPECT_EQ(CatchFailure([&] { m_verbs.AddDownloadLink("apple"); }).code, 1801);
    EXPECT_EQ(CatchFailure([&] { m_verbs.GetDownloadLinkByVerb("Apple"); }).message,
              "Verb with value 'Apple' not found in the database.");
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "verb"), "A63E2487555BC96F9256");
}

TEST_F(VerbTest, ModifyWritesOnlyPresentMembers) {
    m_verbs.AddDownloadLink("pear");
    ShortLinkInfo change;
    change.Id = 1;
    change.AccountId = 12;
    change.Banned = true;
    m_verbs.ModifyDownloadLink(change);
    // Changing the local struct after Modify has no effect on the stored record.
    change.Id = OptionalValue<int32_t>();
    change.Pin = 4711;
    const ShortLinkInfo read = m_verbs.GetDownloadLinkByVerb("pear");
    EXPECT_EQ(read.AccountId, 12);
    EXPECT_EQ(read.Banned, OptionalValue<bool>(true));
    EXPECT_EQ(read.Value, OptionalValue<std::string>("pear"));
    // A Modify for an Id that does not exist fails, and the message names DownloadLinkInfo.
    change.Id = 5;
    EXPECT_EQ(CatchFailure([&] { m_verbs.ModifyDownloadLink(change); }).message,
              "DownloadLinkInfo #5 not found in the database.");
}

TEST_F(VerbTest, UnusedVerbIsTheOldestAndOnlyWhenOlderThanFifteenMinutes) {
    const int64_t now = 1700000000;
    // With no verbs at all, the table reports that none is unused.
    EXPECT_EQ(CatchFailure([&] { m_verbs.GetUnusedDownloadLink(UnixTime::FromSeconds(now)); }).message,
              "No unused verbs found in the database.");
    m_verbs.AddDownloadLink("young");
    m_verbs.AddDownloadLink("old");
    // "young" is 10 s old and "old" is exactly 900 s old. Neither is strictly older than 900 s, so
    // the call fails with 1802.
    Age(1, now - 10);
    Age(2, now - 900);
    EXPECT_EQ(CatchFailure([&] { m_verbs.GetUnusedDownloadLink(UnixTime::FromSeconds(now)); }).code, 1802);
    // At 901 s, "old" qualifies and is returned by its text.
    Age(2, now - 901);
    EXPECT_EQ(m_verbs.GetUnusedDownloadLink(UnixTime::FromSeconds(now)).Value.Value(), "old");
    // Verb 2 is backdated further and then banned.
    Age(2, now - 5000);
    ShortLinkInfo ban;
    ban.Id = 2;
    ban.Banned = true;
    m_verbs.ModifyDownloadLink(ban);
    // A banned verb is handed out as well, as the other implementation does.
    EXPECT_EQ(m_verbs.GetUnusedDownloadLink(UnixTime::FromSeconds(now)).Id, 2);
}

// A 48-character verb is stored and found, but a 49-character one is refused on Add. Looking up
// the 49-character text fails with 1802 even though its first 48 characters match the stored verb.
// The refused Add leaves one record.
TEST_F(VerbTest, LongTextsAreRefusedAndNotFoundByPrefix) {
    const std::string fortyEight(48, 'v');
    m_verbs.AddDownloadLink(fortyEight);
    EXPECT_EQ(m_verbs.GetDownloadLinkByVerb(fortyEight).Id, 1);
    EXPECT_NE(CatchFailure([&] { m_verbs.AddDownloadLink(fortyEight + "w"); }, true).message, "");
    EXPECT_EQ(CatchFailure([&] { m_verbs.GetDownloadLinkByVerb(fortyEight + "w"); }).code, 1802);
    EXPECT_EQ(Drain(*m_verbs.EnumerateDownloadLinks()).size(), 1u);
}

}  // namespace
