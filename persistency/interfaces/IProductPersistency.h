#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/ProductInfo.h"

// Products: named feature maps of partners; a name is unique within its
// partner. A missing product is reported by DatabaseEntityNotFoundException.
class IProductPersistency {
public:
    using ProductIterator = std::unique_ptr<IForwardIterator<ProductInfo>>;

    // The record's own Id is ignored; returns the new product's id.
    virtual int32_t AddProduct(const ProductInfo& product) = 0;
    // Rewrites name, partner and features of the product with the record's Id.
    virtual void ModifyProduct(const ProductInfo& product) = 0;
    virtual void RemoveProduct(int32_t id) = 0;
    virtual ProductInfo GetProduct(int32_t id) = 0;
    // False (and `product` untouched) when the partner has no product of
    // exactly that name.
    virtual bool FindProductByName(int32_t partnerId, const std::string& name, ProductInfo& product) = 0;
    virtual ProductIterator EnumeratePartnerProducts(int32_t partnerId) = 0;
    virtual ProductIterator EnumerateProducts() = 0;
    virtual ~IProductPersistency() = default;

    // Other names callers use for the operations above.
    ProductInfo GetProductInfo(int32_t id) { return GetProduct(id); }
    ProductIterator EnumerateProducts(int32_t partnerId) { return EnumeratePartnerProducts(partnerId); }
    ProductIterator EnumerateAllProducts() { return EnumerateProducts(); }
};
