#pragma once

#include "model/ProductFeatures.h"
#include "soapH.h"

// Feature pairs (name, value) as the service sends them. A name outside the
// feature catalogue goes to the assertion hook and is kept under Undefined.

// The first pair of a feature wins (account and product features).
FeatureMap FeaturesFromSoapFirstWins(const mansvc__ArrayOfPairOfStrings& wire);
// A later pair of a feature replaces an earlier one (feature restrictions).
FeatureMap FeaturesFromSoapLastWins(const mansvc__ArrayOfPairOfStrings& wire);
// One pair per feature, in ascending feature order.
mansvc__ArrayOfPairOfStrings FeaturesToSoap(const FeatureMap& features);
