#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "db/ConditionNode.h"
#include "db/QueryDescription.h"

// Condition trees and sort orders of the SQL persistency statements.

// table.column <op> ?placeholder
db::ConditionNodePtr MakeColumnCondition(int32_t op, const std::string& table, const std::string& column,
                                         db::FieldType type, int32_t placeholder);
// table.column <op> value, the value written into the statement text.
db::ConditionNodePtr MakeColumnValueCondition(int32_t op, const std::string& table, const std::string& column,
                                              db::FieldType type, int32_t value);
// left AND right.
db::ConditionNodePtr MakeAndCondition(db::ConditionNodePtr left, db::ConditionNodePtr right);
// table.column = ?placeholder, the common case.
db::ConditionNodePtr MakeEqualCondition(const std::string& table, const std::string& column, db::FieldType type,
                                        int32_t placeholder);

// The items rendered "table.column ASC|DESC" and joined with ", ".
void SetOrderByItems(db::SelectQuery& query, std::initializer_list<db::OrderItem> items);

using OrderByItem = db::OrderItem;

// The same maker under its other name: (table, column, type, op, placeholder).
db::ConditionNodePtr MakeFieldCondition(const std::string& table, const std::string& column, db::FieldType type,
                                        int32_t op, int32_t placeholder);

// (?102 AND condition): the boolean ?102 switches the condition on or off
// at run time, as an alternative inside an OR.
db::ConditionNodePtr MakeSwitchedCondition(db::ConditionNodePtr condition);
