#pragma once

#include "model/ManagementSessionRecords.h"
#include "model/ResultRecords.h"
#include "soapH.h"

// The account's ids and each of its storage nodes, in order.
AccountStorageNodeInfo AccountStorageNodeInfoFromSoap(const mansvc_15_7_0__AccountStorageNodeInfo& wire);
// Every member copied.
StorageStatisticsInfo StorageStatisticsInfoFromSoap(const mansvc__StorageStatisticsInfo& wire);
// Every member copied; a scan time of -1 stays -1.
RemoteInstallationLocationInfo RemoteInstallationLocationInfoFromSoap(
    const mansvc_14_0_0__RemoteInstallationLocationInfo& wire);
