/*
 * Converts products to and from the service's record. Reading keeps the first pair of a repeated
 * feature and passes the name through OptionalNonEmptyString. Writing sends an unset id as 0.
 */
#include "service/soap/SoapProductConverters.h"

#include "service/soap/SoapFeatureConverters.h"

ProductInfo ProductInfoFromSoap(const mansvc__ProductInfo& wire) {
    ProductInfo product;
    product.Id = wire.id;
    product.Name = OptionalNonEmptyString(wire.name);
    product.PartnerId = wire.partnerId;
    product.Features = FeaturesFromSoapFirstWins(wire.features);
    return product;
}

mansvc__ProductInfo ProductInfoToSoap(const ProductInfo& product) {
    mansvc__ProductInfo wire;
    wire.id = product.Id.IsPresent() ? product.Id.Value() : 0;
    wire.name = product.Name.Get();
    wire.partnerId = product.PartnerId;
    wire.features = FeaturesToSoap(product.Features);
    return wire;
}
