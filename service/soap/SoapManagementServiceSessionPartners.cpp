/*
 * Implements the partner lifecycle and lookup operations of SoapManagementServiceSession: state
 * changes and state history, partner listings, single-partner lookups, and adding, modifying and
 * removing partners. Each implemented method creates its own context with CreateResultContext,
 * fills a request struct from its arguments, and runs MakeSoapCall with the proxy method, an
 * operation name and a Reading or Changing kind. List methods make that call at once into a
 * heap-allocated response. They then move both the context and the response into a
 * SoapResultIterator, along with an accessor for the repeated element and an item converter.
 * Several methods always throw NotImplementedException and send nothing.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapPartnerConverters.h"
#include "service/soap/SoapPartnerInfoConverters.h"
#include "service/soap/SoapPartnerWriteConverters.h"
#include "service/soap/SoapResultIterator.h"

// Applies a state action to a partner and returns the resulting state as the number
// PartnerStateNumberFromSoap derives from newPartnerState, not as an enum.
int32_t SoapManagementServiceSession::ChangePartnerState(int32_t partnerId, PartnerAction::Enum action,
                                                         const std::string& reason) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__ChangePartnerStateRequest request;
    request.partnerId = partnerId;
    // The model action is mapped by PartnerActionToSoap, and the reason text is copied unchanged,
    // so an empty reason is sent as empty.
    request.action = PartnerActionToSoap(action);
    request.reason = reason;
    mansvc__ChangePartnerStateResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__ChangePartnerStateRequest* r,
           mansvc__ChangePartnerStateResponse& s) { return proxy.ChangePartnerState(r, s); },
        "ChangePartnerState", SoapCallKind::Changing, &request, response);
    return PartnerStateNumberFromSoap(response.newPartnerState);
}

// Lists the defined state transitions. The shared empty request type is used because the operation
// takes no arguments.
std::unique_ptr<IForwardIterator<PartnerStateTransitionInfo>> SoapManagementServiceSession::EnumeratePartnerStateTransitions() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EmptyRequest request;
    // The response is heap-allocated so that, once filled, its ownership can pass to the iterator.
    // The accessor returns a reference into it, so it has to live as long as the iterator does.
    auto response = std::make_unique<mansvc__EnumeratePartnerStateTransitionsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EmptyRequest* r,
           mansvc__EnumeratePartnerStateTransitionsResponse& s) { return proxy.EnumeratePartnerStateTransitions(r, s); },
        "EnumeratePartnerStateTransitions", SoapCallKind::Reading, &request, *response);
    // Both the context and the response move into the iterator, and this method does not touch
    // either afterward. PartnerStateTransitionFromSoap converts each stateTransitionInfo entry.
    return std::make_unique<SoapResultIterator<PartnerStateTransitionInfo, mansvc__EnumeratePartnerStateTransitionsResponse,
                                               mansvc__PartnerStateTransitionInfo>>(
        std::move(context), std::move(response),
        [](const mansvc__EnumeratePartnerStateTransitionsResponse& r)
            -> const std::vector<mansvc__PartnerStateTransitionInfo>& {
            return r.partnerStateTransitions.stateTransitionInfo;
        },
        &PartnerStateTransitionFromSoap);
}

namespace {

// Both period listings answer with the same record list.
template <typename Response>
std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>> PartnerStatesIterator(
    std::unique_ptr<SoapClientContext> context, std::unique_ptr<Response> response) {
    // Any Response used here must have partnersStates.stateRecord holding
    // mansvc_13_2_0__partnerStateChangeRecord items, or the accessor will not compile. Both period
    // listings below meet this.
    return std::make_unique<
        SoapResultIterator<PartnerStateChangeRecord, Response, mansvc_13_2_0__partnerStateChangeRecord>>(
        std::move(context), std::move(response),
        [](const Response& r) -> const std::vector<mansvc_13_2_0__partnerStateChangeRecord>& {
            return r.partnersStates.stateRecord;
        },
        &PartnerStateChangeFromSoap);
}

}  // namespace

// Lists partner state change records between two times, each sent as whole seconds. The response
// is filled before the iterator is built, so the SOAP call has finished by the time this method
// returns.
std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>> SoapManagementServiceSession::EnumeratePartnerStatesByPeriod(
    UnixTime startTime, UnixTime endTime) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__EnumeratePartnerStatesByPeriodRequest request;
    request.startTime = static_cast<common__DateTime>(startTime.Seconds());
    request.endTime = static_cast<common__DateTime>(endTime.Seconds());
    auto response = std::make_unique<mansvc_13_2_0__EnumeratePartnerStatesByPeriodResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_2_0__EnumeratePartnerStatesByPeriodRequest* r,
           mansvc_13_2_0__EnumeratePartnerStatesByPeriodResponse& s) {
            return proxy.EnumeratePartnerStatesByPeriod(r, s);
        },
        "EnumeratePartnerStatesByPeriod", SoapCallKind::Reading, &request, *response);
    // Ownership of the context and response passes through the shared PartnerStatesIterator
    // helper, the same path EnumerateUniquePartnerStatesByPeriod takes.
    return PartnerStatesIterator(std::move(context), std::move(response));
}

// Same shape as EnumeratePartnerStatesByPeriod, with its own request, response and operation name.
// On this side the two listings differ only in those types and the name.
std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>>
SoapManagementServiceSession::EnumerateUniquePartnerStatesByPeriod(UnixTime startTime, UnixTime endTime) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_0__EnumerateUniquePartnerStatesByPeriodRequest request;
    request.startTime = static_cast<common__DateTime>(startTime.Seconds());
    request.endTime = static_cast<common__DateTime>(endTime.Seconds());
    auto response = std::make_unique<mansvc_13_5_0__EnumerateUniquePartnerStatesByPeriodResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_5_0__EnumerateUniquePartnerStatesByPeriodRequest* r,
           mansvc_13_5_0__EnumerateUniquePartnerStatesByPeriodResponse& s) {
            return proxy.EnumerateUniquePartnerStatesByPeriod(r, s);
        },
        "EnumerateUniquePartnerStatesByPeriod", SoapCallKind::Reading, &request, *response);
    return PartnerStatesIterator(std::move(context), std::move(response));
}

// Always throws NotImplementedException; partnerId is unnamed because it is never read.
std::unique_ptr<IForwardIterator<PartnerInfo>> SoapManagementServiceSession::EnumerateAncestorPartners(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAncestorPartners");
}

// Lists partners under parentPartnerId, limited to the fields the caller asks for.
// fetchRecursively is copied into the request unchanged.
std::unique_ptr<IForwardIterator<PartnerInfo>> SoapManagementServiceSession::EnumeratePartners(
    int32_t parentPartnerId, bool fetchRecursively, const PartnerFieldSet& fields) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__EnumeratePartnersRequest request;
    request.parentPartnerId = parentPartnerId;
    request.fetchRecursively = fetchRecursively;
    // PartnerFieldsToSoap is given the context, so the field list can only be built after
    // CreateResultContext has run.
    request.fields = PartnerFieldsToSoap(fields, *context);
    auto response = std::make_unique<mansvc_16_9_0__EnumeratePartnersResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_2_0__EnumeratePartnersRequest* r,
           mansvc_16_9_0__EnumeratePartnersResponse& s) { return proxy.EnumeratePartners(r, s); },
        "EnumeratePartners", SoapCallKind::Reading, &request, *response);
    // PartnerInfoFromSoap turns each partners.partnerInfo entry into a PartnerInfo. GetPartnerInfo
    // and GetPartnerInfoById use the same converter, so listed and looked-up partners come out in
    // the same shape.
    return std::make_unique<
        SoapResultIterator<PartnerInfo, mansvc_16_9_0__EnumeratePartnersResponse, mansvc_16_9_0__PartnerInfo>>(
        std::move(context), std::move(response),
        [](const mansvc_16_9_0__EnumeratePartnersResponse& r) -> const std::vector<mansvc_16_9_0__PartnerInfo>& {
            return r.partners.partnerInfo;
        },
        &PartnerInfoFromSoap);
}

// Lists partners as of the given moment, sent as whole seconds. Unlike EnumeratePartners, it sends
// no field selection.
std::unique_ptr<IForwardIterator<PartnerInfo>> SoapManagementServiceSession::EnumeratePartnersAtTime(
    int32_t parentPartnerId, bool fetchRecursively, UnixTime time) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__EnumeratePartnersAtTimeRequest request;
    request.parentPartnerId = parentPartnerId;
    request.fetchRecursively = fetchRecursively;
    request.time = static_cast<common__DateTime>(time.Seconds());
    auto response = std::make_unique<mansvc_16_9_0__EnumeratePartnersAtTimeResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_2_0__EnumeratePartnersAtTimeRequest* r,
           mansvc_16_9_0__EnumeratePartnersAtTimeResponse& s) { return proxy.EnumeratePartnersAtTime(r, s); },
        "EnumeratePartnersAtTime", SoapCallKind::Reading, &request, *response);
    return std::make_unique<
        SoapResultIterator<PartnerInfo, mansvc_16_9_0__EnumeratePartnersAtTimeResponse, mansvc_16_9_0__PartnerInfo>>(
        std::move(context), std::move(response),
        [](const mansvc_16_9_0__EnumeratePartnersAtTimeResponse& r)
            -> const std::vector<mansvc_16_9_0__PartnerInfo>& { return r.partners.partnerInfo; },
        &PartnerInfoFromSoap);
}

// Lists partners removed under parentPartnerId between startTime and endTime, and converts each
// entry into a RemovedPartnerInfo with RemovedPartnerInfoFromSoap.
std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> SoapManagementServiceSession::EnumerateRemovedPartners(
    int32_t parentPartnerId, UnixTime startTime, UnixTime endTime) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_12_0__EnumerateRemovedPartnersRequest request;
    request.parentPartnerId = parentPartnerId;
    request.startTime = static_cast<common__DateTime>(startTime.Seconds());
    request.endTime = static_cast<common__DateTime>(endTime.Seconds());
    auto response = std::make_unique<mansvc_16_9_0__EnumerateRemovedPartnersResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_15_12_0__EnumerateRemovedPartnersRequest* r,
           mansvc_16_9_0__EnumerateRemovedPartnersResponse& s) { return proxy.EnumerateRemovedPartners(r, s); },
        "EnumerateRemovedPartners", SoapCallKind::Reading, &request, *response);
    return std::make_unique<SoapResultIterator<RemovedPartnerInfo, mansvc_16_9_0__EnumerateRemovedPartnersResponse,
                                               mansvc_16_9_0__RemovedPartnerInfo>>(
        std::move(context), std::move(response),
        [](const mansvc_16_9_0__EnumerateRemovedPartnersResponse& r)
            -> const std::vector<mansvc_16_9_0__RemovedPartnerInfo>& { return r.partners.partnerInfo; },
        &RemovedPartnerInfoFromSoap);
}

// Returns the root partner's name exactly as the response holds it. The request has no fields to
// fill.
std::string SoapManagementServiceSession::GetRootPartnerName() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetRootPartnerNameRequest request;
    mansvc__GetRootPartnerNameResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetRootPartnerName(r, s); },
        "GetRootPartnerName", SoapCallKind::Reading, &request, response);
    return response.rootPartnerName;
}

// Looks a partner up by name. The response's partnerInfo is converted as a whole by the same
// PartnerInfoFromSoap used for listings.
PartnerInfo SoapManagementServiceSession::GetPartnerInfo(const std::string& name) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetPartnerInfoRequest request;
    request.name = name;
    mansvc_16_9_0__GetPartnerInfoResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetPartnerInfo(r, s); },
        "GetPartnerInfo", SoapCallKind::Reading, &request, response);
    return PartnerInfoFromSoap(response.partnerInfo);
}

// Same as GetPartnerInfo, but keyed by partnerId, which goes in the request's id field.
PartnerInfo SoapManagementServiceSession::GetPartnerInfoById(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetPartnerInfoByIdRequest request;
    request.id = partnerId;
    mansvc_16_9_0__GetPartnerInfoByIdResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetPartnerInfoById(r, s); },
        "GetPartnerInfoById", SoapCallKind::Reading, &request, response);
    return PartnerInfoFromSoap(response.partnerInfo);
}

// Always throws NotImplementedException; lookups here are served only by name or by id.
PartnerInfo SoapManagementServiceSession::GetPartnerInfoByUid(const std::string& /*partnerUid*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerInfoByUid");
}

// Adding a partner; the request is the same for both operations.
int32_t SoapManagementServiceSession::AddPartner(const PartnerInfo& partnerInfo, bool createDefaultAccount) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_9_0__AddPartnerRequest request;
    // PartnerInfoToSoap is given the raw context pointer, so the context has to be created before
    // the partner data can be converted.
    request.partnerInfo = PartnerInfoToSoap(partnerInfo, context.get());
    request.createDefaultAccount = createDefaultAccount;
    mansvc__AddPartnerResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddPartner(r, s); },
        "AddPartner", SoapCallKind::Changing, &request, response);
    // Returns the id found in the response; createDefaultAccount is sent unchanged.
    return response.partnerId;
}

// Adds a partner like AddPartner, but through the AddPartnerEx operation, whose response also
// carries a reset-password URL.
int32_t SoapManagementServiceSession::AddPartnerEx(const PartnerInfo& partnerInfo, bool createDefaultAccount,
                                                   std::string& resetPasswordUrl) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_9_0__AddPartnerRequest request;
    request.partnerInfo = PartnerInfoToSoap(partnerInfo, context.get());
    request.createDefaultAccount = createDefaultAccount;
    mansvc_17_5_0__AddPartnerExResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddPartnerEx(r, s); },
        "AddPartnerEx", SoapCallKind::Changing, &request, response);
    // The out-parameter is assigned only after MakeSoapCall returns, so if the call throws, the
    // caller's string keeps its previous content.
    resetPasswordUrl = response.resetPasswordUrl;
    return response.partnerId;
}

// Sends the full converted PartnerInfo plus the forceRemoveCustomColumnValuesInOldScope flag
// unchanged. The empty response is filled and then discarded.
void SoapManagementServiceSession::ModifyPartner(const PartnerInfo& partnerInfo,
                                                 bool forceRemoveCustomColumnValuesInOldScope) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_9_0__ModifyPartnerRequest request;
    request.partnerInfo = PartnerInfoToSoap(partnerInfo, context.get());
    request.forceRemoveCustomColumnValuesInOldScope = forceRemoveCustomColumnValuesInOldScope;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ModifyPartner(r, s); },
        "ModifyPartner", SoapCallKind::Changing, &request, response);
}

// Removes a partner by id in one Changing call. The response is empty, so no confirmation value is
// returned to the caller.
void SoapManagementServiceSession::RemovePartner(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemovePartnerRequest request;
    request.partnerId = partnerId;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.RemovePartner(r, s); },
        "RemovePartner", SoapCallKind::Changing, &request, response);
}

// Always throws NotImplementedException and ignores every argument.
PartnerTreeNode SoapManagementServiceSession::GetPartnerTree(int32_t /*partnerId*/, const PartnerFieldSet& /*fields*/,
                                                             const std::string& /*filter*/, int32_t /*childrenLimit*/,
                                                             const PartnerFilter& /*partnerFilter*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerTree");
}

// Always throws NotImplementedException; the range and filter are never read.
PartnerTreeNode SoapManagementServiceSession::EnumerateChildPartners(int32_t /*partnerId*/,
                                                                     const PartnerFieldSet& /*fields*/,
                                                                     const ListRange& /*range*/,
                                                                     const PartnerFilter& /*partnerFilter*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateChildPartners");
}

// Always throws NotImplementedException and creates no context.
std::unique_ptr<IForwardIterator<PartnerHistoryEntry>> SoapManagementServiceSession::GetPartnerInfoHistory(
    int32_t /*partnerId*/, const PartnerFieldSet& /*fields*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerInfoHistory");
}

// Resets the partner's feature restrictions in one Changing call. The response is filled, but
// nothing from it is used.
void SoapManagementServiceSession::ResetFeaturesRestrictions(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_0__ResetFeaturesRestrictionsRequest request;
    request.partnerId = partnerId;
    mansvc_13_5_0__ResetFeaturesRestrictionsResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ResetFeaturesRestrictions(r, s); },
        "ResetFeaturesRestrictions", SoapCallKind::Changing, &request, response);
}

// Always throws NotImplementedException; the property is never sent.
void SoapManagementServiceSession::RegisterExternalPartnerProperty(const RegisterPartnerProperty& /*partnerProperty*/) {
    throw NotImplementedException("SoapManagementServiceSession::RegisterExternalPartnerProperty");
}

// Always throws NotImplementedException, so no uid string is ever returned.
std::string SoapManagementServiceSession::RegeneratePartnerUid(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RegeneratePartnerUid");
}

// Always throws NotImplementedException instead of returning a bool, so callers never get a false
// default.
bool SoapManagementServiceSession::IsDoubleCheckAvailable(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::IsDoubleCheckAvailable");
}

// Always throws NotImplementedException instead of returning a bool.
bool SoapManagementServiceSession::IsDirectDebtorPartner(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::IsDirectDebtorPartner");
}

// Always throws NotImplementedException. GetPartnerDetalizationData is the implemented call that
// takes the same partner, date and detail flag.
std::unique_ptr<IForwardIterator<DetailedPartnerInfo>> SoapManagementServiceSession::EnumerateDetailedPartnerInfo(
    int32_t /*partnerId*/, UnixTime /*date*/, bool /*withDetailedStatistics*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateDetailedPartnerInfo");
}
