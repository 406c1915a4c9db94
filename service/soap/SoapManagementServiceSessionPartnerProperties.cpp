/*
 * Implements the partner-property operations of SoapManagementServiceSession by turning each
 * model-level call into one management-service SOAP request. Every method creates its own context
 * with CreateResultContext and fills a request struct from its arguments, converting model types
 * through the included converter helpers. Single-value methods then run MakeSoapCall with the
 * proxy method, an operation name and a Reading or Changing kind, and convert the filled response.
 * List methods instead give the context, request and call lambda to SoapSessionList, together with
 * an accessor for the repeated element and an item converter, and return the IForwardIterator it
 * yields. Two methods always throw NotImplementedException.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "model/Editions.h"
#include "service/soap/SoapWireValueSupport.h"
#include "service/soap/SoapPartnerPropertyConverters.h"
#include "service/soap/SoapSessionListSupport.h"

// Reads one partner URL of the given type and returns the response's url field as it stands, with
// no conversion on this side.
std::string SoapManagementServiceSession::GetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetPartnerUrlRequest request;
    request.partnerId = partnerId;
    // The enum goes through SoapWireEnumToSoap with PartnerUrlType::Undefined,
    // PartnerUrlType::SharedQuoteModel and a label. SetPartnerUrl passes the same three, so both
    // methods convert a given URL type the same way.
    request.urlType = SoapWireEnumToSoap<mansvc__PartnerUrlType>(urlType, PartnerUrlType::Undefined,
                                                                 PartnerUrlType::SharedQuoteModel, "partner URL type");
    mansvc__GetPartnerUrlResponse response;
    // Marked Reading because it only fetches. The lambda adapts MakeSoapCall's generic proxy,
    // request and response shape to the proxy's GetPartnerUrl.
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetPartnerUrl(r, s); },
        "GetPartnerUrl", SoapCallKind::Reading, &request, response);
    return response.url;
}

// Writes one partner URL. The response carries nothing used here and exists only because
// MakeSoapCall needs an object to fill.
void SoapManagementServiceSession::SetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType,
                                                 const std::string& url) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__SetPartnerUrlRequest request;
    request.partnerId = partnerId;
    request.urlType = SoapWireEnumToSoap<mansvc__PartnerUrlType>(urlType, PartnerUrlType::Undefined,
                                                                 PartnerUrlType::SharedQuoteModel, "partner URL type");
    request.url = url;
    mansvc__SetPartnerUrlResponse response;
    // Changing kind, as for every setter in this file, because this call alters stored partner
    // data rather than reading it.
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.SetPartnerUrl(r, s); },
        "SetPartnerUrl", SoapCallKind::Changing, &request, response);
}

// Lists all URLs stored for a partner. The context is moved into SoapSessionList, so this method
// keeps no handle on it once the list is built.
std::unique_ptr<IForwardIterator<PartnerUrlInfo>> SoapManagementServiceSession::EnumeratePartnerUrls(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumeratePartnerUrlsRequest request;
    request.partnerId = partnerId;
    // The accessor returns a reference to the response's urls.url vector rather than a copy, and
    // PartnerUrlFromSoap is passed as the item converter producing PartnerUrlInfo values.
    return SoapSessionList<PartnerUrlInfo, mansvc__EnumeratePartnerUrlsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumeratePartnerUrls(r, s); },
        "EnumeratePartnerUrls",
        [](const mansvc__EnumeratePartnerUrlsResponse& r) -> const auto& { return r.urls.url; }, &PartnerUrlFromSoap);
}

// Returns the currency string exactly as the response holds it. Nothing is validated or normalised
// here.
std::string SoapManagementServiceSession::GetPartnerPriceCurrency(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetPartnerPriceCurrencyRequest request;
    request.partnerId = partnerId;
    mansvc__GetPartnerPriceCurrencyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetPartnerPriceCurrency(r, s); },
        "GetPartnerPriceCurrency", SoapCallKind::Reading, &request, response);
    return response.currency;
}

// The currency string is copied into the request as given. Its format is not checked on this side,
// so an empty or malformed value still reaches MakeSoapCall.
void SoapManagementServiceSession::SetPartnerPriceCurrency(int32_t partnerId, const std::string& currency) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__SetPartnerPriceCurrencyRequest request;
    request.partnerId = partnerId;
    request.currency = currency;
    mansvc__SetPartnerPriceCurrencyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.SetPartnerPriceCurrency(r, s); },
        "SetPartnerPriceCurrency", SoapCallKind::Changing, &request, response);
}

// Stores one end-customer price for the partner. EndCustomerPriceToSoap builds the whole wire
// priceInfo from the model struct before MakeSoapCall runs.
void SoapManagementServiceSession::SetEndCustomerPrice(int32_t partnerId,
                                                       const EndCustomerPriceInfo& endCustomerPrice) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__SetEndCustomerPriceRequest request;
    request.partnerId = partnerId;
    request.priceInfo = EndCustomerPriceToSoap(endCustomerPrice);
    mansvc__SetEndCustomerPriceResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.SetEndCustomerPrice(r, s); },
        "SetEndCustomerPrice", SoapCallKind::Changing, &request, response);
}

// Lists a partner's end-customer prices through SoapSessionList. The accessor selects
// prices.endCustomerPrice, and EndCustomerPriceFromSoap converts each entry into
// EndCustomerPriceInfo.
std::unique_ptr<IForwardIterator<EndCustomerPriceInfo>> SoapManagementServiceSession::EnumerateEndCustomerPrices(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateEndCustomerPricesRequest request;
    request.partnerId = partnerId;
    return SoapSessionList<EndCustomerPriceInfo, mansvc__EnumerateEndCustomerPricesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateEndCustomerPrices(r, s); },
        "EnumerateEndCustomerPrices",
        [](const mansvc__EnumerateEndCustomerPricesResponse& r) -> const auto& { return r.prices.endCustomerPrice; },
        &EndCustomerPriceFromSoap);
}

// Reads one partner's advanced properties. The nested advancedPartnerPropertiesInfo of the
// response is converted as a whole by AdvancedPartnerPropertiesFromSoap.
AdvancedPartnerPropertiesInfo SoapManagementServiceSession::GetAdvancedPartnerProperties(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetAdvancedPartnerPropertiesRequest request;
    request.partnerId = partnerId;
    mansvc__GetAdvancedPartnerPropertiesResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetAdvancedPartnerProperties(r, s); },
        "GetAdvancedPartnerProperties", SoapCallKind::Reading, &request, response);
    return AdvancedPartnerPropertiesFromSoap(response.advancedPartnerPropertiesInfo);
}

// Sends the caller's advanced properties in one Changing call. The model struct is converted
// before MakeSoapCall, so nothing is sent unless AdvancedPartnerPropertiesToSoap returns.
void SoapManagementServiceSession::SetAdvancedPartnerProperties(
    int32_t partnerId, const AdvancedPartnerPropertiesInfo& advancedPartnerPropertiesInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__SetAdvancedPartnerPropertiesRequest request;
    request.partnerId = partnerId;
    request.advancedPartnerPropertiesInfo = AdvancedPartnerPropertiesToSoap(advancedPartnerPropertiesInfo);
    mansvc__SetAdvancedPartnerPropertiesResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.SetAdvancedPartnerProperties(r, s); },
        "SetAdvancedPartnerProperties", SoapCallKind::Changing, &request, response);
}

// Lists advanced properties below parentPartnerId. fetchRecursively is copied into the request
// unchanged, and this code does no tree walk of its own.
std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
SoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfos(int32_t parentPartnerId, bool fetchRecursively) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateAdvancedPartnerPropertiesRequest request;
    request.parentPartnerId = parentPartnerId;
    request.fetchRecursively = fetchRecursively;
    // Both this listing and the by-ids listing read
    // advancedPartnerProperties.AdvancedPartnerPropertiesInfo and share
    // AdvancedPartnerPropertiesWithIdFromSoap. They therefore yield the same item type from
    // differently shaped requests.
    return SoapSessionList<AdvancedPartnerPropertiesInfoWithId, mansvc__EnumerateAdvancedPartnerPropertiesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateAdvancedPartnerProperties(r, s); },
        "EnumerateAdvancedPartnerProperties",
        [](const mansvc__EnumerateAdvancedPartnerPropertiesResponse& r) -> const auto& {
            return r.advancedPartnerProperties.AdvancedPartnerPropertiesInfo;
        },
        &AdvancedPartnerPropertiesWithIdFromSoap);
}

// Selects partners by explicit ids instead of by a parent. Because partnerIds is a std::set, the
// ids are inserted in ascending order with no duplicates, and an empty set gives a request with no
// ids.
std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
SoapManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfosByPartnerIds(const std::set<int32_t>& partnerIds) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__EnumerateAdvancedPartnerPropertiesByPartnerIdsRequest request;
    request.partnerIds.insert(partnerIds.begin(), partnerIds.end());
    return SoapSessionList<AdvancedPartnerPropertiesInfoWithId,
                           mansvc_13_2_0__EnumerateAdvancedPartnerPropertiesByPartnerIdsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) {
            return proxy.EnumerateAdvancedPartnerPropertiesByPartnerIds(r, s);
        },
        "EnumerateAdvancedPartnerPropertiesByPartnerIds",
        [](const mansvc_13_2_0__EnumerateAdvancedPartnerPropertiesByPartnerIdsResponse& r) -> const auto& {
            return r.advancedPartnerProperties.AdvancedPartnerPropertiesInfo;
        },
        &AdvancedPartnerPropertiesWithIdFromSoap);
}

// Lists external properties for the given partners and returns them as PartnerInfo items rather
// than as a dedicated property type. The ids come from a std::set, so they are already sorted and
// unique.
std::unique_ptr<IForwardIterator<PartnerInfo>> SoapManagementServiceSession::EnumerateExternalPartnerProperties(
    const std::set<int32_t>& partnerIds) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_11_0__EnumerateExternalPartnerPropertiesRequest request;
    request.partnerId.insert(partnerIds.begin(), partnerIds.end());
    return SoapSessionList<PartnerInfo, mansvc_15_11_0__EnumerateExternalPartnerPropertiesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateExternalPartnerProperties(r, s); },
        "EnumerateExternalPartnerProperties",
        [](const mansvc_15_11_0__EnumerateExternalPartnerPropertiesResponse& r) -> const auto& {
            return r.externalPartnerPropertiesArray.externalPartnerProperties;
        },
        [](const mansvc_15_11_0__ExternalPartnerPropertiesInfoWithPartnerId& wire) {
            PartnerInfo partner;
            ExternalPartnerPropertiesWithIdFromSoap(wire, partner);
            return partner;
        });
}

// Always throws NotImplementedException. No context is created and nothing is sent; partnerId is
// left unnamed because it is never read.
std::unique_ptr<IForwardIterator<PartnerProperty>>
SoapManagementServiceSession::EnumerateInheritedExternalPartnerProperties(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateInheritedExternalPartnerProperties");
}

// Reads the users' login times for one partner through PartnerUsersLoginTimesFromSoap. The list
// variant below uses a different converter, PartnerUsersLoginFromSoap, for its items.
PartnerUsersLoginInfo SoapManagementServiceSession::GetPartnerUsersLoginTimes(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_11_0__GetPartnerUsersLoginTimesRequest request;
    request.partnerId = partnerId;
    mansvc_15_11_0__GetPartnerUsersLoginTimesResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetPartnerUsersLoginTimes(r, s); },
        "GetPartnerUsersLoginTimes", SoapCallKind::Reading, &request, response);
    return PartnerUsersLoginTimesFromSoap(response.partnerUsersLoginInfo);
}

// Batch form of GetPartnerUsersLoginTimes. All ids from the set go into a single request struct,
// and results are read from partnerUsersLoginTimesCollection.partnerUsersLoginInfo.
std::unique_ptr<IForwardIterator<PartnerUsersLoginInfo>> SoapManagementServiceSession::EnumeratePartnerUsersLoginTimes(
    const std::set<int32_t>& partnerIds) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_3_0__EnumeratePartnerUsersLoginTimesRequest request;
    request.partnerId.insert(partnerIds.begin(), partnerIds.end());
    return SoapSessionList<PartnerUsersLoginInfo, mansvc_16_3_0__EnumeratePartnerUsersLoginTimesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumeratePartnerUsersLoginTimes(r, s); },
        "EnumeratePartnerUsersLoginTimes",
        [](const mansvc_16_3_0__EnumeratePartnerUsersLoginTimesResponse& r) -> const auto& {
            return r.partnerUsersLoginTimesCollection.partnerUsersLoginInfo;
        },
        &PartnerUsersLoginFromSoap);
}

// Always throws NotImplementedException without creating a context or calling the proxy.
std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> SoapManagementServiceSession::EnumeratePartnerProperties() {
    throw NotImplementedException("SoapManagementServiceSession::EnumeratePartnerProperties");
}

// Lists a partner's features. The proxy operation and the name passed for it are
// EnumeratePartnerFeatures, not this method's name, so anything keyed on the operation name must
// use that one.
std::unique_ptr<IForwardIterator<FeatureInfo>> SoapManagementServiceSession::EnumerateFeatures(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumeratePartnerFeaturesRequest request;
    request.partnerId = partnerId;
    return SoapSessionList<FeatureInfo, mansvc__EnumeratePartnerFeaturesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumeratePartnerFeatures(r, s); },
        "EnumeratePartnerFeatures",
        [](const mansvc__EnumeratePartnerFeaturesResponse& r) -> const auto& { return r.features.featureInfo; },
        &FeatureInfoFromSoap);
}

// Copies the query's partner list and aggregate list into the request element by element, and
// converts From and To to whole seconds.
std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
SoapManagementServiceSession::EnumeratePartnerRangeAggregatedStatisticsHistory(
    const PartnerRangeAggregatedStatisticsHistoryQuery& query) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_14_0_0__EnumeratePartnerRangeAggregatedStatisticsHistoryRequest request;
    request.query.partners.assign(query.Partners.begin(), query.Partners.end());
    // A UnixTime is sent as its Seconds() value cast to common__DateTime, so the wire value is the
    // same count of seconds. For example, a From whose Seconds() is 3600 goes out as 3600.
    request.query.from = static_cast<common__DateTime>(query.From.Seconds());
    request.query.to = static_cast<common__DateTime>(query.To.Seconds());
    request.query.aggregates.assign(query.Aggregates.begin(), query.Aggregates.end());
    return SoapSessionList<AggregatedStatisticsHistoryInfoPerPartner,
                           mansvc_14_0_0__EnumeratePartnerRangeAggregatedStatisticsHistoryResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) {
            return proxy.EnumeratePartnerRangeAggregatedStatisticsHistory(r, s);
        },
        "EnumeratePartnerRangeAggregatedStatisticsHistory",
        [](const mansvc_14_0_0__EnumeratePartnerRangeAggregatedStatisticsHistoryResponse& r) -> const auto& {
            return r.partnerRangeAggregatedStatistics.partnerRangeAggregatedStatistics;
        },
        &PartnerAggregatedStatisticsFromSoap);
}

// Builds a statistics report for the listed partners. Unlike the other list methods here, every
// requested column is checked and converted to its string name before SoapSessionList is reached.
std::unique_ptr<IForwardIterator<PartnerStatistics>> SoapManagementServiceSession::ReportPartnerStatistics(
    const std::vector<int32_t>& partners, const std::vector<ReportStatisticsField::Enum>& fields, UnixTime from,
    UnixTime to) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_14_0_0__ReportPartnerStatisticsRequest request;
    request.query.partners.assign(partners.begin(), partners.end());
    // Columns keep the caller's order, and duplicates are not removed, since each field is pushed
    // as it comes.
    for (const ReportStatisticsField::Enum field : fields) {
        // A column the service does not know would only come back as an
        // error or an empty column.
        if (field <= ReportStatisticsField::Undefined || field >= ReportStatisticsField::Count) {
            // One bad value aborts the whole method: columns already pushed are discarded along
            // with the request, and the context is released by its unique_ptr. For example, fields
            // {Undefined} or {Count} both throw, while any value strictly between the two passes.
            ThrowSpecificException105(MessageStream() << "ReportPartnerStatistics: unknown report column " << field
                                                      << ".");
        }
        // Columns go on the wire as the names from ReportStatisticsFieldToString, not as enum
        // numbers.
        request.query.fields.push_back(ReportStatisticsFieldToString(field));
    }
    request.query.from = static_cast<common__DateTime>(from.Seconds());
    request.query.to = static_cast<common__DateTime>(to.Seconds());
    // Each perPartnerStatistics entry of the report becomes one PartnerStatistics through
    // PartnerStatisticsFromSoap.
    return SoapSessionList<PartnerStatistics, mansvc_14_0_0__ReportPartnerStatisticsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ReportPartnerStatistics(r, s); },
        "ReportPartnerStatistics",
        [](const mansvc_14_0_0__ReportPartnerStatisticsResponse& r) -> const auto& {
            return r.partnerStatisticsReport.perPartnerStatistics;
        },
        &PartnerStatisticsFromSoap);
}

// Fetches detalization content for one partner and date. The date is sent as whole seconds like
// the other UnixTime values in this file, and withDetailedStatistics is passed through unchanged.
std::string SoapManagementServiceSession::GetPartnerDetalizationData(int32_t partnerId, UnixTime date,
                                                                     bool withDetailedStatistics) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_0_1__GetPartnerDetalizationDataRequest request;
    request.partnerId = partnerId;
    request.date = static_cast<common__DateTime>(date.Seconds());
    request.withDetailedStatistics = withDetailedStatistics;
    mansvc_15_0_1__GetPartnerDetalizationDataResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetPartnerDetalizationData(r, s); },
        "GetPartnerDetalizationData", SoapCallKind::Reading, &request, response);
    // Handed on as the service sent it, not decoded.
    return response.content;
}
