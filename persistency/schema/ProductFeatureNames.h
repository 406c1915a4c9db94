#pragma once

#include "model/json/EnumNameMap.h"

// The product features as every JSON form names them: 0 "Undefined",
// 1 "BandwidthThrottling" ... 110 "AllowNonLoopbackAccess", 111 "Count".
// These names differ from the feature catalogue's for a few identifiers
// (16, 56, 57, 85 to 89, 91); JSON forms, stored or sent, use these.
const EnumNameMap& ProductFeatureNames();
