/*
 * Declares the management database's tables for storage locations and nodes, for notification
 * rules and their delivery, and for saved user views and their scheduled delivery. Each function
 * takes a SchemaDefinition and adds tables to it through TableDeclaration objects bound to that
 * schema, adding columns, references and indexes one after another. Tables refer to each other
 * only by the names from SchemaNames, and ApplyMySqlSchema adds foreign keys only after every
 * table exists, so a reference may name a table declared later. Enumeration columns also name
 * their enumeration by string, so that name must match the one it is declared under.
 */
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/TableDeclaration.h"

void DeclareStorageNodeTables(SchemaDefinition& schema) {
    TableDeclaration location(schema, LocationInfoTableName());
    location.Text("Name", 50);
    location.Add("Flags", FieldType::Flags).Nullable();
    // Location names are unique across all locations.
    location.UniqueIndex({"Name"});

    TableDeclaration distance(schema, LocationDistanceTableName());
    distance.Add("Start", FieldType::Integer);
    distance.Add("Finish", FieldType::Integer);
    distance.Add("Distance", FieldType::Integer);
    // At most one distance per ordered pair; (1, 2) and (2, 1) are different keys, so each
    // direction can hold its own distance.
    distance.UniqueIndex({"Start", "Finish"});

    TableDeclaration group(schema, StorageNodeGroupTableName());
    group.Text("Name", 50);
    group.Add("PartnerId", FieldType::Integer);
    group.Add("LocationId", FieldType::Integer);
    group.Text("NodeFullTrigger", 50).Nullable();
    group.Text("NodeEmptierTrigger", 50).Nullable();
    // A group name need only be unique within one partner, so two partners may both use the same
    // name.
    group.UniqueIndex({"PartnerId", "Name"});
    group.Index({"PartnerId", "LocationId"});

    TableDeclaration node(schema, StorageNodeTableName());
    node.Text("Name", 50);
    node.Text("Family", 50);
    node.Text("User", 50);
    node.Text("Password", 150);
    // MySqlColumnType turns a length of 256 or more into TEXT(n), so Host becomes TEXT(2000) while
    // Name becomes VARCHAR(50).
    node.Text("Host", 2000);
    node.Text("GatewayHost", 300).Nullable();
    node.Text("HttpGatewayHost", 300).Nullable();
    node.Text("Path", 50).Nullable();
    node.Add("StorageId", FieldType::Integer);
    node.Add("LocationId", FieldType::Integer);
    node.Add("State", FieldType::Flags);
    node.Add("ActiveAccounts", FieldType::Integer);
    node.Add("TotalAccounts", FieldType::Integer);
    // Size columns become BIGINT UNSIGNED in MySQL, so storage figures cannot be negative.
    node.Add("UsedStorage", FieldType::Size);
    node.Add("TotalStorage", FieldType::Size);
    node.Add("PrivilegedStorage", FieldType::Size);
    // The string is the enumeration's name and must match the name it is declared under.
    node.Enumeration("Mode", "StorageNodeMode");
    node.Text("Message", 50).Nullable();
    node.Text("Certificate", 50).Nullable();
    // Time columns become INT UNSIGNED in MySQL.
    node.Add("CertificateStartDate", FieldType::Time).Nullable();
    node.Add("CertificateEndDate", FieldType::Time).Nullable();
    node.Text("CertificatePin", 2000).Nullable();
    // A node name is unique within one storage, not across storages.
    node.UniqueIndex({"StorageId", "Name"});
    node.Index({"LocationId"});

    TableDeclaration environment(schema, StorageNodeEnvironmentTableName());
    // No reference is declared for this id, unlike AccountNodeId below.
    environment.Add("StorageNodeId", FieldType::Id);
    environment.Text("Version", 50);
    environment.Text("OperationSystem", 255);
    environment.Enumeration("Intention", "StorageNodeIntention");
    // A report without a time is stored with none, so it can be migrated.
    environment.Add("ReportTime", FieldType::Time).Nullable();
    // The index is not unique, so one node can have several environment rows.
    environment.Index({"StorageNodeId"});

    TableDeclaration reserved(schema, ReservedStorageTableName());
    // Checked by each statement: the migration skips a reservation of a
    // missing account node without losing its transaction.
    reserved.Add("AccountNodeId", FieldType::Id).References(AccountNodeTableName()).CheckedAtStatement();
    reserved.Add("ReservedStorage", FieldType::Size);
    // Each account node has at most one reservation row.
    reserved.UniqueIndex({"AccountNodeId"});
}

void DeclareNotificationTables(SchemaDefinition& schema) {
    TableDeclaration rule(schema, NotificationRuleTableName());
    // Immutable columns feed the BEFORE UPDATE trigger built by MySqlMutabilityTriggerText, which
    // refuses any later change of the partner.
    rule.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    rule.Text("Name", 255);
    rule.Enumeration("NotificationEntity", "NotificationEntity");
    rule.Text("Expression", 1000);
    rule.Enumeration("Predicate", "NotificationPredicate");
    rule.Text("Schedule", 1000);
    rule.Enumeration("TransportType", "NotificationTransportType");
    rule.Add("TemplateId", FieldType::Id);
    rule.Text("Recipients", 1000);
    // Quantity columns become INTEGER UNSIGNED in MySQL.
    rule.Add("Revision", FieldType::Quantity);
    rule.Add("RuleFlags", FieldType::Flags);
    rule.Enumeration("StatisticsType", "StatisticsType");
    rule.Index({"PartnerId"});
    rule.Index({"TemplateId"});

    TableDeclaration inactive(schema, NotificationInactiveRuleTableName());
    inactive.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    inactive.Add("RuleId", FieldType::Id).References(NotificationRuleTableName()).Immutable();
    // A rule is marked inactive at most once per partner.
    inactive.UniqueIndex({"RuleId", "PartnerId"});

    TableDeclaration templates(schema, NotificationTemplateTableName());
    // MySQL lets a unique index hold many NULLs, so a partner may keep several templates without a
    // TemplateId, but only one per non-null TemplateId.
    templates.Add("TemplateId", FieldType::Id).Nullable();
    templates.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    templates.Text("Name", 255);
    // Becomes TEXT(1000000) in MySQL, so it is not held in a VARCHAR.
    templates.Text("Body", 1000000);
    templates.UniqueIndex({"PartnerId", "TemplateId"});

    TableDeclaration transport(schema, NotificationTransportTableName());
    transport.Add("PartnerId", FieldType::Id).References(PartnerTableName()).Immutable();
    // A transport's type is fixed once the row is inserted; only its parameters may change.
    transport.Enumeration("Type", "NotificationTransportType").Immutable();
    transport.Text("Parameters", 1000);

    TableDeclaration unsubscribed(schema, UnsubscribedNotificationTableName());
    // The case-insensitive collation makes the unique index below treat addresses that differ only
    // in letter case as one address for the same rule.
    unsubscribed.Text("EmailAddress", 255).CaseInsensitive();
    unsubscribed.Add("RuleId", FieldType::Integer);
    unsubscribed.UniqueIndex({"RuleId", "EmailAddress"});
    // The unique index leads with RuleId, so this index serves lookups by address alone.
    unsubscribed.Index({"EmailAddress"});
}

// No reference of these tables cascades a delete.
void DeclareUserViewTables(SchemaDefinition& schema) {
    TableDeclaration view(schema, UserViewTableName());
    // UserId may be NULL; since MySQL's unique index allows repeated NULLs, rows without a user
    // can repeat a ViewType and Name.
    view.Add("UserId", FieldType::Id).Nullable().References(UserTableName());
    view.Text("Name", 255);
    view.Enumeration("ViewType", "UserViewType");
    view.Add("Settings", FieldType::Json);
    view.UniqueIndex({"ViewType", "UserId", "Name"});

    TableDeclaration current(schema, CurrentUserViewTableName());
    current.Add("UserId", FieldType::Id).References(UserTableName());
    current.Add("UserViewId", FieldType::Id).References(UserViewTableName());
    // Each user has at most one current view.
    current.UniqueIndex({"UserId"});
    current.Index({"UserViewId"});

    TableDeclaration delivery(schema, ViewDeliveryTableName());
    delivery.Add("UserId", FieldType::Id).References(UserTableName());
    delivery.Add("ViewId", FieldType::Id).References(UserViewTableName());
    delivery.Add("Active", FieldType::Boolean);
    delivery.Text("Subject", 255);
    delivery.Text("Schedule", 255);
    delivery.Add("SendEmptyReport", FieldType::Boolean);
    delivery.Add("IncludeDashboardSummary", FieldType::Boolean);
    delivery.Add("CreationTime", FieldType::Time);
    delivery.Add("LastSendingTime", FieldType::Time).Nullable();
    delivery.Add("NextSendingTime", FieldType::Time).Nullable();
    delivery.Add("SendingTimeShift", FieldType::Integer);
    delivery.Index({"UserId"});
    delivery.Index({"ViewId"});
    // Serves searches for active deliveries bounded or ordered by their next sending time.
    delivery.Index({"Active", "NextSendingTime"});

    TableDeclaration recipient(schema, ViewDeliveryRecipientTableName());
    recipient.Add("UserId", FieldType::Id).References(UserTableName());
    recipient.Add("ViewDeliveryId", FieldType::Id).References(ViewDeliveryTableName());
    // A user is a recipient of one delivery at most once.
    recipient.UniqueIndex({"ViewDeliveryId", "UserId"});
    recipient.Index({"UserId"});
}
