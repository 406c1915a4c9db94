#pragma once

#include "model/StorageInfo.h"
#include "soapH.h"

StorageInfo StorageInfoFromSoap(const mansvc__StorageInfo& wire);
// A storage to add needs its name, partner and location; throws
// SpecificException<105> naming the missing member.
mansvc__AddStorageRequest AddStorageRequestToSoap(const StorageInfo& storage);
