#pragma once

#include "persistency/schema/SchemaDefinition.h"
#include "persistency/schema/TableDeclaration.h"

// The descriptions of the audit (kind 0), aggregation (kind 3) and
// statistics-history (kind 4) databases. Tables, enumerations and indexes
// come in a fixed order, which is part of each database's stored form.
SchemaDefinition DeclareAuditDatabaseSchema();
SchemaDefinition DeclareAggregationDatabaseSchema();
SchemaDefinition DeclareStatisticsHistoryDatabaseSchema();

// The statistics columns and enumerations the history tables share with the
// current statistics tables of the management database. The common set puts
// "InstallationId" after "MachineModel" where a table keeps it there.
void DeclareCommonStatisticsColumns(TableDeclaration& table, bool withInstallationId);
void DeclarePluginStatisticsColumns(TableDeclaration& table);
void DeclareStatisticsEnumerations(SchemaDefinition& schema);
