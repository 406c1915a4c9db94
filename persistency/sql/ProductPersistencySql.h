#pragma once

#include <cstdint>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IProductPersistency.h"

// The products in the table "Product"; the feature map is stored as its
// text form. The connection is borrowed.
class ProductPersistencySql : public IProductPersistency {
public:
    explicit ProductPersistencySql(db::Connection& connection);

    int32_t AddProduct(const ProductInfo& product) override;
    // Every data column is overwritten; an unset Id matches no product.
    void ModifyProduct(const ProductInfo& product) override;
    void RemoveProduct(int32_t id) override;
    ProductInfo GetProduct(int32_t id) override;
    bool FindProductByName(int32_t partnerId, const std::string& name, ProductInfo& product) override;
    // In Id order.
    ProductIterator EnumeratePartnerProducts(int32_t partnerId) override;
    ProductIterator EnumerateProducts() override;

    // Stores the product with its own Id (the migration keeps ids).
    void InsertWithId(const ProductInfo& product);

private:
    db::Connection* m_connection;
};
