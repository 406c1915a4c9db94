// Account labels with their links, and account profiles with their JSON
// settings memo.
#include <gtest/gtest.h>

#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

class AccountLabelTest : public FolderFixture {
protected:
    // The label store under test, built on the fixture's shared factory.
    AccountLabelPersistencyCodeBase m_labels{m_factory};
};

TEST_F(AccountLabelTest, LabelsGetIdsFromOneAndAreUniqueOncePadded) {
    AccountLabelInfo first("abc");
    first.Id = 40;  // ignored
    // Ids are assigned from 1 in add order, whatever Id the caller set.
    EXPECT_EQ(m_labels.AddLabel(first), 1);
    EXPECT_EQ(m_labels.AddLabel(AccountLabelInfo("vip")), 2);
    // A 50-character label is accepted; the 51-character text used below is never stored, so
    // looking it up only fails.
    EXPECT_EQ(m_labels.AddLabel(AccountLabelInfo(std::string(50, 'a'))), 3);
    // "abc " collides with "abc" (1801), and looking up "abc " finds id 1, so a trailing blank
    // does not make a label distinct.
    EXPECT_EQ(CatchFailure([&] { m_labels.AddLabel(AccountLabelInfo("abc ")); }).code, 1801);
    EXPECT_EQ(m_labels.GetLabelByText("abc ").Id, 1);
    EXPECT_EQ(m_labels.GetLabel(2).Label, "vip");
    const auto all = Drain(*m_labels.EnumerateLabels());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Label, "abc");
    // Compares the on-disk file against a fixed fingerprint, so any change to the table layout or
    // the written bytes fails here.
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "account_label"), "28F000A7A0FDB46E613C");

    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const std::string longText(51, 'a');
    // Each miss fails with 1802. The 51-character text is echoed whole in its message. Removing a
    // link from account 7, which has no links at all, names the account rather than the label.
    const std::vector<Case> cases = {
        {[&] { m_labels.GetLabelByText("none"); }, "[AccountLabelPersistency] Label \"none\" wasn't found in the database"},
        {[&] { m_labels.GetLabelByText(longText); },
         "[AccountLabelPersistency] Label \"" + longText + "\" wasn't found in the database"},
        {[&] { m_labels.GetLabel(7); }, "[AccountLabelPersistency] Label with id 7 wasn't found in the database"},
        {[&] { m_labels.GetLabelToAccount(3); },
         "[AccountLabelPersistency] Label-to-account record with id 3 wasn't found in the database"},
        {[&] { m_labels.RemoveLabelFromAccount(1, 7); },
         "[AccountLabelPersistency] Account with id 7 wasn't found in the database"},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, 1802);
        EXPECT_EQ(failure.message, c.message);
    }
}

TEST_F(AccountLabelTest, LinksAreUniquePerPairAndEnumerateByLabelOrAccount) {
    for (int32_t account : {9, 4, 12}) {
        m_labels.AddLabelToAccount(3, account);
    }
    m_labels.AddLabelToAccount(5, 4);
    EXPECT_EQ(CatchFailure([&] { m_labels.AddLabelToAccount(3, 9); }).code, 1801);
    // Accounts come back in link-insertion order (9, 4, 12) rather than sorted, and account 4's
    // labels come back as 3 then 5.
    EXPECT_EQ(Drain(*m_labels.EnumerateLabelAccounts(3)), (std::vector<int32_t>{9, 4, 12}));
    EXPECT_EQ(Drain(*m_labels.EnumerateAccountLabels(4)), (std::vector<int32_t>{3, 5}));
    EXPECT_TRUE(Drain(*m_labels.EnumerateLabelAccounts(8)).empty());
    // The argument is a link id. Link 4 is the fourth one added, label 5 on account 4.
    EXPECT_EQ(m_labels.GetLabelToAccount(4).AccountId, 4);

    // The account has another label, yet this link is missing.
    EXPECT_EQ(CatchFailure([&] { m_labels.RemoveLabelFromAccount(5, 9); }).code, 1802);
    m_labels.RemoveLabelFromAccount(3, 9);
    EXPECT_EQ(Drain(*m_labels.EnumerateLabelAccounts(3)), (std::vector<int32_t>{4, 12}));
    m_labels.RemoveAllLabelsFromAccount(4);
    // Clearing an account that has no links does not fail.
    m_labels.RemoveAllLabelsFromAccount(77);
    // Of the links (3,9), (3,4), (3,12) and (5,4), only (3,12) is left after the removals.
    EXPECT_EQ(Drain(*m_labels.EnumerateLabelToAccount()).size(), 1u);
    // Re-adding the removed pair gets id 5, so ids of removed links are not reused.
    EXPECT_EQ(m_labels.AddLabelToAccount(3, 9), 5);
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "account_label_to_account"), "7484965C94FC0C1ACBCF");
}

class AccountProfileTest : public FolderFixture {
protected:
    AccountProfilePersistencyCodeBase m_profiles{m_factory};
};

// Builds a profile with a partner, a name and Version 1. Id and ProfileData are left unset.
AccountProfileInfo MakeProfile(int32_t partnerId, const std::string& name) {
    AccountProfileInfo profile;
    profile.PartnerId = partnerId;
    profile.Name = NameText(OptionalNonEmptyString(name));
    profile.Version = 1;
    return profile;
}

TEST_F(AccountProfileTest, ProfilesRoundTripWithAndWithoutSettings) {
    AccountProfileInfo plain = MakeProfile(5, "plain");
    plain.Id = 30;  // ignored
    EXPECT_EQ(m_profiles.AddAccountProfile(plain), 1);
    AccountProfileInfo rich = MakeProfile(5, "rich");
    AccountProfileData data;
    data.TemporaryFolderPath = NameText(OptionalNonEmptyString("/tmp/x"));
    data.Language = static_cast<ProfileLanguage::Enum>(1);
    rich.ProfileData = data;
    EXPECT_EQ(m_profiles.AddAccountProfile(rich), 2);

    const AccountProfileInfo readPlain = m_profiles.GetAccountProfile(1);
    // A profile added without settings reads back with ProfileData absent, not as an empty
    // settings object.
    EXPECT_FALSE(readPlain.ProfileData.IsPresent());
    EXPECT_EQ(GetText(readPlain.Name), "plain");
    // The expected value is the added profile plus its assigned id, so the comparison covers the
    // settings round trip.
    AccountProfileInfo expected = rich;
    expected.Id = 2;
    EXPECT_EQ(m_profiles.GetAccountProfile(2), expected);
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "account_profile"), "6EB4F94B74BA804D8041");

    // A profile stored without a name reads without one, not as blanks.
    AccountProfileInfo nameless;
    nameless.PartnerId = 6;
    EXPECT_EQ(m_profiles.AddAccountProfile(nameless), 3);
    EXPECT_FALSE(m_profiles.GetAccountProfile(3).Name.IsPresent());
}

TEST_F(AccountProfileTest, UpdateWritesOnlyGivenMembersAndMissingProfilesFail) {
    AccountProfileInfo rich = MakeProfile(5, "rich");
    rich.ProfileData = AccountProfileData();
    m_profiles.AddAccountProfile(rich);
    AccountProfileInfo change;
    change.Id = 1;
    change.Version = 4;
    // The change carries only Id and Version, so Name and ProfileData must keep their stored
    // values.
    m_profiles.UpdateAccountProfile(change);
    const AccountProfileInfo read = m_profiles.GetAccountProfile(1);
    EXPECT_EQ(read.Version.Value(), 4);
    EXPECT_EQ(GetText(read.Name), "rich");
    EXPECT_TRUE(read.ProfileData.IsPresent());

    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // A default AccountProfileInfo is reported as profile # 0.
    const std::vector<Case> cases = {
        {[&] { m_profiles.UpdateAccountProfile(AccountProfileInfo()); },
         "Account profile # 0 is not found in the database"},
        {[&] { m_profiles.RemoveAccountProfile(9); }, "Account profile # 9 is not found in the database"},
        {[&] { m_profiles.GetAccountProfile(9); }, "Account profile # 9 is not found in the database"},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, 1802);
        EXPECT_EQ(failure.message, c.message);
    }
    m_profiles.RemoveAccountProfile(1);
    // After the removal, reading the same id fails like any other missing profile.
    EXPECT_EQ(CatchFailure([&] { m_profiles.GetAccountProfile(1); }).code, 1802);
}

class AccountProfileFileTest : public FolderFixture {};

TEST_F(AccountProfileFileTest, UnreadableSettingsFailNamingTheRecord) {
    {
        AccountProfilePersistencyCodeBase profiles(m_factory);
        profiles.AddAccountProfile(MakeProfile(5, "a"));
        profiles.AddAccountProfile(MakeProfile(5, "b"));
        profiles.AddAccountProfile(MakeProfile(6, "c"));
    }
    // A truncated document, an array and a bare number are each written in turn as the settings
    // text.
    for (const std::string& text : {std::string("{"), std::string("[1,2]"), std::string("7")}) {
        WithTable(m_folder.Path().string(), "account_profile", nullptr, [&](CodeBaseTable& table) {
            // Record 2 is profile "b" of partner 5. Its memo field 4 is overwritten inside a
            // committed modify.
            table.Go(2);
            auto modify = table.Modify({});
            table.SetMemoValue(4, text);
            modify->Commit();
        });
        // A store opened after the edit reads the altered file.
        AccountProfilePersistencyCodeBase profiles(m_factory);
        const Failure failure = CatchFailure([&] { profiles.GetAccountProfile(2); });
        EXPECT_EQ(failure.code, 1800) << text;
        EXPECT_EQ(failure.message,
                  "[AccountProfilePersistencyCodeBase] Account profile data can not be recognized. "
                  "(table account_profile, record #2)");
        // Other partners' profiles stay readable.
        EXPECT_EQ(Drain(*profiles.EnumeratePartnerAccountProfiles(6)).size(), 1u);
        // Enumerating a partner with no profiles gives an empty result rather than a failure.
        EXPECT_TRUE(Drain(*profiles.EnumeratePartnerAccountProfiles(7)).empty());
    }
}

}  // namespace
