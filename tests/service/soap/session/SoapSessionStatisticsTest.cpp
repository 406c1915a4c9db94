// The account statistics listings: rows from the fake's accounts, and a
// canned reply with flags, repeated names and totals.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture; it only gives these statistics tests their own suite name.
class SoapSessionStatisticsTest : public SoapSessionFixture {};

// Copies rows out of the iterator until Next returns false, so an empty listing gives an empty
// vector.
std::vector<AccountStatisticsInfo> ReadStatistics(IForwardIterator<AccountStatisticsInfo>& iterator) {
    std::vector<AccountStatisticsInfo> rows;
    AccountStatisticsInfo row;
    while (iterator.Next(row)) rows.push_back(row);
    return rows;
}

TEST_F(SoapSessionStatisticsTest, RowsOfThePartnersAccounts) {
    // Rows in this test come from accounts added through the session, not from a canned reply.
    auto session = NewSession(5);
    // Two accounts under partner 12 give the two rows expected below, in this order.
    for (const char* name : {"backup-01", "backup-02"}) {
        AccountInfo account;
        account.Name = OptionalNonEmptyString(name);
        account.PartnerId = 12;
        account.ProductId = 1;
        account.LocationId = 1;
        session->AddAccount(account, nullptr, nullptr);
    }
    AccountStatisticsQuery query;
    query.PartnerId = 12;
    // RecordsCount 100 leaves room for both rows.
    query.RecordsCount = 100;
    query.Columns = {"AccountName", "UsedStorage"};
    // Stale is set before the call, to show that the call replaces the totals rather than adding
    // to them.
    Settings totals;
    totals.GetMutableEntry("Stale").Set("1");
    const std::vector<AccountStatisticsInfo> rows = ReadStatistics(*session->EnumerateAccountStatistics(query, totals));
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("backup-01", rows[0].Settings.at("AccountName"));
    EXPECT_EQ("backup-02", rows[1].Settings.at("AccountName"));
    EXPECT_TRUE(rows[0].Flags.Value().None());
    // The totals end empty: the stale entry is gone, and this listing adds none.
    EXPECT_TRUE(totals.begin() == totals.end());

    Settings historyTotals;
    // The history listing returns the same two rows for the timeslice 1700000000.
    EXPECT_EQ(2u, ReadStatistics(*session->EnumerateAccountHistoryStatistics(query, UnixTime::FromSeconds(1700000000),
                                                                             historyTotals))
                      .size());
    const std::vector<std::string> requests = Requests();
    // Only one of the two requests carries selectionMode Merged, while both carry the column list.
    EXPECT_EQ(1u, CountWith(requests, "<selectionMode>Merged</selectionMode>"));
    EXPECT_EQ(2u, CountWith(requests, "<columns><string>AccountName</string><string>UsedStorage</string></columns>"));
    // The history timeslice goes out as 2023-11-14T22:13:20Z.
    EXPECT_EQ(1u, CountWith(requests, "<timeslice>2023-11-14T22:13:20Z</timeslice>"));
}

TEST_F(SoapSessionStatisticsTest, CannedRowsWithFlagsAndTotals) {
    auto session = NewSession(5, 0, PlainUrl());
    // The row repeats the key I1 and sets two flags, and the totals hold one pair.
    CannedReply("EnumerateAccountStatistics",
                "<mansvc-16-7-1:EnumerateAccountStatisticsResponse xmlns:mansvc-16-7-1="
                "\"urn:zorv-com:cloud:mansvc:16.7.1\"><accountStatistics><accountStatisticsInfo>"
                "<accountId>7</accountId><flags><string>Trial</string><string>AutoDeployed</string></flags>"
                "<accountStatisticsInfoItem><pair><first>I1</first><second>a</second></pair>"
                "<pair><first>I1</first><second>b</second></pair></accountStatisticsInfoItem>"
                "</accountStatisticsInfo></accountStatistics><totalStatistics><totalStatisticsInfoItem>"
                "<pair><first>T3</first><second>10</second></pair></totalStatisticsInfoItem></totalStatistics>"
                "</mansvc-16-7-1:EnumerateAccountStatisticsResponse>");
    Settings totals;
    totals.GetMutableEntry("Stale").Set("1");
    // A default query is used here, with the totals again holding a stale entry.
    const std::vector<AccountStatisticsInfo> rows =
        ReadStatistics(*session->EnumerateAccountStatistics(AccountStatisticsQuery(), totals));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(7, rows[0].AccountId.Value());
    // The reply has no partnerId, so PartnerId stays not present.
    EXPECT_FALSE(rows[0].PartnerId.IsPresent());
    // For the repeated I1, the later value, b, is kept.
    EXPECT_EQ((std::map<std::string, std::string>{{"I1", "b"}}), rows[0].Settings);
    EXPECT_TRUE(rows[0].Flags.Value().Test(AccountFlags::Trial));
    EXPECT_TRUE(rows[0].Flags.Value().Test(AccountFlags::AutoDeployed));
    // Only the flags named in the reply are set.
    EXPECT_FALSE(rows[0].Flags.Value().Test(AccountFlags::Managed_Obsolete));
    EXPECT_EQ("10", totals.GetEntry("T3").Get());
    // T3 comes from the reply, while Stale, set before the call, is no longer specified.
    EXPECT_TRUE(totals.GetEntry("Stale").IsUnspecified());

    AccountStatisticsQuery wrong;
    // The number 3 is cast into the selection mode, and the call with it is refused with code 105.
    wrong.SelectionMode = static_cast<AccountStatisticsSelectionMode::Enum>(3);
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       session->EnumerateAccountStatistics(wrong, totals);
                   }).first);
}

}  // namespace
