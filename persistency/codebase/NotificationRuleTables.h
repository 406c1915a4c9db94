#pragma once

#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"

// The structures of "notification_rule" and "notification_inactive_rule"
// and the older structures each converts from.
const TableStructure& NotificationRuleStructure();
const TableStructureHistory& NotificationRuleHistory();
const TableStructure& InactiveRuleStructure();
const TableStructureHistory& InactiveRuleHistory();
