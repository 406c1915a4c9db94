#pragma once

#include "persistency/schema/SchemaDefinition.h"

// The descriptions of the audit (kind 0), aggregation (kind 3) and
// statistics-history (kind 4) databases. Tables, enumerations and indexes
// come in a fixed order, which is part of each database's stored form.
SchemaDefinition DeclareAuditDatabaseSchema();
SchemaDefinition DeclareAggregationDatabaseSchema();
SchemaDefinition DeclareStatisticsHistoryDatabaseSchema();
