#pragma once

#include "model/ProductInfo.h"
#include "soapH.h"

// Id, name, partner and features; the first pair of a feature wins. An
// empty name received fails as the non-empty text does.
ProductInfo ProductInfoFromSoap(const mansvc__ProductInfo& wire);
// The name must be set (the non-empty text throws otherwise); features in
// ascending order; an unset id goes out as 0.
mansvc__ProductInfo ProductInfoToSoap(const ProductInfo& product);
