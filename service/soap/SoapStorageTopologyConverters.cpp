/*
 * Converts an account's storage node placement, a location's storage statistics and remote
 * installation locations from the wire. Node records go through the storage node conversion, so
 * its checks apply to each node.
 */
#include "service/soap/SoapStorageTopologyConverters.h"

#include "service/soap/SoapStorageNodeConverters.h"

AccountStorageNodeInfo AccountStorageNodeInfoFromSoap(const mansvc_15_7_0__AccountStorageNodeInfo& wire) {
    AccountStorageNodeInfo account;
    account.AccountId = wire.accountId;
    account.CurrentStorageNodeId = wire.currentStorageNodeId;
    // Nodes keep the wire's order. If a single node fails to convert, the exception propagates and
    // no account record is returned.
    account.StorageNodes.reserve(wire.storageNodes.storageNodeInfo.size());
    for (const mansvc_15_7_0__StorageNodeInfo& node : wire.storageNodes.storageNodeInfo) {
        account.StorageNodes.push_back(StorageNodeInfoFromSoap(node));
    }
    return account;
}

StorageStatisticsInfo StorageStatisticsInfoFromSoap(const mansvc__StorageStatisticsInfo& wire) {
    StorageStatisticsInfo statistics;
    statistics.LocationId = wire.locationId;
    statistics.TotalStorageNodeCount = wire.totalStorageNodeCount;
    statistics.OnlineStorageNodeCount = wire.onlineStorageNodeCount;
    // The storage amounts stay in MB as received; no conversion to bytes is made here, unlike the
    // trial indicators.
    statistics.TotalStorageInMb = wire.totalStorageInMb;
    statistics.UsedStorageInMb = wire.usedStorageInMb;
    statistics.TotalOnlineStorageInMb = wire.totalOnlineStorageInMb;
    statistics.UsedOnlineStorageInMb = wire.usedOnlineStorageInMb;
    return statistics;
}

RemoteInstallationLocationInfo RemoteInstallationLocationInfoFromSoap(
    const mansvc_14_0_0__RemoteInstallationLocationInfo& wire) {
    RemoteInstallationLocationInfo location;
    location.MasterDeviceId = wire.masterDeviceId;
    location.PuppetDeviceId = wire.puppetDeviceId;
    location.PuppetLocation = wire.puppetLocation;
    // The scan time is only widened to 64 bits.
    location.LastScanTimestamp = static_cast<int64_t>(wire.lastScanTimestamp);
    return location;
}
