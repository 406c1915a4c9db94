#pragma once

#include "model/EnvironmentRecords.h"
#include "model/ProductInfo.h"
#include "soapH.h"

// The wire records carry an id and a name; a location's flags have no
// counterpart there and stay unset.
LocationInfo LocationInfoFromSoap(const mansvc__LocationInfo& wire);
RegionInfo RegionInfoFromSoap(const mansvc__RegionInfo& wire);
// The name is required (SpecificException<105>); the id goes out when
// present, held by the context.
mansvc__LocationInfo LocationInfoToSoap(const LocationInfo& location, struct soap* context);
mansvc__RegionInfo RegionInfoToSoap(const RegionInfo& region, struct soap* context);
