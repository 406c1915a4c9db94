// The program's generated client and the fake service exchange the
// operations the commands use, over plain HTTP and over TLS verified
// against a test CA, on one server address for both services.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/fakes/test/FakeServiceTestSupport.h"

namespace {

// The parameter picks the port: true sends every call over https to the TLS port, false over http
// to the plain port.
class FakeServiceExchangeTest : public ::testing::TestWithParam<bool> {
protected:
    // Each test starts with a server; StartServer can be called again for a fresh one on new
    // ports.
    FakeServiceExchangeTest() { StartServer(); }

    // A fresh service on new ports, with an empty request log.
    void StartServer() {
        // The old server is destroyed first, which stops it, so it is no longer writing the log
        // when the file is removed and the new server opens it.
        m_server.reset();
        std::remove(m_credentials.folder.File("requests.jsonl").c_str());
        FakeServerOptions options;
        options.plainPorts = 1;
        options.tlsPorts = 1;
        options.keyFile = m_credentials.keyFile;
        options.requestLogFile = m_credentials.folder.File("requests.jsonl");
        m_server = std::make_unique<FakeServer>(options);
    }

    // Both services are reached on one address; only the path differs, "/manserv" or "/repserv".
    std::string Url(const std::string& path) const {
        return GetParam() ? "https://127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]) + path
                          : "http://127.0.0.1:" + std::to_string(m_server->PlainPorts()[0]) + path;
    }

    FakeServiceTestCredentials m_credentials;
    std::unique_ptr<FakeServer> m_server;
};

TEST_P(FakeServiceExchangeTest, CommandOperationsAndAccountCommand) {
    const std::string url = Url("/manserv");
    ManagementServiceProxy proxy(url.c_str());
    FakeServiceTestConfigure(proxy.soap, m_credentials.caFile);

    mansvc__DoubleCkeckedApprovalInfo approval;
    approval.message = "Do you want to give an access?";
    mansvc__AuthenticateRequest login;
    login.partnerName = "Acme";
    login.userName = "admin";
    login.password = "secret";
    login.applicationInfo.name = "Quindle";
    login.applicationInfo.version = "17.5.0";
    login.approvalInfo = &approval;
    login.host = url;
    mansvc__AuthenticateResponse stage;
    // Authenticate with approval info answers with stage NotStarted and still issues a visa.
    ASSERT_EQ(SOAP_OK, proxy.Authenticate(&login, stage)) << proxy.soap_fault_string();
    EXPECT_EQ(mansvc__AuthenticationStage__NotStarted, stage.authenticationStage);
    std::string visa = FakeServiceTestVisa(proxy.soap);
    // find() returning 0 means the visa starts with the prefix.
    ASSERT_EQ(0u, visa.find("12-3-2-0-"));  // partner, user, role first

    mansvc__EnumerateStoragesRequest storagesRequest;
    storagesRequest.parentId = 12;
    mansvc__EnumerateStoragesResponse storages;
    // The visa rides in the proxy's soap context, so it is set before every call to the one read
    // from the previous reply.
    FakeServiceTestSetVisa(proxy.soap, visa);
    ASSERT_EQ(SOAP_OK, proxy.EnumerateStorages(&storagesRequest, storages));
    ASSERT_EQ(1u, storages.storages.storageInfo.size());
    EXPECT_EQ("Main", storages.storages.storageInfo[0].name);
    const std::string renewed = FakeServiceTestVisa(proxy.soap);
    // EnumerateStorages renews the visa: the reply carries a different one, and the next call must
    // send that.
    EXPECT_NE(visa, renewed);
    visa = renewed;

    mansvc_13_5_2__AddStorageNodeRequest nodeRequest;
    nodeRequest.name = "node-a";
    nodeRequest.storageId = 1;
    nodeRequest.family = "cabinet";
    nodeRequest.user = "webdav";
    nodeRequest.password = "node-password";
    nodeRequest.host = "node-a.test";
    mansvc__AddStorageNodeResponse added;
    FakeServiceTestSetVisa(proxy.soap, visa);
    ASSERT_EQ(SOAP_OK, proxy.AddStorageNode(&nodeRequest, added));
    visa = FakeServiceTestVisa(proxy.soap);

    FakeServiceTestSetVisa(proxy.soap, visa);
    mansvc__AddStorageNodeResponse duplicate;
    // Adding the same node a second time is a server fault carrying error code 101.
    ASSERT_EQ(SOAP_SVR_FAULT, proxy.AddStorageNode(&nodeRequest, duplicate));
    EXPECT_EQ(101, FakeServiceTestErrorCode(proxy.soap));

    common__Size used = 5000;
    mansvc_15_7_0__UpdateStorageNodeStateRequest stateRequest;
    stateRequest.storageNodeId = added.storageNodeId;
    stateRequest.updateStateInfo.state = "Offline";
    // usedStorage is optional, a pointer; the 5000 read back by GetStorageNodeInfo shows that the
    // update reached the shared cloud.
    stateRequest.updateStateInfo.usedStorage = &used;
    mansvc__EmptyResponse empty;
    FakeServiceTestSetVisa(proxy.soap, visa);
    ASSERT_EQ(SOAP_OK, proxy.UpdateStorageNodeState(&stateRequest, empty));

    mansvc_17_5_0__GetStorageNodeInfoRequest nodeInfoRequest;
    nodeInfoRequest.storageNodeId = added.storageNodeId;
    mansvc_17_5_0__GetStorageNodeInfoResponse nodeInfo;
    // Reads the last reply's visa and sends it on in one step.
    FakeServiceTestSetVisa(proxy.soap, FakeServiceTestVisa(proxy.soap));
    ASSERT_EQ(SOAP_OK, proxy.GetStorageNodeInfo(&nodeInfoRequest, nodeInfo));
    EXPECT_EQ("Offline", nodeInfo.storageNodeInfo.state);
    EXPECT_EQ(5000, nodeInfo.storageNodeInfo.usedStorage);
    EXPECT_EQ("node-a.test", nodeInfo.storageNodeInfo.host);

    std::string accountName = "backup-01";
    mansvc_15_7_1__AddAccountRequest accountRequest;
    accountRequest.name = &accountName;
    accountRequest.partnerId = 12;
    accountRequest.productId = 1;
    accountRequest.locationId = 1;
    mansvc__AddAccountResponse account;
    FakeServiceTestSetVisa(proxy.soap, FakeServiceTestVisa(proxy.soap));
    ASSERT_EQ(SOAP_OK, proxy.AddAccount(&accountRequest, account));

    // A second client on the same port; the reporting call sends no visa.
    const std::string reportingUrl = Url("/repserv");
    ReportingServiceProxy reporting(reportingUrl.c_str());
    FakeServiceTestConfigure(reporting.soap, m_credentials.caFile);
    repsvc__SendAccountCommandRequest command;
    command.account = "backup-01";
    command.token = account.token;
    command.command = "force commit backup register";
    repsvc__SendAccountCommandResponse commandResponse;
    ASSERT_EQ(SOAP_OK, reporting.SendAccountCommand(&command, commandResponse));
    ASSERT_EQ(1u, m_server->Cloud().AccountCommands().size());
    // The command is recorded as the account name, a space, the command and a trailing space.
    EXPECT_EQ("backup-01 force commit backup register ", m_server->Cloud().AccountCommands()[0]);

    m_server->Stop();
    // Eight logged requests: Authenticate, EnumerateStorages, two AddStorageNode,
    // UpdateStorageNodeState, GetStorageNodeInfo, AddAccount and SendAccountCommand; the log is
    // read only after Stop.
    EXPECT_EQ(8u, FakeServiceTestCheckLoggedRequests(m_credentials.folder.File("requests.jsonl"),
                                                     m_credentials.folder)
                      .size());
}

TEST_P(FakeServiceExchangeTest, CloudCommandOperations) {
    const std::string url = Url("/manserv");
    ManagementServiceProxy proxy(url.c_str());
    FakeServiceTestConfigure(proxy.soap, m_credentials.caFile);
    mansvc__LoginRequest login;
    login.partnerName = "Acme";
    login.userName = "admin";
    login.password = "secret";
    mansvc__EmptyResponse empty;
    // Login without approval info; its reply's visa is what the first renew() sends.
    ASSERT_EQ(SOAP_OK, proxy.Login(&login, empty));
    // Each call sends the visa of the previous reply.
    const auto renew = [&proxy] { FakeServiceTestSetVisa(proxy.soap, FakeServiceTestVisa(proxy.soap)); };

    mansvc__AddStorageRequest storageRequest;
    storageRequest.name = "Second";
    storageRequest.partnerId = 12;
    storageRequest.locationId = 1;
    mansvc__AddStorageResponse storage;
    renew();
    // A new storage for partner 12, whose id the node request uses.
    ASSERT_EQ(SOAP_OK, proxy.AddStorage(&storageRequest, storage));

    mansvc_13_5_2__AddStorageNodeRequest nodeRequest;
    nodeRequest.name = "node-b";
    nodeRequest.storageId = storage.storageId;
    nodeRequest.family = "cabinet";
    nodeRequest.user = "webdav";
    nodeRequest.password = "pw";
    nodeRequest.host = "node-b.test";
    mansvc__AddStorageNodeResponse node;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.AddStorageNode(&nodeRequest, node));

    std::string gateway = "gateway.test";
    mansvc_13_5_2__UpdateStorageNodeRequest update;
    update.storageNodeId = node.storageNodeId;
    // Only the gateway host is set; the enumeration below reads it back from the node.
    update.updateInfo.httpGatewayHost = &gateway;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.UpdateStorageNode(&update, empty));

    mansvc__EnumerateStorageNodesRequest nodesRequest;
    nodesRequest.storageId = storage.storageId;
    mansvc_15_7_0__EnumerateStorageNodesResponse nodes;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.EnumerateStorageNodes(&nodesRequest, nodes));
    ASSERT_EQ(1u, nodes.storageNodes.storageNodeInfo.size());
    ASSERT_NE(nullptr, nodes.storageNodes.storageNodeInfo[0].httpGatewayHost);
    EXPECT_EQ("gateway.test", *nodes.storageNodes.storageNodeInfo[0].httpGatewayHost);

    mansvc_13_2_0__EnumeratePartnersRequest partnersRequest;
    partnersRequest.parentPartnerId = 1;
    mansvc_16_9_0__EnumeratePartnersResponse partners;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.EnumeratePartners(&partnersRequest, partners));
    ASSERT_EQ(1u, partners.partners.partnerInfo.size());
    ASSERT_NE(nullptr, partners.partners.partnerInfo[0].level);
    // The fake's partner 12 has level Reseller.
    EXPECT_EQ(mansvc_16_9_0__PartnerLevel__Reseller, *partners.partners.partnerInfo[0].level);

    mansvc__GetPartnerInfoByIdRequest partnerRequest;
    partnerRequest.id = 12;
    mansvc_16_9_0__GetPartnerInfoByIdResponse partner;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.GetPartnerInfoById(&partnerRequest, partner));
    ASSERT_NE(nullptr, partner.partnerInfo.name);
    EXPECT_EQ("Acme", *partner.partnerInfo.name);

    mansvc__EnumerateProductsRequest productsRequest;
    productsRequest.partnerId = 12;
    mansvc_13_2_2__EnumerateProductsResponse products;
    renew();
    // Only success is checked; the products and columns are not.
    EXPECT_EQ(SOAP_OK, proxy.EnumerateProducts(&productsRequest, products));

    mansvc__EnumerateCustomColumnsRequest columnsRequest;
    columnsRequest.partnerId = 12;
    mansvc__EnumerateCustomColumnsResponse columns;
    renew();
    EXPECT_EQ(SOAP_OK, proxy.EnumerateCustomColumns(&columnsRequest, columns));

    std::string accountName = "backup-02";
    mansvc_15_7_1__AddAccountRequest accountRequest;
    accountRequest.name = &accountName;
    accountRequest.partnerId = 12;
    accountRequest.productId = 1;
    accountRequest.locationId = 1;
    mansvc__AddAccountResponse account;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.AddAccount(&accountRequest, account));

    mansvc__GetAccountInfoRequest infoRequest;
    infoRequest.account = "backup-02";
    mansvc_15_7_1__GetAccountInfoResponse info;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.GetAccountInfo(&infoRequest, info));
    // GetAccountInfo gives back the token that AddAccount issued.
    EXPECT_EQ(account.token, info.accountToken);

    mansvc_15_0_0__EnumerateAccountStatisticsRequest statisticsRequest;
    statisticsRequest.query.partnerId = 12;
    statisticsRequest.query.selectionMode = mansvc_15_0_0__AccountStatisticsSelectionMode__Merged;
    mansvc_16_7_1__EnumerateAccountStatisticsResponse statistics;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.EnumerateAccountStatistics(&statisticsRequest, statistics));
    ASSERT_EQ(1u, statistics.accountStatistics.accountStatisticsInfo.size());
    ASSERT_EQ(1u, statistics.accountStatistics.accountStatisticsInfo[0].accountStatisticsInfoItem.pair.size());
    // Merged statistics give one account with one pair, whose second member is the account name.
    EXPECT_EQ("backup-02", statistics.accountStatistics.accountStatisticsInfo[0].accountStatisticsInfoItem.pair[0].second);

    mansvc__EnumerateAccountHistoryStatisticsRequest historyRequest;
    historyRequest.query.partnerId = 12;
    historyRequest.timeslice = 1700000000;
    mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse history;
    renew();
    ASSERT_EQ(SOAP_OK, proxy.EnumerateAccountHistoryStatistics(&historyRequest, history));
    EXPECT_EQ(1u, history.accountStatistics.accountStatisticsInfo.size());

    mansvc__UpdateAccountCustomColumnValuesRequest values;
    values.accountName = "backup-02";
    renew();
    EXPECT_EQ(SOAP_OK, proxy.UpdateAccountCustomColumnValues(&values, empty));

    mansvc__GetLocationInfoByNameRequest unknown;  // not served by the fake
    mansvc__GetLocationInfoByNameResponse location;
    renew();
    // An operation the fake does not serve comes back as a client fault.
    EXPECT_EQ(SOAP_CLI_FAULT, proxy.GetLocationInfoByName(&unknown, location));
}

TEST_P(FakeServiceExchangeTest, VisaIsChecked) {
    const std::string url = Url("/manserv");
    ManagementServiceProxy proxy(url.c_str());
    FakeServiceTestConfigure(proxy.soap, m_credentials.caFile);
    mansvc__EnumerateStoragesRequest request;
    request.parentId = 12;
    mansvc__EnumerateStoragesResponse response;
    // No visa has been issued yet, so the call is refused with 1701.
    ASSERT_EQ(SOAP_SVR_FAULT, proxy.EnumerateStorages(&request, response));
    EXPECT_EQ(1701, FakeServiceTestErrorCode(proxy.soap));

    mansvc__LoginRequest login;
    login.partnerName = "Acme";
    login.userName = "admin";
    login.password = "secret";
    mansvc__EmptyResponse empty;
    ASSERT_EQ(SOAP_OK, proxy.Login(&login, empty));
    const std::string visa = FakeServiceTestVisa(proxy.soap);
    FakeServiceTestSetVisa(proxy.soap, visa);
    EXPECT_EQ(SOAP_OK, proxy.EnumerateStorages(&request, response));

    // After ExpireVisas the visa that just worked is refused with the same code 1701.
    m_server->Cloud().ExpireVisas();
    FakeServiceTestSetVisa(proxy.soap, visa);
    ASSERT_EQ(SOAP_SVR_FAULT, proxy.EnumerateStorages(&request, response));
    EXPECT_EQ(1701, FakeServiceTestErrorCode(proxy.soap));

    login.password = "wrong";
    // A wrong password gets 1702, a code apart from the missing or expired visa's.
    ASSERT_EQ(SOAP_SVR_FAULT, proxy.Login(&login, empty));
    EXPECT_EQ(1702, FakeServiceTestErrorCode(proxy.soap));
}

// A rule that turns the port answers with "Connection: close", the port
// already turned: the client keeps no connection that could take its next
// request before it closes, and its next connection meets the turned port
// (a plain port ends no handshake, so it serves that one).
TEST_P(FakeServiceExchangeTest, ATurningAnswerEndsItsConnectionAndTheNextMeetsTheTurn) {
    // Each turn runs on a fresh server and log, so the first turn does not touch the second's port
    // or count.
    for (const std::string turn : {"hang-up", "end-handshakes"}) {
        SCOPED_TRACE(turn);
        StartServer();
        // The first Login's answer turns the port before it is sent.
        m_server->Rules().Add(ParseFakeRule("Login*1=" + turn));
        const std::string url = Url("/manserv");
        ManagementServiceProxy proxy(url.c_str());
        FakeServiceTestConfigure(proxy.soap, m_credentials.caFile);
        mansvc__LoginRequest login;
        login.partnerName = "Acme";
        login.userName = "admin";
        login.password = "secret";
        mansvc__EmptyResponse empty;
        ASSERT_EQ(SOAP_OK, proxy.Login(&login, empty));
        // The turning answer ended its connection, so the client holds no open socket after the
        // first Login.
        EXPECT_FALSE(soap_valid_socket(proxy.soap->socket));
        // Only a plain port told to end handshakes serves the second Login: a hung-up port closes
        // every connection, and a TLS port ends the handshake with an alert.
        const bool served = turn == "end-handshakes" && !GetParam();
        const int second = proxy.Login(&login, empty);
        EXPECT_EQ(second == SOAP_OK, served) << second;
        if (turn == "end-handshakes" && GetParam()) {
            // On TLS the handshake failure alert reaches the client as SOAP_SSL_ERROR.
            EXPECT_EQ(SOAP_SSL_ERROR, second);
        }
        m_server->Stop();
        size_t logins = 0;
        for (const std::string& request :
             FakeServiceTestCheckLoggedRequests(m_credentials.folder.File("requests.jsonl"), m_credentials.folder)) {
            logins += request.find("/Login\"") != std::string::npos;
        }
        // Logins are counted by "/Login\"" in each logged line: 2 when the second was served, else
        // 1, since the refused connection never brought a request.
        EXPECT_EQ(logins, served ? 2u : 1u);
    }
}

// Names the instances Plain and Tls after the parameter.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, FakeServiceExchangeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

}  // namespace
