/*
 * Forwards the remote installation location listing to the current node as a Reading call through
 * CallOnNodes, passing the device id set by reference and returning the node's iterator.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IRemoteInstallationService: every operation forwarded to the current node.

std::unique_ptr<IForwardIterator<RemoteInstallationLocationInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateRemoteInstallationLocations(
    const std::set<int32_t>& puppetDeviceId) {
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateRemoteInstallationLocations", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) {
            return static_cast<IRemoteInstallationService&>(node).EnumerateRemoteInstallationLocations(puppetDeviceId);
        });
}
