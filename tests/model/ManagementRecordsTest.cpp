/*
 * Tests account, node, storage and user records: their defaults, presence-aware equality, their
 * printed text and ApplySpecified on UserInfo. Members are optional values, so a record tells an
 * absent member from a set one. Absent members are left out of the text and ignored by equality.
 * Passwords and tokens print masked, one asterisk per character wherever the exact text is
 * checked. TextOf streams any record into a string for comparison.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <system_error>
#include <vector>

#include "model/AccountInfo.h"
#include "model/AccountNodeInfo.h"
#include "model/StorageInfo.h"
#include "model/StorageNodeInfo.h"
#include "model/UserInfo.h"

namespace {

template <typename T>
std::string TextOf(const T& record) {
    std::ostringstream stream;
    stream << record;
    return stream.str();
}

TEST(AccountNodeInfoTest, DefaultsAndLockedFlag) {
    AccountNodeInfo node;
    // A new node defaults to the Home role, although its other members are absent or zero.
    EXPECT_EQ(node.NodeRole, StorageNodeRole::Home);
    EXPECT_FALSE(node.Flags.IsPresent());
    EXPECT_FALSE(node.IsLocked());
    EXPECT_EQ(node.AccountId, 0);
    EXPECT_FALSE(node.Id.IsPresent());

    // A flag set that is present but empty still means not locked; only the Locked bit counts.
    node.Flags = AccountNodeFlagSet();
    EXPECT_FALSE(node.IsLocked());
    node.Flags.Value().Set(AccountNodeFlags::Locked);
    EXPECT_TRUE(node.IsLocked());
}

TEST(AccountInfoTest, DefaultHasEveryMemberAbsent) {
    const AccountInfo account;
    EXPECT_FALSE(account.Id.IsPresent());
    EXPECT_FALSE(account.Name.IsPresent());
    EXPECT_FALSE(account.Flags.IsPresent());
    EXPECT_FALSE(account.ProfileId.IsPresent());
    // An absent ExpectedBackupSize still reads 0 through Value.
    EXPECT_EQ(account.ExpectedBackupSize.Value(), 0);
    EXPECT_EQ(account, AccountInfo());
    // With every member absent, the text is just the braces.
    EXPECT_EQ(TextOf(account), "{ }");
}

TEST(AccountInfoTest, NameRefusesTheEmptyText) {
    AccountInfo account;
    // Assigning the empty string throws std::system_error and leaves Name absent, while a
    // non-empty name is accepted.
    EXPECT_THROW(account.Name = std::string(), std::system_error);
    EXPECT_FALSE(account.Name.IsPresent());
    account.Name = std::string("acme");
    EXPECT_EQ(account.Name.Value().Get(), "acme");
}

TEST(AccountInfoTest, FlagPositionsOutsideTheSetAreOutOfRange) {
    AccountFlagSet flags;
    // Count and Undefined are not real flag positions, so Set throws std::out_of_range for them.
    EXPECT_THROW(flags.Set(AccountFlags::Count), std::out_of_range);
    EXPECT_THROW(flags.Set(AccountFlags::Undefined), std::out_of_range);
    UserFlagSet userFlags;
    EXPECT_THROW(userFlags.Set(UserFlags::Count), std::out_of_range);
    userFlags.Set(UserFlags::NonInteractive);
    // NonInteractive is bit 8, so the raw set is 256.
    EXPECT_EQ(userFlags.ToRaw(), 1u << 8);
}

TEST(AccountInfoTest, EqualityTakesPresenceIntoAccount) {
    AccountInfo a;
    AccountInfo b;
    b.PartnerId.Value() = 4;  // value of an absent member does not count
    EXPECT_EQ(a, b);
    // Once the value is present, the same 4 makes the records differ until both hold it; a present
    // flag set then breaks equality again.
    b.PartnerId = 4;
    EXPECT_NE(a, b);
    a.PartnerId = 4;
    EXPECT_EQ(a, b);
    a.Flags = AccountFlagSet().Set(AccountFlags::Trial);
    EXPECT_NE(a, b);
}

TEST(RecordTextTest, SecretsAreMaskedInEveryTextForm) {
    AccountInfo account;
    account.Id = 9;
    account.Name = std::string("acme");
    account.Password = std::string("hunter2");
    account.Token = std::string("tok-123");
    account.RemovalTime = UnixTime::FromSeconds(1551441605);
    const std::string accountText = TextOf(account);
    // "hunter2" and "tok-123" have seven characters each and print as seven asterisks. Members
    // print in a fixed order, with quotes around texts and RemovalTime as a date and time.
    EXPECT_EQ(accountText,
              "{ id=9 name=\"acme\" password=\"*******\" token=\"*******\" removalTime=2019-03-01 12:00:05 }");

    UserInfo user;
    user.Id = 4;
    user.Password = std::string("abc");
    EXPECT_EQ(TextOf(user), "{ id=4 password=\"***\" }");
    EXPECT_EQ(TextOf(UserInfo()), "{ }");

    AddAccountInfo added;
    added.Password = "hunter2";
    added.Token = "tok-123";
    StorageNodeInfo node;
    node.CommonInfo.User = std::string("root");
    node.CommonInfo.Password = std::string("hunter2");
    // For these records the test checks only that the plain secrets are absent and some mask
    // appears, not the exact text.
    for (const std::string& text : {TextOf(added), TextOf(node), TextOf(node.CommonInfo)}) {
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_EQ(text.find("tok-123"), std::string::npos) << text;
        EXPECT_NE(text.find("***"), std::string::npos) << text;
    }
}

TEST(RecordTextTest, AnAccountNodeIdOfZeroIsLeftOutAndAnUnsetOneIsUndefined) {
    AccountNodeInfo node;
    node.AccountId = 2;
    node.StorageNodeId = 3;
    // An unset Id prints as "Undefined", and the default Home role is printed.
    EXPECT_EQ(TextOf(node), "{ id=Undefined accountId=2 storageNodeId=3 nodeRole=Home }");
    node.Id = 0;
    node.NodeRole = StorageNodeRole::Undefined;
    // An Id of 0 is left out entirely, and so is an Undefined role.
    EXPECT_EQ(TextOf(node), "{ accountId=2 storageNodeId=3 }");
}

TEST(UserInfoTest, ApplySpecifiedCopiesOnlySpecifiedMembers) {
    UserInfo target;
    target.Id = 1;
    target.Name = std::string("bob");
    target.Password = std::string("old");
    target.EmailAddress = std::string("bob@example.com");

    UserInfo source;
    source.Password = std::string("new");
    UserInfo expected = target;
    expected.Password = std::string("new");
    // Only Password is present in the source, so it alone changes; the name and email stay.
    target.ApplySpecified(source);
    EXPECT_EQ(target, expected);

    UserInfo everything;
    everything.Id = 2;
    everything.PartnerId = 3;
    everything.Name = std::string("alice");
    everything.Password = std::string("pw");
    everything.RoleId = 4;
    everything.ContactPersonId = 5;
    everything.DoubleCheckStatus = DoubleCheckState::WaitingDevice;
    everything.DoubleCheckedUserGuid = std::string("g");
    everything.DoubleCheckDeviceInfo = std::string("d");
    // An empty email is still present, so it replaces the target's address.
    everything.EmailAddress = std::string("");
    everything.Flags = UserFlagSet().Set(UserFlags::Billing);
    everything.FirstLoginTime = UnixTime::FromSeconds(10);
    everything.LastLoginTime = UnixTime::FromSeconds(20);
    everything.FirstName = std::string("A");
    everything.FullName = std::string("A L");
    everything.Title = std::string("Dr");
    everything.PhoneNumber = std::string("1");
    target.ApplySpecified(everything);
    // Every present member of UserInfo, Id included, is copied, so the target ends equal to the
    // source. UserSettingsInfo, by contrast, keeps its own Id.
    EXPECT_EQ(target, everything);

    UserInfo self = everything;
    // Applying the record to itself must leave it unchanged.
    self.ApplySpecified(self);
    EXPECT_EQ(self, everything);
}

}  // namespace
