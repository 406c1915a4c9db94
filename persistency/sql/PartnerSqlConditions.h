#pragma once

#include <cstdint>

#include "db/ConditionNode.h"

// Conditions over PartnerVersion shared by the partner statements. The open
// and removal constants are literals of the statement, not parameters.

// PartnerVersion.PartnerId <op> ?101
db::ConditionNodePtr MakePartnerIdCondition(int32_t op);
// PartnerVersion.ActiveUntil <op> the time
db::ConditionNodePtr MakeActiveUntilCondition(int32_t op, int64_t time);
// (ActiveUntil = open AND RemovalTime = 0)
db::ConditionNodePtr MakeCurrentVersionCondition();
// ((PartnerId = ?101 AND ActiveUntil = open) AND RemovalTime = 0)
db::ConditionNodePtr MakeCurrentVersionOfPartnerCondition();
// (ParentId = ?101 OR (?102 AND ParentId IS NULL)): ?102 lets the roots
// answer a request for parent 0.
db::ConditionNodePtr MakeParentOrRootCondition();
// PartnerVersion.<column> <op> ?placeholder
db::ConditionNodePtr MakeVersionColumnCondition(const char* column, db::FieldType type, int32_t op,
                                                int32_t placeholder);
// PartnerVersion.RemovalTime <op> the value
db::ConditionNodePtr MakeRemovalTimeValueCondition(int32_t op, int64_t value);
