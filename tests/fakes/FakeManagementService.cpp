/*
 * Implements the SOAP management operations over the shared FakeCloud, steered by the FakeExchange
 * the server fills in for the request being answered. Every operation first calls ScriptedFault,
 * directly for Login, Authenticate and the double-check status, and through Admit for the rest,
 * which also finds the visa's owner and keeps it in m_user. The operation then reads or changes
 * the cloud and fills the gSOAP response, and ends in Answer, which puts a freshly issued visa in
 * the reply header. Service errors go out as SOAP faults carrying an OperationResult with the
 * service's error code.
 */
#include "tests/fakes/FakeManagementService.h"

#include "tests/fakes/FakeNamespaces.h"

FakeManagementService::FakeManagementService(struct soap* context, FakeCloud& cloud, const FakeExchange& exchange)
    : ManagementServiceService(context), m_cloud(cloud), m_exchange(exchange) {}

// Builds a server-side fault whose detail carries the code and text as an OperationResult; SOAP
// 1.2 (version 2) keeps the detail in SOAP_ENV__Detail and SOAP 1.1 in detail, so the code lands
// where either kind of client reads it. Returns SOAP_FAULT for the operation to pass up.
int FakeServiceFault(struct soap* context, int code, const std::string& text) {
    soap_receiver_fault(context, text.c_str(), nullptr);
    // Allocated in the soap context, so it lives as long as the reply being written.
    SOAP_ENV__Detail* detail = soap_new_SOAP_ENV__Detail(context);
    detail->operationResult = soap_new_common__OperationResult(context);
    detail->operationResult->errorCode = code;
    detail->operationResult->errorMessage = text;
    if (context->version == 2) {
        context->fault->SOAP_ENV__Detail = detail;
    } else {
        context->fault->detail = detail;
    }
    return SOAP_FAULT;
}

int FakeManagementService::ServiceFault(int code, const std::string& text) {
    return FakeServiceFault(soap, code, text);
}

int FakeManagementService::ScriptedFault() {
    // The request has been read: the reply may now be written with
    // another table.
    soap_set_namespaces(soap, FakeReplyNamespaces(false, m_exchange.rule ? m_exchange.rule->action : FakeAction::Drop));
    // With no rule the namespaces are still set, with Drop as the neutral action, and the call
    // goes on.
    if (!m_exchange.rule) {
        return SOAP_OK;
    }
    // server-fault sends the rule's number as the service error code; client-fault sends a sender
    // fault with the rule's text and no code.
    if (m_exchange.rule->action == FakeAction::ServerFault) {
        return ServiceFault(m_exchange.rule->number, m_exchange.rule->text);
    }
    if (m_exchange.rule->action == FakeAction::ClientFault) {
        return soap_sender_fault(soap, m_exchange.rule->text.c_str(), nullptr);
    }
    // Other actions, such as NoVisa or StageTwo, are no faults and are left to the operation.
    return SOAP_OK;
}

// Run by every operation that needs a login: a scripted fault wins over the visa check, and an
// unknown visa answers 1701. On success m_user holds the owner, whose visa Answer renews.
int FakeManagementService::Admit() {
    if (const int fault = ScriptedFault()) {
        return fault;
    }
    const std::optional<FakeUser> owner = m_cloud.VisaOwner(m_exchange.requestVisa);
    if (!owner) {
        return ServiceFault(1701, "Visa is expired or unknown.");
    }
    m_user = *owner;
    return SOAP_OK;
}

// Clears the header first, so a NoVisa rule sends no header at all rather than the one read with
// the request.
int FakeManagementService::Answer(const FakeUser& user) {
    soap->header = nullptr;
    if (m_exchange.rule && m_exchange.rule->action == FakeAction::NoVisa) {
        return SOAP_OK;
    }
    soap->header = soap_new_SOAP_ENV__Header(soap);
    soap->header->common__visa = m_cloud.IssueVisa(user);
    return SOAP_OK;
}

// Needs no visa, so only ScriptedFault runs first; a null request is a sender fault and bad
// credentials answer 1702.
int FakeManagementService::Login(mansvc__LoginRequest* request, mansvc__EmptyResponse& /*response*/) {
    if (const int fault = ScriptedFault()) {
        return fault;
    }
    if (request == nullptr) {
        return soap_sender_fault(soap, "Login without request", nullptr);
    }
    const std::optional<FakeUser> user =
        m_cloud.CheckLogin(request->partnerName, request->userName, request->password);
    if (!user) {
        return ServiceFault(1702, "Wrong partner, user name or password.");
    }
    return Answer(*user);
}

int FakeManagementService::Authenticate(mansvc__AuthenticateRequest* request,
                                        mansvc__AuthenticateResponse& response) {
    if (const int fault = ScriptedFault()) {
        return fault;
    }
    if (request == nullptr) {
        return soap_sender_fault(soap, "Authenticate without request", nullptr);
    }
    const std::optional<FakeUser> user =
        m_cloud.CheckLogin(request->partnerName, request->userName, request->password);
    if (!user) {
        return ServiceFault(1702, "Wrong partner, user name or password.");
    }
    // A StageTwo rule parks the user under a fresh auth id and sends no visa; the client gets one
    // only through GetDoubleCheckAuthenticationStatus.
    if (m_exchange.rule && m_exchange.rule->action == FakeAction::StageTwo) {
        response.authenticationStage = mansvc__AuthenticationStage__InProgress;
        response.authId = m_cloud.StartDoubleCheck(*user);
        soap->header = nullptr;
        return SOAP_OK;
    }
    // Without the rule the login finishes at once, like Login, with NotStarted as the stage.
    response.authenticationStage = mansvc__AuthenticationStage__NotStarted;
    return Answer(*user);
}

int FakeManagementService::GetDoubleCheckAuthenticationStatus(
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest* request,
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse& response) {
    if (const int fault = ScriptedFault()) {
        return fault;
    }
    // A null request, or an id the cloud does not hand back, answers Expired with no visa and no
    // fault; wasPushSent is true either way.
    const std::optional<FakeUser> user =
        request == nullptr ? std::nullopt : m_cloud.TakeDoubleCheck(request->authenticationTaskId);
    response.wasPushSent = true;
    if (!user) {
        response.authenticationStatus = "Expired";
        soap->header = nullptr;
        return SOAP_OK;
    }
    response.authenticationStatus = "Authenticated";
    return Answer(*user);
}

int FakeManagementService::AddAccount(mansvc_15_7_1__AddAccountRequest* request,
                                      mansvc__AddAccountResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    FakeAccount account;
    // A missing or empty name becomes "account", a missing password "pw", and the numeric ids 0
    // when there is no request at all.
    account.name = request != nullptr && request->name != nullptr ? *request->name : "";
    if (account.name.empty()) {
        account.name = "account";
    }
    // Names are unique across the whole cloud, not per partner; a second account with the same
    // name answers 101.
    if (m_cloud.AccountByName(account.name)) {
        return ServiceFault(101, "Unique Key Error");
    }
    account.password = request != nullptr && request->password != nullptr ? *request->password : "pw";
    account.partnerId = request != nullptr ? request->partnerId : 0;
    account.productId = request != nullptr ? request->productId : 0;
    account.locationId = request != nullptr ? request->locationId : 0;
    response.accountId = m_cloud.AddAccount(account);
    // Reads the account back, so the reply carries the name, password and token as the cloud
    // stored them rather than as requested.
    const FakeAccount stored = *m_cloud.AccountByName(account.name);
    response.name = stored.name;
    response.password = stored.password;
    response.token = stored.token;
    return Answer(m_user);
}

int FakeManagementService::GetAccountInfo(mansvc__GetAccountInfoRequest* request,
                                          mansvc_15_7_1__GetAccountInfoResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    const std::optional<FakeAccount> account =
        request == nullptr ? std::nullopt : m_cloud.AccountByName(request->account);
    if (!account) {
        return ServiceFault(3001, "Account not found.");
    }
    // The password is checked only when the request carries one; without it any caller with a visa
    // gets the account.
    if (request->password != nullptr && *request->password != account->password) {
        return ServiceFault(3002, "Wrong account password.");
    }
    // Optional fields are pointers, allocated in the soap context so they stay valid until the
    // reply is sent.
    response.accountInfo.id = soap_new_int(soap);
    *response.accountInfo.id = account->id;
    response.accountInfo.name = soap_new_std__string(soap);
    *response.accountInfo.name = account->name;
    response.accountInfo.partnerId = soap_new_int(soap);
    *response.accountInfo.partnerId = account->partnerId;
    // The token is sent twice, at the top of the response and inside accountInfo.
    response.accountToken = account->token;
    response.accountInfo.token = soap_new_std__string(soap);
    *response.accountInfo.token = account->token;
    FakeStorageNode home;
    // An account without a known home node gets a placeholder, node 1 in storage 1 with name,
    // family, user, password and host set to "none", so homeNodeInfo is always filled.
    if (const std::optional<FakeStorageNode> node = m_cloud.StorageNode(account->homeNodeId)) {
        home = *node;
    } else {
        home.id = 1;
        home.storageId = 1;
        home.name = home.family = home.user = home.password = home.host = "none";
    }
    FillNode(home, response.homeNodeInfo);
    return Answer(m_user);
}

int FakeManagementService::AddStorage(mansvc__AddStorageRequest* request, mansvc__AddStorageResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    // No duplicate check and no null-request fault: a missing request adds an unnamed storage with
    // partner and location 0.
    FakeStorage storage;
    storage.name = request != nullptr ? request->name : "";
    storage.partnerId = request != nullptr ? request->partnerId : 0;
    storage.locationId = request != nullptr ? request->locationId : 0;
    response.storageId = m_cloud.AddStorage(storage);
    return Answer(m_user);
}

int FakeManagementService::EnumerateStorages(mansvc__EnumerateStoragesRequest* request,
                                             mansvc__EnumerateStoragesResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    // The request's parentId is taken as the partner whose storages are listed.
    for (const FakeStorage& storage : m_cloud.Storages(request != nullptr ? request->parentId : 0)) {
        mansvc__StorageInfo info;
        info.id = storage.id;
        info.name = storage.name;
        info.partnerId = storage.partnerId;
        info.locationId = storage.locationId;
        response.storages.storageInfo.push_back(info);
    }
    return Answer(m_user);
}

int FakeManagementService::AddStorageNode(mansvc_13_5_2__AddStorageNodeRequest* request,
                                          mansvc__AddStorageNodeResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    // Checked after Admit, so an unknown visa still wins over a missing request.
    if (request == nullptr) {
        return soap_sender_fault(soap, "AddStorageNode without request", nullptr);
    }
    // Node names are unique only within one storage; the same name in another storage is accepted.
    for (const FakeStorageNode& existing : m_cloud.StorageNodes(request->storageId)) {
        if (existing.name == request->name) {
            return ServiceFault(101, "Unique Key Error");
        }
    }
    // State, sizes and location keep their defaults (online, 0, location 1); only the request's
    // connection fields are copied.
    FakeStorageNode node;
    node.storageId = request->storageId;
    node.name = request->name;
    node.family = request->family;
    node.user = request->user;
    node.password = request->password;
    node.host = request->host;
    node.path = request->path;
    node.gatewayHost = request->gatewayHost;
    node.httpGatewayHost = request->httpGatewayHost;
    response.storageNodeId = m_cloud.AddStorageNode(node);
    return Answer(m_user);
}

int FakeManagementService::EnumerateStorageNodes(mansvc__EnumerateStorageNodesRequest* request,
                                                 mansvc_15_7_0__EnumerateStorageNodesResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    for (const FakeStorageNode& node : m_cloud.StorageNodes(request != nullptr ? request->storageId : 0)) {
        mansvc_15_7_0__StorageNodeInfo info;
        FillNode(node, info);
        response.storageNodes.storageNodeInfo.push_back(info);
    }
    return Answer(m_user);
}

int FakeManagementService::UpdateStorageNode(mansvc_13_5_2__UpdateStorageNodeRequest* request,
                                             mansvc__EmptyResponse& /*response*/) {
    if (const int fault = Admit()) {
        return fault;
    }
    std::optional<FakeStorageNode> node =
        request == nullptr ? std::nullopt : m_cloud.StorageNode(request->storageNodeId);
    if (!node) {
        return ServiceFault(3101, "Storage node not found.");
    }
    const mansvc_13_5_2__UpdateStorageNodeInfo& update = request->updateInfo;
    // Copies only the fields the request sets; a null pointer keeps the stored value, so an update
    // can change just the host.
    const auto take = [](std::string* value, std::string& target) {
        if (value != nullptr) {
            target = *value;
        }
    };
    take(update.family, node->family);
    take(update.user, node->user);
    take(update.password, node->password);
    take(update.host, node->host);
    take(update.path, node->path);
    take(update.gatewayHost, node->gatewayHost);
    take(update.httpGatewayHost, node->httpGatewayHost);
    m_cloud.UpdateStorageNode(*node);
    return Answer(m_user);
}

int FakeManagementService::UpdateStorageNodeState(mansvc_15_7_0__UpdateStorageNodeStateRequest* request,
                                                  mansvc__EmptyResponse& /*response*/) {
    if (const int fault = Admit()) {
        return fault;
    }
    std::optional<FakeStorageNode> node =
        request == nullptr ? std::nullopt : m_cloud.StorageNode(request->storageNodeId);
    if (!node) {
        return ServiceFault(3101, "Storage node not found.");
    }
    // The state is always replaced, the sizes only when sent, e.g. a state-only update keeps the
    // node's used and total storage.
    node->state = request->updateStateInfo.state;
    if (request->updateStateInfo.usedStorage != nullptr) {
        node->usedStorage = *request->updateStateInfo.usedStorage;
    }
    if (request->updateStateInfo.totalStorage != nullptr) {
        node->totalStorage = *request->updateStateInfo.totalStorage;
    }
    m_cloud.UpdateStorageNode(*node);
    return Answer(m_user);
}

int FakeManagementService::GetStorageNodeInfo(mansvc_17_5_0__GetStorageNodeInfoRequest* request,
                                              mansvc_17_5_0__GetStorageNodeInfoResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    const std::optional<FakeStorageNode> node =
        request == nullptr ? std::nullopt : m_cloud.StorageNode(request->storageNodeId);
    if (!node) {
        // The same 3101 fault as the update operations, for an unknown node or a null request.
        return ServiceFault(3101, "Storage node not found.");
    }
    FillNode(*node, response.storageNodeInfo);
    return Answer(m_user);
}

int FakeManagementService::EnumeratePartners(mansvc_13_2_0__EnumeratePartnersRequest* request,
                                             mansvc_16_9_0__EnumeratePartnersResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    // Lists the direct children of parent; with fetchRecursively it lists every partner in the
    // cloud except parent itself, even partners that are not below it.
    const int parent = request != nullptr ? request->parentPartnerId : 0;
    for (const FakePartner& partner : m_cloud.Partners()) {
        if (partner.parentId == parent || (request != nullptr && request->fetchRecursively && partner.id != parent)) {
            mansvc_16_9_0__PartnerInfo info;
            FillPartner(partner, info);
            response.partners.partnerInfo.push_back(info);
        }
    }
    return Answer(m_user);
}

int FakeManagementService::GetPartnerInfoById(mansvc__GetPartnerInfoByIdRequest* request,
                                              mansvc_16_9_0__GetPartnerInfoByIdResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    const std::optional<FakePartner> partner =
        request == nullptr ? std::nullopt : m_cloud.Partner(request->id);
    if (!partner) {
        return ServiceFault(2001, "Partner not found.");
    }
    FillPartner(*partner, response.partnerInfo);
    return Answer(m_user);
}

int FakeManagementService::EnumerateProducts(mansvc__EnumerateProductsRequest* /*request*/,
                                             mansvc_13_2_2__EnumerateProductsResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    // The request is ignored: every product in the cloud is listed.
    for (const FakeProduct& product : m_cloud.Products()) {
        mansvc__ProductInfo info;
        info.id = product.id;
        info.name = product.name;
        info.partnerId = product.partnerId;
        response.products.productInfo.push_back(info);
    }
    return Answer(m_user);
}

int FakeManagementService::EnumerateCustomColumns(mansvc__EnumerateCustomColumnsRequest* request,
                                                  mansvc__EnumerateCustomColumnsResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    for (const FakeCustomColumn& column : m_cloud.CustomColumns(request != nullptr ? request->partnerId : 0)) {
        mansvc__CustomColumnInfo info;
        info.id = soap_new_int(soap);
        *info.id = column.id;
        info.partnerId = column.partnerId;
        // Every column is reported as text, whatever values it holds.
        info.valueType = soap_new_mansvc__ColumnFieldType(soap);
        *info.valueType = mansvc__ColumnFieldType__String;
        info.name = soap_new_std__string(soap);
        *info.name = column.name;
        response.customColumns.column.push_back(info);
    }
    return Answer(m_user);
}

int FakeManagementService::UpdateAccountCustomColumnValuesById(
    mansvc__UpdateAccountCustomColumnValuesByIdRequest* request, mansvc__EmptyResponse& /*response*/) {
    if (const int fault = Admit()) {
        return fault;
    }
    // The account is looked up by id here, by name in UpdateAccountCustomColumnValues.
    if (request == nullptr || !m_cloud.AccountById(request->accountId)) {
        return ServiceFault(3001, "Account not found.");
    }
    std::map<int, std::string> values;
    for (const mansvc__CustomColumnValue& value : request->customColumnValues.columnValue) {
        bool known = false;
        // Columns are checked against the partner of the logged-in user, not of the account; the
        // first unknown one answers 3201 before anything is stored, so a failed call changes no
        // value.
        for (const FakeCustomColumn& column : m_cloud.CustomColumns(m_user.partnerId)) {
            known = known || column.id == value.customColumnId;
        }
        if (!known) {
            return ServiceFault(3201, "Custom column " + std::to_string(value.customColumnId) + " not found.");
        }
        // A column named twice in one request keeps the later value.
        values[value.customColumnId] = value.value;
    }
    m_cloud.SetCustomColumnValues(request->accountId, values);
    return Answer(m_user);
}

int FakeManagementService::UpdateAccountCustomColumnValues(mansvc__UpdateAccountCustomColumnValuesRequest* request,
                                                           mansvc__EmptyResponse& /*response*/) {
    if (const int fault = Admit()) {
        return fault;
    }
    // Only checks that the account exists; the values are not stored.
    if (request == nullptr || !m_cloud.AccountByName(request->accountName)) {
        return ServiceFault(3001, "Account not found.");
    }
    return Answer(m_user);
}

int FakeManagementService::EnumerateAccountStatistics(mansvc_15_0_0__EnumerateAccountStatisticsRequest* request,
                                                      mansvc_16_7_1__EnumerateAccountStatisticsResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    // A null request lists the accounts of partner 0; totals are added only when there is a
    // request.
    FillStatistics(request != nullptr ? request->query.partnerId : 0, response.accountStatistics);
    if (request != nullptr) {
        FillTotals(request->query.filter, request->query.totals, response.totalStatistics);
    }
    return Answer(m_user);
}

int FakeManagementService::EnumerateAccountHistoryStatistics(
    mansvc__EnumerateAccountHistoryStatisticsRequest* request,
    mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse& response) {
    if (const int fault = Admit()) {
        return fault;
    }
    // History rows are the same current rows, and no totals are sent.
    FillStatistics(request != nullptr ? request->query.partnerId : 0, response.accountStatistics);
    return Answer(m_user);
}

// One row per account of the partner, carrying its name as the one column.
void FakeManagementService::FillStatistics(int partnerId, mansvc_16_7_1__ArrayOfAccountStatisticsInfo& statistics) {
    // After the AccountName pair come the account's own statistics, in the sorted order of their
    // column codes, e.g. codes "US" and "AB" go out as AccountName, AB, US.
    for (const FakeAccount& account : m_cloud.Accounts(partnerId)) {
        mansvc_16_7_1__AccountStatisticsInfo row;
        row.accountId = soap_new_int(soap);
        *row.accountId = account.id;
        row.partnerId = soap_new_int(soap);
        *row.partnerId = account.partnerId;
        mansvc__PairOfStrings name;
        name.first = "AccountName";
        name.second = account.name;
        row.accountStatisticsInfoItem.pair.push_back(name);
        for (const auto& [code, value] : account.statistics) {
            mansvc__PairOfStrings item;
            item.first = code;
            item.second = value;
            row.accountStatisticsInfoItem.pair.push_back(item);
        }
        statistics.accountStatisticsInfo.push_back(row);
    }
}

// The totals asked for that the cloud holds for the query's filter.
void FakeManagementService::FillTotals(const std::string& filter, const mansvc__ArrayOfStrings& wanted,
                                       mansvc__TotalStatisticsInfo& totals) {
    // Totals follow the order the request asks for them; an expression the cloud holds no value
    // for under this filter is left out, and one asked twice appears twice.
    const std::map<std::string, std::string> known = m_cloud.StatisticsTotals(filter);
    for (const std::string& expression : wanted.string) {
        const auto found = known.find(expression);
        if (found != known.end()) {
            mansvc__PairOfStrings item;
            item.first = expression;
            item.second = found->second;
            totals.totalStatisticsInfoItem.pair.push_back(item);
        }
    }
}

void FakeManagementService::FillNode(const FakeStorageNode& node, mansvc_15_7_0__StorageNodeInfo& info) {
    info.id = node.id;
    info.locationId = node.locationId;
    info.storageId = node.storageId;
    info.name = node.name;
    info.family = node.family;
    info.user = node.user;
    info.password = node.password;
    info.host = node.host;
    info.path = node.path;
    info.gatewayHost = node.gatewayHost;
    // An empty gateway host or certificate is left absent rather than sent as an empty string.
    if (!node.httpGatewayHost.empty()) {
        info.httpGatewayHost = soap_new_std__string(soap);
        *info.httpGatewayHost = node.httpGatewayHost;
    }
    info.state = node.state;
    info.usedStorage = node.usedStorage;
    info.totalStorage = node.totalStorage;
    // Every node is reported operable, whatever its state.
    info.modeInfo.mode = mansvc__StorageNodeMode__Operable;
    if (!node.certificate.empty()) {
        info.certificateInfo = soap_new_mansvc__StorageNodeCertificateInfo(soap);
        info.certificateInfo->certificate = soap_new_std__string(soap);
        *info.certificateInfo->certificate = node.certificate;
    }
}

void FakeManagementService::FillPartner(const FakePartner& partner, mansvc_16_9_0__PartnerInfo& info) {
    // The optional pointer fields are allocated in the soap context; the level is the stored
    // number cast straight to the enum, the default 5 included, and every partner is reported in
    // production.
    info.id = soap_new_int(soap);
    *info.id = partner.id;
    info.parentId = soap_new_int(soap);
    *info.parentId = partner.parentId;
    info.name = soap_new_std__string(soap);
    *info.name = partner.name;
    info.level = soap_new_mansvc_16_9_0__PartnerLevel(soap);
    *info.level = static_cast<mansvc_16_9_0__PartnerLevel>(partner.level);
    info.state = soap_new_mansvc__PartnerState(soap);
    *info.state = mansvc__PartnerState__InProduction;
    info.locationId = soap_new_int(soap);
    *info.locationId = partner.locationId;
}
