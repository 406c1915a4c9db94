/*
 * Checks ProductPersistencySql on each SQL backend: a product's feature map lives in one
 * FeatureSet text column, names are unique per partner, and modify and remove report a missing row
 * together with the failed query. Products are written with AddProduct, which chooses the id, or
 * with InsertWithId, which keeps the given one. They are then compared with what GetProduct,
 * FindProductByName and the enumerations return. No partner rows are created, and products for
 * partners 3, 4 and 9 are still accepted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/ProductPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Features default to an empty map, and Id stays unset.
ProductInfo MakeSqlProduct(int32_t partnerId, const std::string& name, FeatureMap features = {}) {
    ProductInfo product;
    product.Name = name;
    product.PartnerId = partnerId;
    product.Features = std::move(features);
    return product;
}

// Value() assumes every row read has an id.
std::vector<int32_t> ProductIds(IForwardIterator<ProductInfo>& rows) {
    std::vector<int32_t> ids;
    ProductInfo product;
    while (rows.Next(product)) ids.push_back(product.Id.Value());
    return ids;
}

class ProductSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }
};

TEST_P(ProductSqlTest, ProductsKeepTheirFeaturesAndIds) {
    ProductPersistencySql products(*m_connection);
    ProductInfo plain = MakeSqlProduct(3, "Plain");
    plain.Id = 77;  // ignored by AddProduct
    const int32_t plainId = products.AddProduct(plain);
    EXPECT_NE(plainId, 77);
    // The database-chosen id is copied in so the equality compares every member.
    plain.Id = plainId;
    EXPECT_EQ(products.GetProduct(plainId), plain);
    // No features are the empty text, not NULL; NULL reads as no features too.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Product WHERE FeatureSet = ''"), 1);
    // Writing NULL straight into the table shows that a read treats NULL as an empty map.
    RunSqlText("UPDATE Product SET FeatureSet = NULL");
    EXPECT_TRUE(products.GetProduct(plainId).Features.empty());

    ProductInfo rich = MakeSqlProduct(3, "Rich", {{ProductFeature::Proxy, "1"}, {ProductFeature::HistoryLimit, "30"}});
    rich.Id = 500;
    products.InsertWithId(rich);
    EXPECT_EQ(products.GetProduct(500), rich);
    // Each entry is stored as Name=value followed by a newline, which the query turns into '|';
    // the stored order is HistoryLimit then Proxy, opposite to the order the map was built in.
    EXPECT_EQ(PeerClientRows("SELECT REPLACE(FeatureSet, CHAR(10), '|') FROM Product WHERE Id = 500"),
              "HistoryLimit=30|Proxy=1|\n");

    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { products.GetProduct(42); }),
              "Product #42 not found in the database");
}

TEST_P(ProductSqlTest, NamesAreFoundOnlyUnderTheirPartner) {
    ProductPersistencySql products(*m_connection);
    const int32_t id = products.AddProduct(MakeSqlProduct(3, "Gold"));
    ProductInfo found = MakeSqlProduct(9, "untouched");
    // A failed find returns false and leaves the output object exactly as it was.
    EXPECT_FALSE(products.FindProductByName(4, "Gold", found));
    EXPECT_EQ(found, MakeSqlProduct(9, "untouched"));
    ASSERT_TRUE(products.FindProductByName(3, "Gold", found));
    EXPECT_EQ(found.Id.Value(), id);
    // The same name under another partner is accepted, while a second "Gold" under partner 3
    // breaks the unique key.
    products.AddProduct(MakeSqlProduct(4, "Gold"));
    EXPECT_THROW(products.AddProduct(MakeSqlProduct(3, "Gold")), db::UniqueKeyConstraintException);
}

TEST_P(ProductSqlTest, ModifyAndRemoveNeedTheRowAndOverwriteEverything) {
    ProductPersistencySql products(*m_connection);
    ProductInfo product = MakeSqlProduct(3, "Gold", {{ProductFeature::Proxy, "1"}});
    product.Id = products.AddProduct(product);
    product.Name = std::string("Silver");
    product.Features.clear();
    // Modify overwrites every column, so the cleared feature map is stored as empty and the new
    // name replaces the old one.
    products.ModifyProduct(product);
    EXPECT_EQ(products.GetProduct(product.Id.Value()), product);

    ProductInfo missing = product;
    missing.Id = 4242;
    ProductInfo unset = product;
    unset.Id.Reset();
    // Both a nonexistent id and an unset id fail with the UPDATE query in the text.
    for (const ProductInfo& bad : {missing, unset}) {
        EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>([&] { products.ModifyProduct(bad); }),
                    StartsWith("Entity to update was not found. Query: UPDATE Product"));
    }
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>([&] { products.RemoveProduct(4242); }),
                StartsWith("Entity to delete was not found. Query: DELETE FROM Product"));
    products.RemoveProduct(product.Id.Value());
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Product"), 0);
}

TEST_P(ProductSqlTest, PartnerListingIsInIdOrder) {
    ProductPersistencySql products(*m_connection);
    // Inserting 9, 3, 5 makes insertion order differ from id order.
    for (int32_t id : {9, 3, 5}) {
        ProductInfo product = MakeSqlProduct(3, "P" + std::to_string(id));
        product.Id = id;
        products.InsertWithId(product);
    }
    products.AddProduct(MakeSqlProduct(4, "Other"));
    EXPECT_THAT(ProductIds(*products.EnumeratePartnerProducts(3)), ElementsAre(3, 5, 9));
    // Partner 8 has no products, and its listing is empty rather than an error.
    EXPECT_TRUE(ProductIds(*products.EnumeratePartnerProducts(8)).empty());
    // EnumerateProducts spans all partners: partner 3's three products plus Other.
    EXPECT_EQ(ProductIds(*products.EnumerateProducts()).size(), 4U);
}

QUINDLE_SQL_BACKENDS(ProductSqlTest);

}  // namespace
}  // namespace sqltest
