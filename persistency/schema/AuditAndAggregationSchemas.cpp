#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/schema/TableDeclaration.h"

// Entity and Operation are plain numbers of the audited action, not
// enumerations of the database.
SchemaDefinition DeclareAuditDatabaseSchema() {
    SchemaDefinition schema;
    TableDeclaration audit(schema, AuditTableName());
    audit.Add("Timestamp", FieldType::Time);
    audit.Add("EntityPartnerId", FieldType::Id).Nullable();
    audit.Add("Entity", FieldType::Integer);
    audit.Add("PartnerId", FieldType::Id).Nullable();
    audit.Add("UserId", FieldType::Id).Nullable();
    audit.Add("Operation", FieldType::Integer);
    audit.Enumeration("Result", "AuditActionResult");
    audit.Add("ErrorCode", FieldType::Integer);
    audit.Text("Details", 1048576);
    // 0 is the result of an action that recorded none; old audit trails hold
    // such records, and without its row the foreign key refuses them.
    DeclareEnumeration(schema, "AuditActionResult", {{"Undefined", 0}, {"Succeeded", 1}, {"Restricted", 2}});
    audit.Index({"Timestamp"});
    return schema;
}

// One value per aggregate, partner and time stamp; a value never moves to
// another aggregate.
SchemaDefinition DeclareAggregationDatabaseSchema() {
    SchemaDefinition schema;
    TableDeclaration aggregate(schema, AggregateTableName());
    aggregate.Add("Timestamp", FieldType::Time);
    aggregate.Enumeration("Entity", "Entity");
    aggregate.Text("Name", 50);
    aggregate.Text("Unit", 50);
    aggregate.Text("Category", 50);
    aggregate.Text("Expression", 1024);
    aggregate.Text("Filter", 1024);

    TableDeclaration value(schema, AggregateValueTableName());
    value.Add("Aggregate", FieldType::Id).Immutable().References(AggregateTableName());
    value.Add("Partner", FieldType::Integer);
    value.Add("Timestamp", FieldType::Time);
    value.Add("Value", FieldType::BigInteger);
    value.Add("Count", FieldType::Quantity);

    DeclareEnumeration(schema, "Entity", {{"Account", 0}, {"Partner", 1}});
    value.UniqueIndex({"Aggregate", "Partner", "Timestamp"});
    return schema;
}
