/*
 * Stores products (Id, Name, PartnerId and a feature map kept as text) in the product table on a
 * borrowed connection. Two visitors set the column lists: the data columns for adding and
 * modifying, and those plus Id for inserting with a given id and for every select. Statements are
 * function-local statics built on the first call. Lookups by Id, or by partner and name, go
 * through SelectOne and either throw or return false when nothing matches.
 */
#include "persistency/sql/ProductPersistencySql.h"

#include "base/MessageStream.h"
#include "db/Binders.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/KitColumnKinds.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// The feature map as its text form; NULL reads as no features.
void VisitProductFeatureSet(EntityColumnVisitor& visitor, FeatureMap& features) {
    // FeatureMapToText and FeatureMapFromText must round-trip, because the stored text is the only
    // form the features take.
    visitor.VisitWith(
        "FeatureSet",
        [&](int32_t n, const db::ResultSet& rows) {
            std::string text;
            db::ReadString(n, text, rows);
            FeatureMapFromText(text, features);
        },
        [&](int32_t n, db::Statement& statement) { statement.SetString(n, FeatureMapToText(features)); });
}

void VisitProductDataColumns(EntityColumnVisitor& visitor, ProductInfo& product) {
    VisitRequiredNonEmptyText(visitor, "Name", product.Name);
    visitor.Visit("PartnerId", product.PartnerId);
    VisitProductFeatureSet(visitor, product.Features);
}

void VisitProductColumns(EntityColumnVisitor& visitor, ProductInfo& product) {
    visitor.Visit("Id", product.Id);
    VisitProductDataColumns(visitor, product);
}

// A null condition leaves the select unfiltered; EnumerateProducts calls it that way to get every
// product.
SelectStatement<ProductInfo> ProductSelect(db::ConditionNodePtr condition) {
    SelectStatement<ProductInfo> s(VisitProductColumns, ProductTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

db::ConditionNodePtr ProductIdEquals() { return MakeEqualCondition(ProductTableName(), "Id", db::FieldType::Id, 101); }

db::ConditionNodePtr ProductPartnerEquals() {
    return MakeEqualCondition(ProductTableName(), "PartnerId", db::FieldType::Integer, 101);
}

}  // namespace

ProductPersistencySql::ProductPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t ProductPersistencySql::AddProduct(const ProductInfo& product) {
    static const InsertStatement<ProductInfo> statement(VisitProductDataColumns, db::InsertMode::Insert,
                                                        ProductTableName());
    // Id is not among the inserted columns. The returned id comes from RunInsert, narrowed to 32
    // bits.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, product));
}

// The column list includes Id, so the caller's product.Id is written exactly as given.
void ProductPersistencySql::InsertWithId(const ProductInfo& product) {
    static const InsertStatement<ProductInfo> statement(VisitProductColumns, db::InsertMode::Insert,
                                                        ProductTableName());
    RunInsert(*m_connection, statement, product);
}

void ProductPersistencySql::ModifyProduct(const ProductInfo& product) {
    static const auto statement = [] {
        // The set list holds only the data columns. Id appears only in the condition, bound from
        // product.Id through MakeOptionalValueNode.
        UpdateStatement<ProductInfo> s(MustAffectRow, VisitProductDataColumns, ProductTableName());
        s.Query->SetCondition(ProductIdEquals());
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(product.Id), product);
}

void ProductPersistencySql::RemoveProduct(int32_t id) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, ProductTableName());
        s.Query->SetCondition(ProductIdEquals());
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

ProductInfo ProductPersistencySql::GetProduct(int32_t id) {
    static const auto statement = ProductSelect(ProductIdEquals());
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) ThrowEntityNotFound(MessageStream() << "Product #" << id << " not found in the database");
    return *row;
}

bool ProductPersistencySql::FindProductByName(int32_t partnerId, const std::string& name, ProductInfo& product) {
    static const auto statement = ProductSelect(MakeAndCondition(
        ProductPartnerEquals(), MakeEqualCondition(ProductTableName(), "Name", db::FieldType::Text, 102)));
    // partnerId fills placeholder 101 and name fills 102, matching the two equality conditions.
    auto row = SelectOne(*m_connection, statement, *MakeBoundPairNode(partnerId, name));
    if (!row) return false;
    product = *row;
    return true;
}

IProductPersistency::ProductIterator ProductPersistencySql::EnumeratePartnerProducts(int32_t partnerId) {
    // Sorted by Id to give each partner's products a fixed order; EnumerateProducts applies no
    // ordering.
    static const auto statement = [] {
        auto s = ProductSelect(ProductPartnerEquals());
        SetOrderByItems(*s.Query, {{ProductTableName(), "Id", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeIntValueNode(partnerId));
}

IProductPersistency::ProductIterator ProductPersistencySql::EnumerateProducts() {
    static const auto statement = ProductSelect(nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}
