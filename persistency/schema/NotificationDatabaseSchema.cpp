/*
 * Gives the notification database its table and column names as function-local static strings and
 * declares its schema of rule state, expression values and a send queue. Each table is declared in
 * turn, then the priority enumeration, then the indexes. Index columns are named by string
 * literals that must equal the texts of the column name functions.
 */
#include "persistency/schema/NotificationDatabaseSchema.h"

#include "model/NotificationRecords.h"
#include "persistency/schema/TableDeclaration.h"

// The string is built on first call and lives for the whole program, so the returned reference
// stays valid.
#define QUINDLE_NOTIFICATION_NAME(Function, Text)  \
    const std::string& Function() {                \
        static const std::string name(Text);      \
        return name;                               \
    }

QUINDLE_NOTIFICATION_NAME(NotificationRuleStateTableName, "NotificationRuleState")
QUINDLE_NOTIFICATION_NAME(NotificationExpressionValueTableName, "NotificationExpressionValue")
QUINDLE_NOTIFICATION_NAME(NotificationQueueTableName, "NotificationQueue")
QUINDLE_NOTIFICATION_NAME(RuleIdColumnName, "RuleId")
QUINDLE_NOTIFICATION_NAME(EntityIdColumnName, "EntityId")
QUINDLE_NOTIFICATION_NAME(PriorityColumnName, "Priority")
QUINDLE_NOTIFICATION_NAME(SentTimeColumnName, "SentTime")
QUINDLE_NOTIFICATION_NAME(TransportIdColumnName, "TransportId")

#undef QUINDLE_NOTIFICATION_NAME

SchemaDefinition& BuildNotificationSchema(SchemaDefinition& schema) {
    TableDeclaration ruleState(schema, NotificationRuleStateTableName());
    // Immutable columns get a BEFORE UPDATE trigger refusing any change.
    ruleState.Add(RuleIdColumnName(), FieldType::Id).Immutable();
    ruleState.Add("Revision", FieldType::Quantity);

    TableDeclaration values(schema, NotificationExpressionValueTableName());
    values.Add(RuleIdColumnName(), FieldType::Id).Immutable();
    values.Add(EntityIdColumnName(), FieldType::Quantity).Immutable();
    values.Add("Value", FieldType::Boolean);

    TableDeclaration queue(schema, NotificationQueueTableName());
    // The mutability trigger compares with <=>, so a NULL RuleId must stay NULL.
    queue.Add(RuleIdColumnName(), FieldType::Id).Nullable().Immutable();
    queue.Add(EntityIdColumnName(), FieldType::Quantity).Immutable();
    queue.Add(TransportIdColumnName(), FieldType::Id).Immutable();
    queue.Add("CreationTime", FieldType::Time).Immutable();
    // Becomes TEXT(10000000) in MySQL.
    queue.Text("Body", 10000000).Immutable();
    queue.Text("Recipient", 100000).Immutable();
    queue.Text("Sender", 100000).Immutable();
    queue.Add(SentTimeColumnName(), FieldType::Time).Nullable();
    queue.Enumeration(PriorityColumnName(), "NotificationPriority").Immutable();

    // The enumeration may be declared after the queue names it, since ApplyMySqlSchema creates all
    // enumerations before any table.
    DeclareEnumeration(schema, "NotificationPriority",
                       {{"PasswordReset", NotificationPriority::PasswordReset},
                        {"Dashboard", NotificationPriority::Dashboard}});

    // "RuleId" here must match RuleIdColumnName's text.
    ruleState.UniqueIndex({"RuleId"});
    values.UniqueIndex({"RuleId", "EntityId"});
    // Serves reading a transport's queue by priority and by whether it was sent.
    queue.Index({"TransportId", "Priority", "SentTime"});
    return schema;
}

SchemaDefinition DeclareNotificationDatabaseSchema() {
    // Each call returns a freshly built schema.
    SchemaDefinition schema;
    BuildNotificationSchema(schema);
    return schema;
}
