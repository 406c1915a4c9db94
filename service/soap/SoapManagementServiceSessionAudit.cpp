/*
 * Lists audit actions and the three kinds of audit type (entity, operation, result) from the
 * management service as forward iterators. Each method makes a fresh context, fills a request, and
 * runs the proxy call through MakeSoapCall, which retries failed attempts and rethrows when its
 * failure handlers give up. The response is heap-allocated and then moved, together with the
 * context, into a SoapResultIterator. That iterator is given a lambda that picks the wire array
 * out of the response and a function that converts each wire item. The call itself is finished
 * before the iterator exists.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapAuditConverters.h"
#include "service/soap/SoapResultIterator.h"

// Builds the filtered request, calls EnumerateAuditActions and returns an iterator over the
// converted actions. The request and response come from different wire versions (13_5_1 and
// 14_0_0), and the proxy lambda names both types.
std::unique_ptr<IForwardIterator<AuditActionInfo>> SoapManagementServiceSession::EnumerateAuditActions(
    const AuditActionInfo& actionInfo, UnixTime from, UnixTime to, int32_t countLimit, bool includeAllSubPartners,
    bool reverseOrder) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    // The converter gets the raw context pointer while the unique_ptr still owns it; the context
    // is moved away only at the return, so it outlives the call.
    mansvc_13_5_1__EnumerateAuditActionsRequest request =
        AuditActionsRequestToSoap(actionInfo, from, to, countLimit, includeAllSubPartners, reverseOrder, context.get());
    // Kept behind a unique_ptr so the filled response can be handed to the iterator along with the
    // context without copying it.
    auto response = std::make_unique<mansvc_14_0_0__EnumerateAuditActionsResponse>();
    // Reading is the kind the failure handlers see when they decide whether a failed attempt is
    // retried; if every attempt fails, MakeSoapCall rethrows and no iterator is made.
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__EnumerateAuditActionsRequest* r,
           mansvc_14_0_0__EnumerateAuditActionsResponse& s) { return proxy.EnumerateAuditActions(r, s); },
        "EnumerateAuditActions", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<AuditActionInfo, mansvc_14_0_0__EnumerateAuditActionsResponse,
                                        mansvc_14_0_0__AuditActionInfo>;
    // The iterator owns both the context and the response, so the array the accessor returns by
    // reference stays valid for as long as the iterator lives.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_14_0_0__EnumerateAuditActionsResponse& r)
            -> const std::vector<mansvc_14_0_0__AuditActionInfo>& { return r.auditActions.array; },
        &AuditActionInfoFromSoap);
}

// Takes no filter: the request is sent default-constructed, and the entity types in the reply are
// converted by the shared AuditTypeFromSoap template.
std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>>
SoapManagementServiceSession::EnumerateAuditActionEntityTypes() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_1__EnumerateAuditActionEntityTypesRequest request;
    auto response = std::make_unique<mansvc_13_5_1__EnumerateAuditActionEntityTypesResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__EnumerateAuditActionEntityTypesRequest* r,
           mansvc_13_5_1__EnumerateAuditActionEntityTypesResponse& s) {
            return proxy.EnumerateAuditActionEntityTypes(r, s);
        },
        "EnumerateAuditActionEntityTypes", SoapCallKind::Reading, &request, *response);
    using Iterator =
        SoapResultIterator<AuditActionEntityTypeInfo, mansvc_13_5_1__EnumerateAuditActionEntityTypesResponse,
                           mansvc_13_5_1__AuditActionEntityTypeInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_13_5_1__EnumerateAuditActionEntityTypesResponse& r)
            -> const std::vector<mansvc_13_5_1__AuditActionEntityTypeInfo>& {
            return r.auditActionEntityTypes.AuditActionEntityTypeInfos;
        },
        &AuditTypeFromSoap<AuditActionEntityTypeInfo, mansvc_13_5_1__AuditActionEntityTypeInfo>);
}

// Same shape as the entity-type listing, with the operation-type wire types and array.
std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>>
SoapManagementServiceSession::EnumerateAuditActionOperationTypes() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_1__EnumerateAuditActionOperationTypesRequest request;
    auto response = std::make_unique<mansvc_13_5_1__EnumerateAuditActionOperationTypesResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__EnumerateAuditActionOperationTypesRequest* r,
           mansvc_13_5_1__EnumerateAuditActionOperationTypesResponse& s) {
            return proxy.EnumerateAuditActionOperationTypes(r, s);
        },
        "EnumerateAuditActionOperationTypes", SoapCallKind::Reading, &request, *response);
    using Iterator =
        SoapResultIterator<AuditActionOperationTypeInfo, mansvc_13_5_1__EnumerateAuditActionOperationTypesResponse,
                           mansvc_13_5_1__AuditActionOperationTypeInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_13_5_1__EnumerateAuditActionOperationTypesResponse& r)
            -> const std::vector<mansvc_13_5_1__AuditActionOperationTypeInfo>& {
            return r.auditActionOperationTypes.AuditActionOperationTypeInfos;
        },
        &AuditTypeFromSoap<AuditActionOperationTypeInfo, mansvc_13_5_1__AuditActionOperationTypeInfo>);
}

// Same shape again for result types; only the wire types, the proxy method and the array name
// change.
std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>>
SoapManagementServiceSession::EnumerateAuditActionResultTypes() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_1__EnumerateAuditActionResultTypesRequest request;
    auto response = std::make_unique<mansvc_13_5_1__EnumerateAuditActionResultTypesResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_1__EnumerateAuditActionResultTypesRequest* r,
           mansvc_13_5_1__EnumerateAuditActionResultTypesResponse& s) {
            return proxy.EnumerateAuditActionResultTypes(r, s);
        },
        "EnumerateAuditActionResultTypes", SoapCallKind::Reading, &request, *response);
    using Iterator =
        SoapResultIterator<AuditActionResultTypeInfo, mansvc_13_5_1__EnumerateAuditActionResultTypesResponse,
                           mansvc_13_5_1__AuditActionResultTypeInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_13_5_1__EnumerateAuditActionResultTypesResponse& r)
            -> const std::vector<mansvc_13_5_1__AuditActionResultTypeInfo>& {
            return r.auditActionResultTypes.AuditActionResultTypeInfos;
        },
        &AuditTypeFromSoap<AuditActionResultTypeInfo, mansvc_13_5_1__AuditActionResultTypeInfo>);
}
