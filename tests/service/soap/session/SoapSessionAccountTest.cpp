// The account operations against the fake: the request members that go
// out, and the records made of the replies, canned ones included.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture; it only gives these tests a suite name of their own.
class SoapSessionAccountTest : public SoapSessionFixture {};

TEST_F(SoapSessionAccountTest, AddedAccountReadsBackWithItsHomeNode) {
    auto session = NewSession(5);
    AccountInfo account;
    account.Name = OptionalNonEmptyString("backup-01");
    account.PartnerId = 12;
    account.ProductId = 1;
    account.LocationId = 1;
    account.ExpectedBackupSize = 1024;
    ShortLinkInfo link;
    link.OsName = std::string("Linux");
    const AddAccountInfo added = session->AddAccount(account, nullptr, &link);
    EXPECT_GT(added.Id, 0);
    EXPECT_EQ("backup-01", added.Name);
    EXPECT_FALSE(added.Token.empty());

    // Partner, product and location are needed: refused before sending.
    AccountInfo incomplete = account;
    // An OptionalValue made with no argument holds nothing. With ProductId empty, the account
    // lacks one of the three members the call requires.
    incomplete.ProductId = OptionalValue<int32_t>();
    // ErrorCodeAndText runs the lambda and returns the code and text of the Exception it throws.
    const auto refused =
        testsupport::ErrorCodeAndText<Exception>([&] { session->AddAccount(incomplete, nullptr, nullptr); });
    EXPECT_EQ(105, refused.first);
    EXPECT_EQ("AddAccount: the account has no ProductId.", refused.second);

    StorageNodeInfo home;
    const AccountInfo read = session->GetAccountInfo("backup-01", "", &home);
    EXPECT_EQ(added.Id, read.Id.Value());
    EXPECT_EQ(12, read.PartnerId.Value());
    EXPECT_TRUE(read.Name.Value() == std::string("backup-01"));
    // The account record carries its token when the service sends it.
    ASSERT_TRUE(read.Token.IsPresent());
    EXPECT_EQ(added.Token, read.Token.Value());
    EXPECT_TRUE(home.Id.IsPresent());

    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(1u, CountWith(requests, "<expectedBackupSize>1024</expectedBackupSize>"));
    EXPECT_EQ(1u, CountWith(requests, "<osName>Linux</osName>"));
    // No encryption key was set on the account, so the request names none at all.
    EXPECT_EQ(0u, CountWith(requests, "encryptionKey"));
    // Exactly one AddAccount request went out. If the incomplete account had been sent, this count
    // would be 2.
    EXPECT_EQ(1u, CountWith(requests, "AddAccount"));
    // An empty password is left out.
    EXPECT_EQ(0u, CountWith(requests, "<account>backup-01</account><password"));
}

TEST_F(SoapSessionAccountTest, AccountByIdWithAndWithoutItsHomeNode) {
    auto session = NewSession(5, 0, PlainUrl());
    const std::string account =
        "<accountInfo><id>7</id><name>acc</name><creationTime>1969-12-31T23:59:59Z</creationTime>"
        "<expectedBackupSize>0</expectedBackupSize></accountInfo>";
    const std::string node =
        "<homeNodeInfo><id>4</id><locationId>1</locationId><storageId>2</storageId><name>n</name>"
        "<family>cabinet</family><user>u</user><password>p</password><host>h</host><path></path>"
        "<gatewayHost></gatewayHost><state>Online</state><activeAccounts>1</activeAccounts>"
        "<totalAccounts>1</totalAccounts><usedStorage>1</usedStorage><totalStorage>2</totalStorage>"
        "<privilegedStorage>0</privilegedStorage><modeInfo><mode>Operable</mode></modeInfo></homeNodeInfo>";
    CannedReply("GetAccountInfoById",
                "<mansvc-15-7-1:GetAccountInfoByIdResponse>" + account + node +
                    "</mansvc-15-7-1:GetAccountInfoByIdResponse>");
    StorageNodeInfo home;
    const AccountInfo read = session->GetAccountInfoById(7, &home);
    EXPECT_EQ(7, read.Id.Value());
    EXPECT_EQ(UnixTime::FromSeconds(0), read.CreationTime.Value());
    EXPECT_EQ(0, read.ExpectedBackupSize.Value());
    EXPECT_EQ(4, home.Id.Value());
    EXPECT_EQ(StorageNodeMode::Operable, home.ModeInfo.Mode.Value());
    EXPECT_EQ("12-3-2-0-canned", session->GetCurrentVisa());

    // Asked for, but missing from the reply: the output stays untouched.
    CannedReply("GetAccountInfoById",
                "<mansvc-15-7-1:GetAccountInfoByIdResponse>" + account +
                    "</mansvc-15-7-1:GetAccountInfoByIdResponse>");
    StorageNodeInfo untouched;
    EXPECT_EQ(211, testsupport::ErrorCodeAndText<Exception>([&] {
                       session->GetAccountInfoById(7, &untouched);
                   }).first);
    EXPECT_FALSE(untouched.Id.IsPresent());

    // Not asked for: not requested, and ignored when sent all the same.
    CannedReply("GetAccountInfoById",
                "<mansvc-15-7-1:GetAccountInfoByIdResponse>" + account + node +
                    "</mansvc-15-7-1:GetAccountInfoByIdResponse>");
    // With a null output, includeHomeNodeInfo goes out as false. The node in the canned reply is
    // then dropped without an error.
    EXPECT_EQ(7, session->GetAccountInfoById(7, nullptr).Id.Value());
    const std::vector<std::string> requests = Requests();
    // The first two calls asked for the node and the third did not. That gives two requests with
    // true and one with false.
    EXPECT_EQ(2u, CountWith(requests, "<includeHomeNodeInfo>true</includeHomeNodeInfo>"));
    EXPECT_EQ(1u, CountWith(requests, "<includeHomeNodeInfo>false</includeHomeNodeInfo>"));
}

}  // namespace
