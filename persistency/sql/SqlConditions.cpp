/*
 * Builds the condition trees for WHERE clauses and the ORDER BY text of select queries. Each maker
 * returns a new tree that the caller owns. A column condition pairs a table-qualified field node
 * with either a numbered placeholder, filled in when the statement is bound, or an integer
 * literal. The equality and field makers only reorder their arguments into MakeColumnCondition.
 */
#include "persistency/sql/SqlConditions.h"

#include <memory>
#include <utility>
#include <vector>

db::ConditionNodePtr MakeColumnCondition(int32_t op, const std::string& table, const std::string& column,
                                         db::FieldType type, int32_t placeholder) {
    return std::make_unique<db::BinaryConditionNode>(op, std::make_unique<db::FieldNode>(table, column, type),
                                                     std::make_unique<db::PlaceholderNode>(placeholder));
}

db::ConditionNodePtr MakeColumnValueCondition(int32_t op, const std::string& table, const std::string& column,
                                              db::FieldType type, int32_t value) {
    // The literal is part of the statement text, so a statement built once, such as a
    // function-local static, always compares against that same value.
    return std::make_unique<db::BinaryConditionNode>(op, std::make_unique<db::FieldNode>(table, column, type),
                                                     std::make_unique<db::IntegerNode>(int64_t{value}));
}

db::ConditionNodePtr MakeAndCondition(db::ConditionNodePtr left, db::ConditionNodePtr right) {
    // Takes ownership of both subtrees; the caller's moved-from pointers are left null.
    return std::make_unique<db::BinaryConditionNode>(db::And, std::move(left), std::move(right));
}

db::ConditionNodePtr MakeEqualCondition(const std::string& table, const std::string& column, db::FieldType type,
                                        int32_t placeholder) {
    return MakeColumnCondition(db::Equal, table, column, type, placeholder);
}

void SetOrderByItems(db::SelectQuery& query, std::initializer_list<db::OrderItem> items) {
    // The items keep their given order, so the first item is the primary sort key.
    query.SetOrderBy(db::OrderByToText(std::vector<db::OrderItem>(items)));
}

db::ConditionNodePtr MakeFieldCondition(const std::string& table, const std::string& column, db::FieldType type,
                                        int32_t op, int32_t placeholder) {
    return MakeColumnCondition(op, table, column, type, placeholder);
}

db::ConditionNodePtr MakeSwitchedCondition(db::ConditionNodePtr condition) {
    return std::make_unique<db::BinaryConditionNode>(db::And, std::make_unique<db::PlaceholderNode>(102),
                                                     std::move(condition));
}
