#pragma once

class AccountLabelPersistencyCodeBase;
class AccountLabelPersistencySql;
class LocationPersistencyCodeBase;
class LocationPersistencySql;

// Tables moved one record at a time, each record with its own id unless
// said otherwise.
void MigrateAccountLabels(AccountLabelPersistencyCodeBase& source, AccountLabelPersistencySql& target);
void MigrateAccountLabelLinks(AccountLabelPersistencyCodeBase& source, AccountLabelPersistencySql& target);
void MigrateLocations(LocationPersistencyCodeBase& source, LocationPersistencySql& target);
// Distances are keyed by their pair; their ids are not kept.
void MigrateLocationDistances(LocationPersistencyCodeBase& source, LocationPersistencySql& target);
