/*
 * Adds and lists locations, regions and remote installation locations through the management
 * service's SOAP proxy. Every method opens its own result context. Additions convert the model
 * record with a converter that is handed that context, issue a Changing call and return the id
 * found in the reply. The lookup by name converts its single reply directly. Enumerations move the
 * context and a heap-allocated response into a SoapResultIterator, pairing an accessor that
 * returns the reply's item vector with a per-item converter.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapLocationConverters.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapResultIterator.h"
#include "service/soap/SoapStorageTopologyConverters.h"

int32_t SoapManagementServiceSession::AddLocation(const LocationInfo& locationInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__AddLocationRequest request;
    // The context is handed to LocationInfoToSoap and lives until this method returns, which is
    // after the call has used the converted record.
    request.locationInfo = LocationInfoToSoap(locationInfo, context.get());
    mansvc__AddLocationResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__AddLocationRequest* r, mansvc__AddLocationResponse& s) {
            return proxy.AddLocation(r, s);
        },
        "AddLocation", SoapCallKind::Changing, &request, response);
    return response.locationId;
}

LocationInfo SoapManagementServiceSession::GetLocationInfo(int32_t /*locationId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetLocationInfo");
}

LocationInfo SoapManagementServiceSession::GetLocationInfoByName(const std::string& locationName) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetLocationInfoByNameRequest request;
    // The name is sent unchanged; this method neither trims nor checks it.
    request.name = locationName;
    mansvc__GetLocationInfoByNameResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__GetLocationInfoByNameRequest* r,
           mansvc__GetLocationInfoByNameResponse& s) { return proxy.GetLocationInfoByName(r, s); },
        "GetLocationInfoByName", SoapCallKind::Reading, &request, response);
    // Converted while the stack response is still in scope; only the model copy leaves the method.
    return LocationInfoFromSoap(response.locationInfo);
}

std::unique_ptr<IForwardIterator<LocationInfo>> SoapManagementServiceSession::EnumerateLocations() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EmptyRequest request;
    // Heap allocated so the iterator can own it; the accessor below returns a reference into it
    // that must stay valid between advances.
    auto response = std::make_unique<mansvc__EnumerateLocationsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EmptyRequest* r, mansvc__EnumerateLocationsResponse& s) {
            return proxy.EnumerateLocations(r, s);
        },
        "EnumerateLocations", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<LocationInfo, mansvc__EnumerateLocationsResponse, mansvc__LocationInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc__EnumerateLocationsResponse& r) -> const std::vector<mansvc__LocationInfo>& {
            return r.locations.locationInfo;
        },
        &LocationInfoFromSoap);
}

int32_t SoapManagementServiceSession::AddRegion(const RegionInfo& regionInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__AddRegionRequest request;
    // As with locations, the region converter receives the context before the Changing call is
    // made.
    request.regionInfo = RegionInfoToSoap(regionInfo, context.get());
    mansvc__AddRegionResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__AddRegionRequest* r, mansvc__AddRegionResponse& s) {
            return proxy.AddRegion(r, s);
        },
        "AddRegion", SoapCallKind::Changing, &request, response);
    return response.regionId;
}

std::unique_ptr<IForwardIterator<RegionInfo>> SoapManagementServiceSession::EnumerateRegions() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateRegionsRequest request;
    auto response = std::make_unique<mansvc__EnumerateRegionsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateRegionsRequest* r, mansvc__EnumerateRegionsResponse& s) {
            return proxy.EnumerateRegions(r, s);
        },
        "EnumerateRegions", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<RegionInfo, mansvc__EnumerateRegionsResponse, mansvc__RegionInfo>;
    // Regions follow the same iterator pattern: the accessor exposes regions.regionInfo and
    // RegionInfoFromSoap converts each entry.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc__EnumerateRegionsResponse& r) -> const std::vector<mansvc__RegionInfo>& {
            return r.regions.regionInfo;
        },
        &RegionInfoFromSoap);
}

std::unique_ptr<IForwardIterator<RemoteInstallationLocationInfo>>
SoapManagementServiceSession::EnumerateRemoteInstallationLocations(const std::set<int32_t>& puppetDeviceId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_14_0_0__EnumerateRemoteInstallationLocationsRequest request;
    // The ids are copied from the caller's set into the request's own container, so the caller's
    // set is not referenced after this line.
    request.puppetDeviceId.insert(puppetDeviceId.begin(), puppetDeviceId.end());
    auto response = std::make_unique<mansvc_14_0_0__EnumerateRemoteInstallationLocationsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_14_0_0__EnumerateRemoteInstallationLocationsRequest* r,
           mansvc_14_0_0__EnumerateRemoteInstallationLocationsResponse& s) {
            return proxy.EnumerateRemoteInstallationLocations(r, s);
        },
        "EnumerateRemoteInstallationLocations", SoapCallKind::Reading, &request, *response);
    using Iterator =
        SoapResultIterator<RemoteInstallationLocationInfo, mansvc_14_0_0__EnumerateRemoteInstallationLocationsResponse,
                           mansvc_14_0_0__RemoteInstallationLocationInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_14_0_0__EnumerateRemoteInstallationLocationsResponse& r)
            -> const std::vector<mansvc_14_0_0__RemoteInstallationLocationInfo>& {
            // Unlike the other enumerations, this reply keeps its entries under a member named
            // item.
            return r.remoteInstallationLocations.item;
        },
        &RemoteInstallationLocationInfoFromSoap);
}
