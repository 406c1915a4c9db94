#pragma once

#include "model/StorageNodeInfo.h"
#include "soapH.h"

// Fills every member the wire record carries. A state other than "Online"
// or "Offline" and a mode outside the service's three throw
// SpecificException<105>; a certificate in Base64 is decoded, any other
// text kept as received; a time of -1 reads as 0.
StorageNodeInfo StorageNodeInfoFromSoap(const mansvc_15_7_0__StorageNodeInfo& wire);

// A node to add needs its storage, name, family, user, password and host;
// throws SpecificException<105> naming the missing member.
mansvc_13_5_2__AddStorageNodeRequest AddStorageNodeRequestToSoap(const StorageNodeAccessInfo& access);

// The state is required; the sizes go out when present, held by the
// request's context.
mansvc_15_7_0__UpdateStorageNodeStateInfo StorageNodeStateToSoap(const StorageNodeStateInfo& state,
                                                                 struct soap* context);

// The members present go out; the certificate part always does, its
// certificate Base64-encoded when present and not empty. Held by the context.
mansvc_13_5_2__UpdateStorageNodeInfo StorageNodeUpdateToSoap(const StorageNodeAccessInfo& access,
                                                             struct soap* context);
// The mode must be one of the service's three (SpecificException<105>).
mansvc__StorageNodeModeInfo StorageNodeModeToSoap(const StorageNodeModeInfo& mode);
