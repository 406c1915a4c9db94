#pragma once

#include "soapManagementServiceService.h"
#include "tests/fakes/FakeCloud.h"
#include "tests/fakes/FakeExchange.h"

// The management service's operations that the program's commands call,
// answered from the in-memory cloud. Every operation but the log-in ones
// checks the request's visa (unknown: Server fault 1701) and renews it in
// the reply; the rest answer SOAP_NO_METHOD, a Client fault.
class FakeManagementService : public ManagementServiceService {
public:
    FakeManagementService(struct soap* context, FakeCloud& cloud, const FakeExchange& exchange);

    int Login(mansvc__LoginRequest* request, mansvc__EmptyResponse& response) override;
    int Authenticate(mansvc__AuthenticateRequest* request, mansvc__AuthenticateResponse& response) override;
    int GetDoubleCheckAuthenticationStatus(mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest* request,
                                           mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse& response) override;
    int AddAccount(mansvc_15_7_1__AddAccountRequest* request, mansvc__AddAccountResponse& response) override;
    int GetAccountInfo(mansvc__GetAccountInfoRequest* request,
                       mansvc_15_7_1__GetAccountInfoResponse& response) override;
    int AddStorage(mansvc__AddStorageRequest* request, mansvc__AddStorageResponse& response) override;
    int EnumerateStorages(mansvc__EnumerateStoragesRequest* request,
                          mansvc__EnumerateStoragesResponse& response) override;
    int AddStorageNode(mansvc_13_5_2__AddStorageNodeRequest* request,
                       mansvc__AddStorageNodeResponse& response) override;
    int EnumerateStorageNodes(mansvc__EnumerateStorageNodesRequest* request,
                              mansvc_15_7_0__EnumerateStorageNodesResponse& response) override;
    // The nodes holding data of each account (FakeAccountNodes.cpp).
    int EnumerateStorageNodesByAccountId(mansvc_13_5_2__EnumerateStorageNodesByAccountIdRequest* request,
                                         mansvc_15_7_0__EnumerateStorageNodesByAccountIdResponse& response) override;
    int UpdateStorageNode(mansvc_13_5_2__UpdateStorageNodeRequest* request, mansvc__EmptyResponse& response) override;
    int UpdateStorageNodeState(mansvc_15_7_0__UpdateStorageNodeStateRequest* request,
                               mansvc__EmptyResponse& response) override;
    int GetStorageNodeInfo(mansvc_17_5_0__GetStorageNodeInfoRequest* request,
                           mansvc_17_5_0__GetStorageNodeInfoResponse& response) override;
    int EnumeratePartners(mansvc_13_2_0__EnumeratePartnersRequest* request,
                          mansvc_16_9_0__EnumeratePartnersResponse& response) override;
    int GetPartnerInfoById(mansvc__GetPartnerInfoByIdRequest* request,
                           mansvc_16_9_0__GetPartnerInfoByIdResponse& response) override;
    int EnumerateProducts(mansvc__EnumerateProductsRequest* request,
                          mansvc_13_2_2__EnumerateProductsResponse& response) override;
    int EnumerateCustomColumns(mansvc__EnumerateCustomColumnsRequest* request,
                               mansvc__EnumerateCustomColumnsResponse& response) override;
    int EnumerateAccountStatistics(mansvc_15_0_0__EnumerateAccountStatisticsRequest* request,
                                   mansvc_16_7_1__EnumerateAccountStatisticsResponse& response) override;
    int EnumerateAccountHistoryStatistics(mansvc__EnumerateAccountHistoryStatisticsRequest* request,
                                          mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse& response) override;
    int UpdateAccountCustomColumnValues(mansvc__UpdateAccountCustomColumnValuesRequest* request,
                                        mansvc__EmptyResponse& response) override;
    int UpdateAccountCustomColumnValuesById(mansvc__UpdateAccountCustomColumnValuesByIdRequest* request,
                                            mansvc__EmptyResponse& response) override;

private:
    // The scripted fault of this exchange, if any; otherwise SOAP_OK.
    int ScriptedFault();
    // ScriptedFault, then the visa check; fills m_user.
    int Admit();
    // Renews the visa in the reply header (unless scripted away).
    int Answer(const FakeUser& user);
    int ServiceFault(int code, const std::string& text);
    void FillNode(const FakeStorageNode& node, mansvc_15_7_0__StorageNodeInfo& info);
    void FillStatistics(int partnerId, mansvc_16_7_1__ArrayOfAccountStatisticsInfo& statistics);
    void FillTotals(const std::string& filter, const mansvc__ArrayOfStrings& wanted,
                    mansvc__TotalStatisticsInfo& totals);
    void FillPartner(const FakePartner& partner, mansvc_16_9_0__PartnerInfo& info);

    FakeCloud& m_cloud;
    const FakeExchange& m_exchange;
    FakeUser m_user;
};

// The service's standard fault: a Server fault whose detail holds an
// operation result with the code and text.
int FakeServiceFault(struct soap* context, int code, const std::string& text);
