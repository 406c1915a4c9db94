/*
 * Converts feature lists between the service's (name, value) pairs and FeatureMap in both
 * directions; the two readers differ only in which value a feature named twice keeps.
 */
#include "service/soap/SoapFeatureConverters.h"

FeatureMap FeaturesFromSoapFirstWins(const mansvc__ArrayOfPairOfStrings& wire) {
    FeatureMap features;
    for (const mansvc__PairOfStrings& pair : wire.pair)
        features.emplace(ProductFeatureFromString(pair.first), pair.second);
    return features;
}

FeatureMap FeaturesFromSoapLastWins(const mansvc__ArrayOfPairOfStrings& wire) {
    FeatureMap features;
    // operator[] assigns over an existing entry, so the same pairs (A, "1"), (A, "2") leave A at
    // "2".
    for (const mansvc__PairOfStrings& pair : wire.pair) features[ProductFeatureFromString(pair.first)] = pair.second;
    return features;
}

mansvc__ArrayOfPairOfStrings FeaturesToSoap(const FeatureMap& features) {
    mansvc__ArrayOfPairOfStrings wire;
    for (const auto& [feature, value] : features) {
        mansvc__PairOfStrings pair;
        pair.first = ProductFeatureToString(feature);
        pair.second = value;
        wire.pair.push_back(pair);
    }
    return wire;
}
