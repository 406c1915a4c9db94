/*
 * Builds condition trees over PartnerVersion for the partner statements. Each compares a qualified
 * column either with a numbered placeholder or with an integer literal. The current-version
 * conditions join ActiveUntil = kOpenVersionUntil with RemovalTime = 0, so a row is current only
 * while its version is open and not removed.
 */
#include "persistency/sql/PartnerSqlConditions.h"

#include <memory>

#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/PartnerRowKinds.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Qualifies each field with the PartnerVersion table name, so the conditions stay unambiguous in
// joins.
std::unique_ptr<db::FieldNode> PartnerVersionField(const char* column, db::FieldType type) {
    return std::make_unique<db::FieldNode>(PartnerVersionTableName(), column, type);
}

}  // namespace

db::ConditionNodePtr MakeVersionColumnCondition(const char* column, db::FieldType type, int32_t op,
                                                int32_t placeholder) {
    return MakeColumnCondition(op, PartnerVersionTableName(), column, type, placeholder);
}

db::ConditionNodePtr MakePartnerIdCondition(int32_t op) {
    return MakeVersionColumnCondition("PartnerId", db::FieldType::Id, op, 101);
}

// The time becomes an IntegerNode inside the statement rather than a bound placeholder.
db::ConditionNodePtr MakeActiveUntilCondition(int32_t op, int64_t time) {
    return std::make_unique<db::BinaryConditionNode>(op, PartnerVersionField("ActiveUntil", db::FieldType::Time),
                                                     std::make_unique<db::IntegerNode>(time));
}

db::ConditionNodePtr MakeRemovalTimeValueCondition(int32_t op, int64_t value) {
    return std::make_unique<db::BinaryConditionNode>(op, PartnerVersionField("RemovalTime", db::FieldType::Time),
                                                     std::make_unique<db::IntegerNode>(value));
}

db::ConditionNodePtr MakeCurrentVersionCondition() {
    return MakeAndCondition(MakeActiveUntilCondition(db::Equal, kOpenVersionUntil),
                            MakeRemovalTimeValueCondition(db::Equal, 0));
}

db::ConditionNodePtr MakeCurrentVersionOfPartnerCondition() {
    return MakeAndCondition(MakeAndCondition(MakePartnerIdCondition(db::Equal),
                                             MakeActiveUntilCondition(db::Equal, kOpenVersionUntil)),
                            MakeRemovalTimeValueCondition(db::Equal, 0));
}

// Example: bound with ?101 = 0 and ?102 true, the rows whose ParentId is NULL match. With ?102
// false, only rows whose ParentId equals ?101 match.
db::ConditionNodePtr MakeParentOrRootCondition() {
    auto roots = std::make_unique<db::BinaryConditionNode>(
        db::And, std::make_unique<db::PlaceholderNode>(102),
        std::make_unique<db::UnaryConditionNode>(db::IsNull, PartnerVersionField("ParentId", db::FieldType::Id)));
    // The Or keeps roots and children in one statement, so the caller chooses between them purely
    // through the bound values.
    return std::make_unique<db::BinaryConditionNode>(
        db::Or, MakeVersionColumnCondition("ParentId", db::FieldType::Id, db::Equal, 101), std::move(roots));
}
