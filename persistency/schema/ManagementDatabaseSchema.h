#pragma once

#include "persistency/schema/SchemaDefinition.h"

// The management database: every table, enumeration and index declared so
// far. The fill form adds them to a declaration that may hold others.
SchemaDefinition DeclareManagementDatabaseSchema();
void DeclareManagementDatabaseSchema(SchemaDefinition& schema);

// The parts of it, each adding its own tables (and the enumerations they use).
void DeclareManagementEnumerations(SchemaDefinition& schema);
void DeclarePartnerAndUserTables(SchemaDefinition& schema);
void DeclareAccountTables(SchemaDefinition& schema);
void DeclareCurrentStatisticsTables(SchemaDefinition& schema);
void DeclareStorageNodeTables(SchemaDefinition& schema);
void DeclareNotificationTables(SchemaDefinition& schema);
void DeclareUserViewTables(SchemaDefinition& schema);
void DeclareManagementSideTables(SchemaDefinition& schema);
void DeclareJobTables(SchemaDefinition& schema);
