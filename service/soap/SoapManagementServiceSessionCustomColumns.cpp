/*
 * Reads, adds, changes and removes custom column definitions, lists a partner's columns, and reads
 * and updates the custom column values of one account. Each method makes a fresh context and one
 * MakeSoapCall. The lookups convert their local response before returning, while
 * EnumerateCustomColumns moves a heap-allocated response and the context into a
 * SoapResultIterator. Column definitions are converted to the wire with the call's context; values
 * are converted without it.
 */
#include "service/soap/SoapCustomColumnConverters.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapResultIterator.h"

// On success returns the converted column; if MakeSoapCall rethrows, nothing is converted.
CustomColumnInfo SoapManagementServiceSession::GetCustomColumnInfoById(int32_t customColumnId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetCustomColumnInfoByIdRequest request;
    request.customColumnId = customColumnId;
    mansvc__GetCustomColumnInfoByIdResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetCustomColumnInfoByIdRequest* r,
           mansvc__GetCustomColumnInfoByIdResponse& s) { return proxy.GetCustomColumnInfoById(r, s); },
        "GetCustomColumnInfoById", SoapCallKind::Reading, &request, response);
    return CustomColumnInfoFromSoap(response.customColumnInfo);
}

// The new column's id comes from the reply; the caller's customColumn stays untouched.
int32_t SoapManagementServiceSession::AddCustomColumn(const CustomColumnInfo& customColumn) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__AddCustomColumnRequest request;
    request.customColumnInfo = CustomColumnInfoToSoap(customColumn, context.get());
    mansvc__AddCustomColumnResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__AddCustomColumnRequest* r, mansvc__AddCustomColumnResponse& s) {
            return proxy.AddCustomColumn(r, s);
        },
        "AddCustomColumn", SoapCallKind::Changing, &request, response);
    return response.customColumnId;
}

// The whole converted definition is sent; the reply is the shared empty response.
void SoapManagementServiceSession::ModifyCustomColumn(const CustomColumnInfo& customColumn) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__ModifyCustomColumnRequest request;
    request.customColumnInfo = CustomColumnInfoToSoap(customColumn, context.get());
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__ModifyCustomColumnRequest* r, mansvc__EmptyResponse& s) {
            return proxy.ModifyCustomColumn(r, s);
        },
        "ModifyCustomColumn", SoapCallKind::Changing, &request, response);
}

// Changing marks the removal as state-altering for the failure handlers that decide on retries.
void SoapManagementServiceSession::RemoveCustomColumn(int32_t customColumnId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveCustomColumnRequest request;
    request.customColumnId = customColumnId;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__RemoveCustomColumnRequest* r, mansvc__EmptyResponse& s) {
            return proxy.RemoveCustomColumn(r, s);
        },
        "RemoveCustomColumn", SoapCallKind::Changing, &request, response);
}

// Lists a partner's columns; the iterator owns the context and the response, so the column array
// its accessor returns by reference stays valid while the iterator lives.
std::unique_ptr<IForwardIterator<CustomColumnInfo>> SoapManagementServiceSession::EnumerateCustomColumns(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateCustomColumnsRequest request;
    request.partnerId = partnerId;
    // Heap-allocated so it can move into the iterator once it is filled.
    auto response = std::make_unique<mansvc__EnumerateCustomColumnsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateCustomColumnsRequest* r,
           mansvc__EnumerateCustomColumnsResponse& s) { return proxy.EnumerateCustomColumns(r, s); },
        "EnumerateCustomColumns", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<CustomColumnInfo, mansvc__EnumerateCustomColumnsResponse,
                                       mansvc__CustomColumnInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc__EnumerateCustomColumnsResponse& r) -> const std::vector<mansvc__CustomColumnInfo>& {
            return r.customColumns.column;
        },
        &CustomColumnInfoFromSoap);
}

// Fetches all custom column values of one account; the wire operation name carries a ById suffix
// that the method name drops.
CustomColumnValues SoapManagementServiceSession::GetAccountCustomColumnValues(int32_t accountId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetAccountCustomColumnValuesByIdRequest request;
    request.accountId = accountId;
    mansvc__GetAccountCustomColumnValuesByIdResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetAccountCustomColumnValuesByIdRequest* r,
           mansvc__GetAccountCustomColumnValuesByIdResponse& s) { return proxy.GetAccountCustomColumnValuesById(r, s); },
        "GetAccountCustomColumnValuesById", SoapCallKind::Reading, &request, response);
    // The response is a local, so the values are converted before it goes out of scope.
    return CustomColumnValuesFromSoap(response.customColumnValues);
}

// Sends values for one account; CustomColumnValuesToSoap takes no context, unlike the definition
// converters above.
void SoapManagementServiceSession::UpdateAccountCustomColumnValues(int32_t accountId,
                                                                   const CustomColumnValues& values) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__UpdateAccountCustomColumnValuesByIdRequest request;
    request.accountId = accountId;
    request.customColumnValues = CustomColumnValuesToSoap(values);
    mansvc__EmptyResponse response;
    // The operation name passed for tracing and failure handling is the wire name,
    // UpdateAccountCustomColumnValuesById.
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__UpdateAccountCustomColumnValuesByIdRequest* r,
           mansvc__EmptyResponse& s) { return proxy.UpdateAccountCustomColumnValuesById(r, s); },
        "UpdateAccountCustomColumnValuesById", SoapCallKind::Changing, &request, response);
}
