#pragma once

#include <string>

#include "persistency/schema/SchemaDefinition.h"

// The notification database (kind 2): the notification engine's rule
// states, expression values and queue.
SchemaDefinition& BuildNotificationSchema(SchemaDefinition& schema);
SchemaDefinition DeclareNotificationDatabaseSchema();

const std::string& NotificationRuleStateTableName();
const std::string& NotificationExpressionValueTableName();
const std::string& NotificationQueueTableName();
const std::string& RuleIdColumnName();
const std::string& EntityIdColumnName();
const std::string& PriorityColumnName();
const std::string& SentTimeColumnName();
const std::string& TransportIdColumnName();
