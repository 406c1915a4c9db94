#pragma once

#include <memory>
#include <string>

#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"
#include "persistency/interfaces/PersistencyClock.h"

// The tables of the notification engine's working state and the older
// structures each converts from.

// The sender the first queue conversion gives the items queued before
// senders were stored: an address of a reserved domain, so it never
// reaches anybody by accident (at most 100 bytes, the field's limit).
extern const char* const kNotificationQueueDefaultSender;

const TableStructure& ExpressionValueStructure();
const TableStructureHistory& ExpressionValueHistory();
const TableStructure& NotificationQueueStructure();
// The conversion to the layout with SentTime dates the old items by the clock.
std::unique_ptr<TableStructureHistory> MakeNotificationQueueHistory(std::shared_ptr<const persistency::IClock> clock);
const TableStructure& RuleStateStructure();
const TableStructureHistory& RuleStateHistory();
