/*
 * Sends the location and region operations of ClusterAwareSoapManagementServiceSession through
 * CallOnNodes, with each lambda viewing the node session as ILocationService. AddLocation and
 * AddRegion are sent as Changing. The lookups by id or name and both enumerations are sent as
 * Reading, and each result comes back exactly as the node returned it.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// ILocationService: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::AddLocation(const LocationInfo& locationInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddLocation", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ILocationService&>(node).AddLocation(locationInfo);
                       });
}

LocationInfo ClusterAwareSoapManagementServiceSession::GetLocationInfo(int32_t locationId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetLocationInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ILocationService&>(node).GetLocationInfo(locationId);
                       });
}

LocationInfo ClusterAwareSoapManagementServiceSession::GetLocationInfoByName(const std::string& locationName) {
    // locationName is captured by reference and forwarded as is; an empty name is not rejected
    // here.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetLocationInfoByName", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ILocationService&>(node).GetLocationInfoByName(locationName);
                       });
}

std::unique_ptr<IForwardIterator<LocationInfo>> ClusterAwareSoapManagementServiceSession::EnumerateLocations() {
    // The method takes no arguments, so the lambda uses no captured variable, and the node's
    // iterator is returned as an owning std::unique_ptr.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateLocations", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<ILocationService&>(node).EnumerateLocations(); });
}

int32_t ClusterAwareSoapManagementServiceSession::AddRegion(const RegionInfo& regionInfo) {
    // This follows the same pattern as AddLocation: the int32_t from the node is returned
    // untouched.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddRegion", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ILocationService&>(node).AddRegion(regionInfo);
                       });
}

std::unique_ptr<IForwardIterator<RegionInfo>> ClusterAwareSoapManagementServiceSession::EnumerateRegions() {
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateRegions", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<ILocationService&>(node).EnumerateRegions(); });
}
