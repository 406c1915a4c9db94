// The storage nodes of accounts, storage statistics and remote-installation
// locations, each once against a canned reply of the fake.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"

namespace {

// Adds nothing to SoapSessionFixture, so the test gets a fresh fake and request log.
class SoapSessionTopologyTest : public SoapSessionFixture {};

TEST_F(SoapSessionTopologyTest, EachOperationOnce) {
    // PlainUrl is used because the canned replies below are served only on the plain port.
    auto session = NewSession(5, 0, PlainUrl());
    // One node element, used twice in the first account's list, so a duplicate node must be kept.
    const std::string node =
        "<storageNodeInfo><id>4</id><locationId>1</locationId><storageId>2</storageId><name>n</name>"
        "<family>cabinet</family><user>u</user><password>p</password><host>h</host><path></path>"
        "<gatewayHost></gatewayHost><state>Online</state><activeAccounts>1</activeAccounts>"
        "<totalAccounts>1</totalAccounts><usedStorage>1</usedStorage><totalStorage>2</totalStorage>"
        "<privilegedStorage>0</privilegedStorage><modeInfo><mode>Operable</mode></modeInfo></storageNodeInfo>";
    CannedReply("EnumerateStorageNodesByAccountId",
                "<mansvc-15-7-0:EnumerateStorageNodesByAccountIdResponse><accountStorageNodes>"
                "<accountStorageNodeInfo><accountId>7</accountId><currentStorageNodeId>4</currentStorageNodeId>"
                "<storageNodes>" +
                    node + node +
                    "</storageNodes></accountStorageNodeInfo>"
                    "<accountStorageNodeInfo><accountId>8</accountId><currentStorageNodeId>5</currentStorageNodeId>"
                    "<storageNodes></storageNodes></accountStorageNodeInfo>"
                    "</accountStorageNodes></mansvc-15-7-0:EnumerateStorageNodesByAccountIdResponse>");
    // The ids are asked for as 8 then 7, and the request sends 7 then 8, as the final check shows.
    // The results follow the reply's order.
    auto accounts = session->EnumerateStorageNodesByAccountId({8, 7});
    AccountStorageNodeInfo account;
    ASSERT_TRUE(accounts->Next(account));
    EXPECT_EQ(7, account.AccountId.Value());
    EXPECT_EQ(4, account.CurrentStorageNodeId.Value());
    ASSERT_EQ(2u, account.StorageNodes.size());
    // The second entry is the duplicate and still carries id 4.
    EXPECT_EQ(4, account.StorageNodes[1].Id.Value());
    // An account without nodes: the earlier nodes do not linger.
    ASSERT_TRUE(accounts->Next(account));
    EXPECT_EQ(8, account.AccountId.Value());
    EXPECT_TRUE(account.StorageNodes.empty());
    // Exactly two accounts come back, matching the two elements in the reply.
    EXPECT_FALSE(accounts->Next(account));

    CannedReply("EnumerateStorageStatistics",
                "<mansvc:EnumerateStorageStatisticsResponse><storageStatistics><storageStatisticsInfo>"
                "<locationId>1</locationId><totalStorageNodeCount>3</totalStorageNodeCount>"
                "<onlineStorageNodeCount>2</onlineStorageNodeCount><totalStorageInMb>9000000000</totalStorageInMb>"
                "<usedStorageInMb>5</usedStorageInMb><totalOnlineStorageInMb>6</totalOnlineStorageInMb>"
                "<usedOnlineStorageInMb>7</usedOnlineStorageInMb></storageStatisticsInfo></storageStatistics>"
                "</mansvc:EnumerateStorageStatisticsResponse>");
    StorageStatisticsInfo statistics;
    ASSERT_TRUE(session->EnumerateStorageStatistics(12)->Next(statistics));
    // 9000000000 exceeds the 32-bit range, so the total must be carried in a 64-bit field to
    // compare equal. The braces list the values in the reply's order.
    EXPECT_EQ((StorageStatisticsInfo{1, 3, 2, 9000000000, 5, 6, 7}), statistics);

    // This reply binds its own version prefix on the element, since CannedReply's envelope
    // declares only the 15.7 prefixes.
    CannedReply("EnumerateRemoteInstallationLocations",
                "<mansvc-14-0-0:EnumerateRemoteInstallationLocationsResponse xmlns:mansvc-14-0-0="
                "\"urn:zorv-com:cloud:mansvc:14.0.0\"><remoteInstallationLocations><item>"
                "<masterDeviceId>5</masterDeviceId><puppetDeviceId>6</puppetDeviceId>"
                "<puppetLocation>C:\\Temp</puppetLocation><lastScanTimestamp>1969-12-31T23:59:59Z"
                "</lastScanTimestamp></item></remoteInstallationLocations>"
                "</mansvc-14-0-0:EnumerateRemoteInstallationLocationsResponse>");
    RemoteInstallationLocationInfo location;
    ASSERT_TRUE(session->EnumerateRemoteInstallationLocations({6})->Next(location));
    EXPECT_EQ(5, location.MasterDeviceId);
    EXPECT_EQ(6, location.PuppetDeviceId);
    // The backslash in the path comes through as a single character.
    EXPECT_EQ("C:\\Temp", location.PuppetLocation);
    // A timestamp one second before the Unix epoch becomes -1, so times before the epoch are not
    // clamped to zero.
    EXPECT_EQ(-1, location.LastScanTimestamp);

    const std::vector<std::string> requests = Requests();
    // Each operation's request must appear exactly once, with the account ids sent in ascending
    // order.
    for (const char* expected : {
             "EnumerateStorageNodesByAccountId><request><accounts>7</accounts><accounts>8</accounts></request>",
             "EnumerateStorageStatistics><request><partnerId>12</partnerId></request>",
             "EnumerateRemoteInstallationLocations><request><puppetDeviceId>6</puppetDeviceId></request>",
         }) {
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
}

}  // namespace
